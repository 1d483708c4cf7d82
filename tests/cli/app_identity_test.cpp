// The application's identity comes from its configuration: the data folder a run without
// --data-dir uses, and the version the settings show and the configuration server is told.
#include <gtest/gtest.h>

#include <filesystem>

#include "cli/ui_support.h"
#include "getaway_version.h"

namespace fs = std::filesystem;
using namespace uicli;

// Each case runs the program without --data-dir and points HOME and XDG_DATA_HOME into a fresh
// temporary folder, so the folder the program picks can be read off the disk.
TEST(AppIdentity, TheDataFolderIsTheOneTheApplicationConfigurationNames) {
    struct Case {
        std::vector<std::string> config;
        const char* folder;  // under XDG_DATA_HOME; empty: refused
        const char* says;
    };
    for (const Case& c : {Case{{}, "getaway", ""},
                          Case{{"--config", "AppConfig.dataFolder=second-game"}, "second-game", ""},
                          Case{{"--config", "AppConfig.dataFolder=../elsewhere"},
                               "",
                               "dataFolder: a folder name, not a path: \"../elsewhere\""}}) {
        SCOPED_TRACE(c.folder);
        TempDir home;
        testsupport::ProcessOptions o;
        o.args = {"--headless", "--run-for", "1"};
        o.args.insert(o.args.end(), c.config.begin(), c.config.end());
        o.env = {{"HOME", home.Path().string()}, {"XDG_DATA_HOME", (home / "data").string()}};
        auto r = testsupport::Run(GETAWAY_BIN, o);
        ASSERT_TRUE(r.started) << r.startError;
        // An empty folder name marks the refused case, so this one field chooses which outcome is
        // checked.
        if (*c.folder) {
            ASSERT_EQ(r.exitCode, 0) << r.err;
            EXPECT_TRUE(fs::exists(home / "data" / c.folder / "settings.json"));
            // Counts the entries under XDG_DATA_HOME. With "second-game" configured, a count of 1
            // also proves that no "getaway" folder was made beside it.
            EXPECT_EQ(
                std::distance(fs::directory_iterator(home / "data"), fs::directory_iterator()), 1)
                << "one data folder";
        } else {
            EXPECT_EQ(r.exitCode, 1) << r.err;
            EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
            // Joined to home/data, "../elsewhere" would land here, one level above the data home.
            EXPECT_FALSE(fs::exists(home / "elsewhere"));
        }
    }
}

TEST(AppIdentity, TheSettingsShowTheBuildsVersion) {
    constexpr double INIT = 1.183;  // the first Init of a headless run
    TempDir data;
    // The click comes at 1.983 s, the dump at 2.783 s and the end at 2.883 s, which leaves the
    // settings 0.8 s to appear and the dump 0.1 s to be written.
    auto r =
        RunGetaway(data, {"--run-for", std::to_string(INIT + 1.7)},
                   At(INIT + 0.8, "click StartMenu/SettingsButton") + At(INIT + 1.6, "dump-ui"));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto dumps = Dumps(r.out);
    ASSERT_EQ(dumps.size(), 1u);
    EXPECT_EQ(dumps[0].Text("SettingsMenu/Panel/Version"), std::string("v") + GETAWAY_VERSION);
}
