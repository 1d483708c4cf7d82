// The quick pass that checks JSON without building it, and the template outline read with it
// at start: it must refuse what the parser refuses, so a broken file is still found at start.
#include <gtest/gtest.h>

#include "engine/content/JsonScan.h"
#include "engine/content/Resources.h"
#include "engine/core/ContentError.h"
#include "engine/core/World.h"
#include "engine/storage/DataPaths.h"
#include "support/GameRun.h"
#include "unit/engine/RefusedJson.h"

using engine::JsonMember;
using engine::ScanJson;

namespace {
bool ParserTakes(const std::string& text) {
    return nlohmann::json::accept(text);
}
std::string Nest(int depth) {
    return std::string(depth, '[') + std::string(depth, ']');
}
}  // namespace

TEST(JsonScan, TakesWhatTheParserTakes) {
    const std::string good[] = {
        "{}",
        "[]",
        "0",
        "-0",
        "-12.5e+3",
        "1E-2",
        "true",
        "false",
        "null",
        "\"\"",
        " \t\r\n{ \"a\" : [ 1 , 2 ] , \"b\" : { } } \n",
        R"({"k": "\" \\ \/ \b \f \n \r \t \u00e9 \uD83D\uDE00"})",
        "\"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 \xF4\x8F\xBF\xBF\"",
        R"([[[{"deep": [true, false, null, -1, 0.5]}]]])",
        Nest(64),
    };
    for (const auto& text : good) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(ParserTakes(text));
        EXPECT_TRUE(ScanJson(text, 64));
    }
}

TEST(JsonScan, RefusesWhatTheParserRefuses) {
    for (const auto& text : jsontest::RefusedJson()) {
        SCOPED_TRACE(testing::PrintToString(text));
        EXPECT_FALSE(ParserTakes(text));
        EXPECT_FALSE(ScanJson(text, 64));
    }
    // Deeper than asked is refused too, like the parse that counts depth first.
    EXPECT_FALSE(ScanJson(Nest(65), 64));
    EXPECT_FALSE(ScanJson("{\"a\": {\"b\": [1]}}", 2));
    EXPECT_TRUE(ScanJson("{\"a\": {\"b\": 1}}", 2));
}

TEST(JsonScan, SaysWhereEachMemberOfTheOutermostObjectSits) {
    const std::string text =
        R"( {"name": "L", "children": [1, {"children": [2]}], "n": -3.5e2, "o": {}, "e": "a\"b"} )";
    std::vector<JsonMember> members;
    ASSERT_TRUE(ScanJson(text, 64, &members));
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"name", "\"L\""},
        {"children", R"([1, {"children": [2]}])"},
        {"n", "-3.5e2"},
        {"o", "{}"},
        {"e", R"("a\"b")"}};
    ASSERT_EQ(members.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(members[i].key, expected[i].first);
        EXPECT_EQ(text.substr(members[i].begin, members[i].end - members[i].begin),
                  expected[i].second);
    }
    // Not an object at the top: no members.
    ASSERT_TRUE(ScanJson("[{\"a\": 1}]", 64, &members));
    EXPECT_TRUE(members.empty());
}

// The outline is the template without its tree, and a broken file reads the same error
// either way.
TEST(TemplateOutline, LeavesOutTheChildrenAndReportsAsTheWholeLoad) {
    testsupport::TempDir dir;
    const auto content = dir / "content";
    std::filesystem::create_directories(content / "Resources/Levels");
    testsupport::WriteText(content / "Resources/Levels/Good.json",
                           R"({"name": "Good", "components": [{"type": "Level", "setting": "x"}],
                               "children": [{"name": "A", "children": [{"name": "B"}]}]})");
    testsupport::WriteText(content / "Resources/Levels/Broken.json",
                           "{\"name\": \"Broken\", \"children\": [1,]}");
    testsupport::WriteText(content / "Resources/Levels/List.json", "[1, 2]");
    testsupport::WriteText(content / "Resources/Levels/Bom.json",
                           "\xEF\xBB\xBF{\"name\": \"Bom\"}");
    const auto previous = engine::DataPaths::Content();
    engine::DataPaths::SetContent(content);
    engine::World::Destroy();

    auto outline = engine::Resources::LoadTemplateOutline("Levels/Good");
    EXPECT_EQ(outline->root["name"], "Good");
    EXPECT_EQ(outline->root["components"][0]["setting"], "x");
    EXPECT_EQ(outline->root["children"], nlohmann::json::array());
    EXPECT_EQ(engine::Resources::LoadTemplate("Levels/Good")->root["children"].size(), 1u);
    // Once the whole template is read, that is what the outline gives.
    EXPECT_EQ(engine::Resources::LoadTemplateOutline("Levels/Good")->root["children"].size(), 1u);
    // A file the quick pass refuses but the parser takes still reads.
    EXPECT_EQ(engine::Resources::LoadTemplateOutline("Levels/Bom")->root["name"], "Bom");

    auto error = [](auto load, const std::string& path) {
        try {
            load(path);
        } catch (const engine::ContentError& e) {
            return e.Line();
        }
        return std::string("no error");
    };
    for (const std::string path : {"Levels/Broken", "Levels/List", "Levels/Missing", "../x"}) {
        SCOPED_TRACE(path);
        const std::string outlineError = error(engine::Resources::LoadTemplateOutline, path);
        EXPECT_NE(outlineError, "no error");
        EXPECT_EQ(outlineError, error(engine::Resources::LoadTemplate, path));
    }
    engine::World::Destroy();
    engine::DataPaths::SetContent(previous);
}
