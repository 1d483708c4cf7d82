// The headless demonstration ./run plays without a display, and the summary it ends with.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "support/GameRun.h"

using namespace testsupport;
namespace fs = std::filesystem;

namespace {
struct Summary {
    int played = -1, won = -1, lost = -1, gems = 0;
    double seconds = -1;
};

// The one summary line of standard output; false when there is none.
bool ParseSummary(const std::string& out, Summary& s) {
    auto at = out.find("summary: ");
    if (at == std::string::npos) return false;
    char unit[4] = {};
    return std::sscanf(out.c_str() + at,
                       "summary: levels played %d, won %d, lost %d, gems %d, time %lf %3s",
                       &s.played, &s.won, &s.lost, &s.gems, &s.seconds, unit) == 6 &&
           std::string(unit) == "s";
}

bool IsEmptyFolder(const fs::path& p) {
    return fs::is_directory(p) && fs::directory_iterator(p) == fs::directory_iterator();
}
}  // namespace

TEST(Demo, PlaysInATemporaryFolderAndLeavesTheHomeFolderAlone) {
    TempDir home, tmp;
    ProcessOptions o;
    o.args = {(fs::path(GETAWAY_CONTENT).parent_path() / "tools/demo.sh").string(), GETAWAY_BIN};
    // Where the game would keep the player's own save and where the demo's folder goes.
    o.env = {{"HOME", home.Path().string()},
             {"XDG_DATA_HOME", (home / ".local/share").string()},
             {"TMPDIR", tmp.Path().string()},
             {"DISPLAY", ""},
             {"WAYLAND_DISPLAY", ""}};
    o.timeoutSeconds = 120;
    auto r = testsupport::Run("/bin/bash", o);
    ASSERT_TRUE(r.started) << r.startError;
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;

    Summary s;
    ASSERT_TRUE(ParseSummary(r.out, s)) << r.out;
    EXPECT_GE(s.played, 2) << "a minute plays more than one level";
    EXPECT_GE(s.won, 1);
    EXPECT_LE(s.won + s.lost, s.played);
    EXPECT_GT(s.gems, 0) << "won levels pay gems";
    EXPECT_DOUBLE_EQ(s.seconds, 60.0);
    EXPECT_EQ(r.err.find("[trace]"), std::string::npos) << "a summary, not trace lines";

    EXPECT_TRUE(IsEmptyFolder(home.Path())) << "nothing written under HOME";
    EXPECT_TRUE(IsEmptyFolder(tmp.Path())) << "the demo's data folder is removed";
}

TEST(Summary, AtTheEndOfTheRunWithTheBuiltInPlayer) {
    struct Case {
        bool steer;
        int levels;
        int won, lost;
    };
    // Level 1 is won by steering and lost by a player who never steers.
    for (Case c : {Case{true, 1, 1, 0}, Case{false, 2, 0, 2}}) {
        SCOPED_TRACE(c.steer);
        TempDir data;
        auto r =
            RunGetaway(data, {"--run-for", "60", "--summary", "--autoplay", "--config",
                              "AutoPlayer.levels=" + std::to_string(c.levels), "--config",
                              std::string("AutoPlayer.steer=") + (c.steer ? "true" : "false")});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        Summary s;
        ASSERT_TRUE(ParseSummary(r.out, s)) << r.out;
        EXPECT_EQ(s.played, c.levels);
        EXPECT_EQ(s.won, c.won);
        EXPECT_EQ(s.lost, c.lost);
        EXPECT_LT(s.seconds, 60.0) << "the player ended the run after its levels";
    }
    // Without --summary, no summary line.
    TempDir quiet;
    auto q = RunGetaway(quiet, {"--run-for", "2"});
    ASSERT_EQ(q.exitCode, 0) << q.err;
    EXPECT_EQ(q.out.find("summary:"), std::string::npos) << q.out;
}

int32_t GemsOnDisk(const TempDir& data) {
    const std::string bytes = ReadText(data / "Saves/gems.bin");
    int32_t gems = -1;
    if (bytes.size() == 8) std::memcpy(&gems, bytes.data() + 4, 4);
    return gems;
}

// The gem figure is what this run added to the save: not the gems already in it, nor those
// picked up in a level the run left unfinished (they are saved only at the level's end).
TEST(Summary, CountsTheGemsThisRunKept) {
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string script;
    };
    const Case cases[] = {
        {"nothing played", {"--run-for", "3"}, ""},
        {"gems added", {"--run-for", "3"}, "2 console addgems 7\n"},
        // 50 s ends in the middle of a level, after some of its gems were picked up.
        {"a level left unfinished", {"--run-for", "50", "--autoplay"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir data;
        ASSERT_EQ(RunGetaway(data, {"--run-for", "2.5"}, "2 console addgems 95\n").exitCode, 0);
        ASSERT_EQ(GemsOnDisk(data), 95);
        std::vector<std::string> args = c.args;
        args.push_back("--summary");
        auto r = RunGetaway(data, args, c.script);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        Summary s;
        ASSERT_TRUE(ParseSummary(r.out, s)) << r.out;
        EXPECT_EQ(s.gems, GemsOnDisk(data) - 95) << r.out;
    }
}
