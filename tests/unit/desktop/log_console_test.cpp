// The log console without its window: captured lines, typed commands and their history.
#include <gtest/gtest.h>

#include "engine/console/LogConsole.h"
#include "engine/log/Log.h"

using engine::Log;
using engine::LogConsole;
using engine::LogLevel;

namespace {
// Copies the console's lines in the order ForEachLine hands them over, then cuts from the front,
// so the result holds the newest n with the oldest of them first. If fewer than n are stored, they
// are all returned, so check the size before indexing.
std::vector<LogConsole::Line> Tail(size_t n) {
    std::vector<LogConsole::Line> all;
    LogConsole::Get().ForEachLine([&](const LogConsole::Line& l) { all.push_back(l); });
    if (all.size() > n) all.erase(all.begin(), all.end() - static_cast<long>(n));
    return all;
}

class LogConsoleTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto& c = LogConsole::Get();
        c.Install();
        c.Clear();
        // The callback captures the fixture, which ends with the test while the console lives on;
        // TearDown therefore has to unset it.
        c.execute = [this](const std::string& line) {
            typed.push_back(line);
            return true;
        };
    }
    void TearDown() override { LogConsole::Get().execute = nullptr; }
    std::vector<std::string> typed;
};
}  // namespace

TEST_F(LogConsoleTest, LogLinesArriveOnePerTextLineWithTheirLevel) {
    Log::Error("first");
    // The closing newline must not add an empty line: if it did, that line would be lines[2]
    // below.
    Log::Info("Commands:\n  reset - Resets the scene\n");
    auto lines = Tail(3);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].level, LogLevel::Error);
    EXPECT_EQ(lines[0].text, "first");
    EXPECT_EQ(lines[1].text, "Commands:");
    EXPECT_EQ(lines[2].text, "  reset - Resets the scene");
}

TEST_F(LogConsoleTest, OnlyTheNewestLinesAreKept) {
    // Ten lines over the limit push out numbers 0 to 9, and the last one written is MAX_LINES + 9.
    for (size_t i = 0; i < LogConsole::MAX_LINES + 10; ++i) Log::Info("line " + std::to_string(i));
    EXPECT_EQ(LogConsole::Get().LineCount(), LogConsole::MAX_LINES);
    EXPECT_EQ(Tail(1)[0].text, "line " + std::to_string(LogConsole::MAX_LINES + 9));
}

TEST_F(LogConsoleTest, TypedLinesAreEchoedRunAndRemembered) {
    auto& c = LogConsole::Get();
    c.Submit("  addgems 5  ");
    c.Submit("   ");  // blank: nothing runs
    c.Submit("help");
    // A repeat runs again but is not stored again next to its twin, so three lines are typed and
    // two remembered.
    c.Submit("help");
    EXPECT_EQ(typed, (std::vector<std::string>{"addgems 5", "help", "help"}));
    EXPECT_EQ(Tail(1)[0].text, "> help");
    EXPECT_EQ(c.History(), (std::vector<std::string>{"addgems 5", "help"}));
    EXPECT_EQ(c.BrowseHistory(-1), "help");
    EXPECT_EQ(c.BrowseHistory(-1), "addgems 5");
    EXPECT_EQ(c.BrowseHistory(-1), "addgems 5") << "stops at the oldest";
    EXPECT_EQ(c.BrowseHistory(1), "help");
    EXPECT_EQ(c.BrowseHistory(1), "") << "past the newest: an empty line";
}
