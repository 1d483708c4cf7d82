// The build's stamp of checked level templates: a start trusts the templates that are as the
// build saw them and checks every other one, so a changed template is still found at start.
#include <gtest/gtest.h>

#include "support/GameRun.h"

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

struct StampCase {
    const char* what;
    bool keepSizeAndTime;  // the broken template looks as it did when stamped
    bool atStart;          // its error comes before the first level is built
    // Done to the stamp's text after the build wrote it: a stamp that does not read whole
    // vouches for nothing.
    void (*damageStamp)(std::string& stamp) = nullptr;
};

void PrintTo(const StampCase& c, std::ostream* os) {
    *os << c.what;
}

class TemplateStamps : public ::testing::TestWithParam<StampCase> {};

TEST_P(TemplateStamps, VouchOnlyForTemplatesAsTheBuildSawThem) {
    const StampCase& c = GetParam();
    TempDir dir, data;
    const fs::path content = dir / "content";
    fs::copy(GETAWAY_CONTENT, content, fs::copy_options::recursive);
    const fs::path levels = content / "Resources" / "Levels";
    ProcessOptions stamp;
    stamp.args = {content.string(), (levels / "templates-checked.txt").string()};
    ASSERT_EQ(testsupport::Run(CHECK_TEMPLATES_BIN, stamp).exitCode, 0);
    if (c.damageStamp) {
        std::string written = ReadText(stamp.args[1]);
        c.damageStamp(written);
        WriteText(stamp.args[1], written);
    }

    // Level 1 is built behind the start menu; the same number of bytes, no longer JSON.
    const fs::path level1 = levels / "Level1.json";
    const auto stamped = fs::last_write_time(level1);
    std::string text = ReadText(level1);
    text[0] = '[';
    if (!c.keepSizeAndTime) text += " ";
    WriteText(level1, text);
    if (c.keepSizeAndTime) fs::last_write_time(level1, stamped);

    auto r = RunGetaway(data, {"--run-for", "5", "--trace"}, "",
                        {{"GETAWAY_CONTENT_DIR", content.string()}});
    EXPECT_EQ(r.exitCode, 1) << r.err;
    const size_t line = r.err.find("content/Resources/Levels/Level1.json: malformed JSON"),
                 loading = r.err.find("event Events.Progression.LoadLevel");
    ASSERT_NE(line, std::string::npos) << r.err;
    if (c.atStart)
        EXPECT_LT(line, loading) << r.err;
    else
        EXPECT_GT(line, loading) << r.err;
}

const StampCase CASES[] = {
    {"ChangedSinceTheBuild", false, true},
    // Only a changed size or time tells a start; building the level still finds the fault.
    {"AsStamped", true, false},
    // Level 1 is the stamp's first template; the damage is to the last line.
    {"StampCutMidLine", true, true, [](std::string& s) { s.resize(s.size() - 3); }},
    {"StampWithAnUnreadableTime", true, true,
     [](std::string& s) { s.insert(s.find(' ', s.rfind('\n', s.size() - 2)) + 1, "x"); }},
    {"StampOfOtherSettings", true, true, [](std::string& s) { s.insert(s.find('\n'), ", snow"); }},
};

INSTANTIATE_TEST_SUITE_P(Cases, TemplateStamps, ::testing::ValuesIn(CASES),
                         [](const auto& info) { return std::string(info.param.what); });

TEST(TemplateStamps, WithoutAStampEveryTemplateIsCheckedAtStart) {
    TempDir dir, data;
    const fs::path content = dir / "content";
    fs::copy(GETAWAY_CONTENT, content, fs::copy_options::recursive);
    fs::remove(content / "Resources" / "Levels" / "templates-checked.txt");
    const fs::path level1 = content / "Resources" / "Levels" / "Level1.json";
    std::string text = ReadText(level1);
    text[0] = '[';
    WriteText(level1, text);
    auto r = RunGetaway(data, {"--run-for", "5", "--trace"}, "",
                        {{"GETAWAY_CONTENT_DIR", content.string()}});
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_LT(r.err.find("Level1.json: malformed JSON"),
              r.err.find("event Events.Progression.LoadLevel"))
        << r.err;
}

}  // namespace
