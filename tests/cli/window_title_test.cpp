// The window's title is the one the application configuration gives, with the build's version,
// as the X server sees it, and its class is the one the desktop entry names.
#include <gtest/gtest.h>

#include "cli/WindowRun.h"
#include "getaway_version.h"

using namespace testsupport;

namespace {
// Runs the game in a window on a 1280x1200 virtual X screen with these arguments, polls the
// X server's window list until a window whose line holds `shows` appears, then ends the game.
// The run's output holds the last window list read.
ProcessResult RunUntilWindowShows(const std::vector<std::string>& args, const std::string& shows) {
    TempDir data;
    std::string game =
        std::string(GETAWAY_BIN) + " --virtual-time --data-dir '" + data.Path().string() + "'";
    for (auto& a : args) game += " '" + a + "'";
    const std::string shell = game +
                              " & game=$!\n"
                              "for i in $(seq 1200); do\n"
                              "  if xwininfo -root -tree | grep -F '" +
                              shows +
                              "'; then break; fi\n"
                              "  sleep 0.1\n"
                              "done\n"
                              "kill $game; wait $game\n";
    ProcessOptions o;
    o.args = {"-a", "-s", "-screen 0 1280x1200x24", "/bin/sh", "-c", shell};
    o.env = {{"LIBGL_ALWAYS_SOFTWARE", "1"}, {"SDL_AUDIODRIVER", "dummy"}};
    o.timeoutSeconds = 180;
    return testsupport::Run("/usr/bin/xvfb-run", o);
}
}  // namespace

TEST(Window, TitleComesFromTheApplicationConfiguration) {
    if (!HaveXvfb() || !std::filesystem::exists("/usr/bin/xwininfo"))
        GTEST_SKIP() << "xvfb-run or xwininfo (x11-utils) is not installed";
    struct Case {
        std::vector<std::string> args;
        std::string title;
    };
    for (const Case& c :
         {Case{{}, std::string("Getaway ") + GETAWAY_VERSION},
          Case{{"--config", "AppConfig.title=Second"}, std::string("Second ") + GETAWAY_VERSION}}) {
        SCOPED_TRACE(c.title);
        auto r = RunUntilWindowShows(c.args, "\"" + c.title + "\": (\"getaway\"");
        ASSERT_TRUE(r.started) << r.startError;
        EXPECT_NE(r.out.find("\"" + c.title + "\": (\"getaway\""), std::string::npos)
            << r.out << r.err;
        // Docks match the window to the desktop entry (and its icon) by the window's class.
        std::string entry = ReadText(std::filesystem::path(GETAWAY_CONTENT) /
                                     "../packaging/com.quorvel.getaway.desktop");
        auto at = entry.find("\nStartupWMClass=");
        ASSERT_NE(at, std::string::npos) << "the desktop entry names no window class";
        at += 16;
        std::string wmClass = entry.substr(at, entry.find('\n', at) - at);
        EXPECT_NE(r.out.find("\"" + c.title + "\": (\"getaway\" \"" + wmClass + "\")"),
                  std::string::npos)
            << "StartupWMClass=" << wmClass << "\n"
            << r.out;
    }
}

TEST(Window, OpensAtTheScreenSizeAskedForAndShrinksToFitASmallerDisplay) {
    if (!HaveXvfb() || !std::filesystem::exists("/usr/bin/xwininfo"))
        GTEST_SKIP() << "xvfb-run or xwininfo (x11-utils) is not installed";
    struct Case {
        const char* screen;  // empty: the default
        const char* size;    // as xwininfo shows it
        bool scaledLine;
    };
    for (const Case& c : {Case{"", "540x960", false}, Case{"540x960", "540x960", false},
                          Case{"400x700", "400x700", false}, Case{"1080x1920", "621x1104", true}}) {
        SCOPED_TRACE(c.screen);
        std::vector<std::string> args;
        if (*c.screen) args = {"--screen", c.screen};
        auto r = RunUntilWindowShows(args, "(\"getaway\"");
        ASSERT_TRUE(r.started) << r.startError;
        EXPECT_NE(r.out.find(std::string(" ") + c.size + "+"), std::string::npos) << r.out;
        EXPECT_EQ(r.err.find("is scaled to") != std::string::npos, c.scaledLine) << r.err;
    }
}
