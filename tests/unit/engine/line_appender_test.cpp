// The record files' appender keeps its file open between lines: every line still lands in
// the file that the path names at the time, whatever happened to the old one meanwhile.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/storage/LineAppender.h"
#include "support/GameRun.h"

using testsupport::Lines;
using testsupport::ReadText;
namespace fs = std::filesystem;

TEST(LineAppender, EachLineLandsInTheFileThePathNamesNow) {
    using Change = std::function<void(const fs::path& file, const fs::path& aside)>;
    // One way the file can change between two appends, with the text expected afterwards under
    // both paths.
    struct Case {
        const char* what;
        Change change;
        std::string fileAfter, asideAfter;
    };
    const Case cases[] = {
        {"removed", [](auto& f, auto&) { fs::remove(f); }, "three\n", ""},
        {"renamed away", [](auto& f, auto& a) { fs::rename(f, a); }, "three\n", "one\ntwo\n"},
        {"replaced",
         [](auto& f, auto& a) {
             // The rename puts the new file over the old one, so the path exists throughout.
             // Looking only for a missing path would miss this change, and "three" would go to the
             // old file.
             testsupport::WriteText(a, "new\n");
             fs::rename(a, f);
         },
         "new\nthree\n", ""},
        {"folder made anew", [](auto& f, auto&) { fs::remove_all(f.parent_path()); }, "three\n",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::TempDir dir;
        // The test does not make the records folder, so the first Append has to.
        const fs::path file = dir.Path() / "records" / "calls.jsonl";
        const fs::path aside = dir.Path() / "aside.jsonl";
        engine::LineAppender out;
        ASSERT_TRUE(out.Append(file, "one"));
        ASSERT_TRUE(out.Append(file, "two"));
        // Read while the appender is still alive: a finished Append must not leave its line in a
        // buffer.
        EXPECT_EQ(Lines(ReadText(file)), (std::vector<std::string>{"one", "two"}));
        c.change(file, aside);
        ASSERT_TRUE(out.Append(file, "three"));
        EXPECT_EQ(ReadText(file), c.fileAfter);
        EXPECT_EQ(ReadText(aside), c.asideAfter);
    }
}

TEST(LineAppender, AnotherPathGetsItsOwnFileAndAnUnwritableOneFails) {
    testsupport::TempDir dir;
    engine::LineAppender out;
    ASSERT_TRUE(out.Append(dir.Path() / "a.jsonl", "to a"));
    ASSERT_TRUE(out.Append(dir.Path() / "b.jsonl", "to b"));
    EXPECT_EQ(ReadText(dir.Path() / "a.jsonl"), "to a\n");
    EXPECT_EQ(ReadText(dir.Path() / "b.jsonl"), "to b\n");
    // A plain file in the folder's place makes the path impossible to create whatever the user's
    // permissions, so the failure does not depend on who runs the test.
    testsupport::WriteText(dir.Path() / "plain", "a file, not a folder");
    EXPECT_FALSE(out.Append(dir.Path() / "plain" / "c.jsonl", "nowhere"));
}
