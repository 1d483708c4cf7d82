// The quick reader behind ParseJson: where it reads a text at all, it must build exactly the
// document the JSON library builds (same values, same number kinds), and it must never take
// a text the library refuses.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/content/JsonFastRead.h"
#include "engine/content/JsonParse.h"
#include "support/BuildPaths.h"
#include "unit/engine/RefusedJson.h"

using engine::FastReadJson;
using nlohmann::json;

namespace {
// operator== of the library calls 1 and 1.0 equal; a content reader must not.
bool Same(const json& a, const json& b) {
    if (a.type() != b.type()) return false;
    if (a.is_object()) {
        if (a.size() != b.size()) return false;
        for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j)
            if (i.key() != j.key() || !Same(*i, *j)) return false;
        return true;
    }
    if (a.is_array()) {
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (!Same(a[i], b[i])) return false;
        return true;
    }
    if (a.is_number_float())  // bit for bit, -0.0 included
        return std::signbit(a.get<double>()) == std::signbit(b.get<double>()) && a == b;
    return a == b;
}

void ExpectReadAsTheLibrary(const std::string& text) {
    const json expected = json::parse(text);
    const auto fast = FastReadJson(text);
    ASSERT_TRUE(fast.has_value());
    EXPECT_TRUE(Same(*fast, expected)) << fast->dump() << " vs " << expected.dump();
}
}  // namespace

TEST(JsonFastRead, BuildsWhatTheLibraryBuilds) {
    const std::string texts[] = {
        "{}",
        "[]",
        "0",
        "-0",
        "7",
        "-7",
        "18446744073709551615",
        "-9223372036854775808",
        "0.0",
        "-0.0",
        "-12.5e+3",
        "1E-2",
        "0.1",
        "3.141592653589793",
        "2.5e-308",
        "1.7976931348623157e308",
        "4.9e-324",
        "123456789012345678901234567890.5",
        "true",
        "false",
        "null",
        "\"\"",
        " \t\r\n{ \"a\" : [ 1 , 2 ] , \"b\" : { } } \n",
        R"({"k": "\" \\ \/ \b \f \n \r \t"})",
        "\"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 \xF4\x8F\xBF\xBF \xED\x9F\xBF\"",
        R"([[[{"deep": [true, false, null, -1, 0.5, 1.0, 1e2]}]]])",
        R"({"b": 1, "a": 2, "b": 3.5})",  // the last of repeated keys
        R"({"name": "Road", "position": [0.0, -0.05, 35.75], "components": [{"type": "X"}]})",
    };
    for (const auto& text : texts) {
        SCOPED_TRACE(text);
        ExpectReadAsTheLibrary(text);
    }
}

TEST(JsonFastRead, LeavesToTheLibraryWhatItDoesNotReadItself) {
    // Read only by the library, which decides: escapes of code points, a BOM, numbers that
    // overflow their kind, a NUL after the value.
    for (const std::string text :
         {std::string(R"("\u00e9 \uD83D\uDE00")"), std::string("\xEF\xBB\xBF{}"),
          std::string("18446744073709551616"), std::string("-9223372036854775809"),
          std::string("1e400"), std::string("1e-400"), std::string("[1]\0", 4)}) {
        SCOPED_TRACE(testing::PrintToString(text));
        EXPECT_FALSE(FastReadJson(text).has_value());
        std::string error;
        EXPECT_EQ(engine::ParseJson(text, error).has_value(), json::accept(text)) << error;
    }
    // Deep nesting is left to the library too (ParseJson refuses it before either reads).
    EXPECT_TRUE(FastReadJson(std::string(256, '[') + std::string(256, ']')).has_value());
    EXPECT_FALSE(FastReadJson(std::string(257, '[') + std::string(257, ']')).has_value());
    // Refused by the library: never taken.
    for (const auto& text : jsontest::RefusedJson()) {
        SCOPED_TRACE(testing::PrintToString(text));
        ASSERT_FALSE(json::accept(text));
        EXPECT_FALSE(FastReadJson(text).has_value());
    }
}

TEST(JsonFastRead, ReadsEveryShippedContentFileAsTheLibrary) {
    size_t read = 0;
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(GETAWAY_SOURCE_CONTENT_DIR)) {
        if (entry.path().extension() != ".json") continue;
        SCOPED_TRACE(entry.path().string());
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        ExpectReadAsTheLibrary(text.str());
        ++read;
    }
    EXPECT_GT(read, 40u);  // the level templates at least
}
