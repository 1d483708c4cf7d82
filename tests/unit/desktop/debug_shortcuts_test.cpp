// Keyboard shortcuts: registration clashes, what a key runs with and without shift, and the
// help listing.
#include <gtest/gtest.h>

#include "engine/app/Runner.h"
#include "engine/console/LogConsole.h"
#include "engine/input/Input.h"
#include "framework/core/DebugConsole.h"
#include "framework/core/DebugShortcuts.h"
#include "support/KernelFixture.h"

using engine::Input;
using engine::Key;
using engine::LogLevel;
using namespace testsupport;

namespace {
class ShortcutsTest : public KernelTest {
protected:
    void SetUp() override {
        KernelTest::SetUp();
        engine::InstallEngineSystems();  // input is latched at the start of every frame
        engine::LogConsole::Get().Close();
        // DebugConsole asks this hook whether the console is visible; here it is tied to the real
        // LogConsole, so pressing the console key changes the answer.
        DebugConsole::visibleHook = [] { return engine::LogConsole::Get().IsOpen(); };
        // The commands the shortcuts name, recording what ran.
        for (const char* name : {"reset", "toggleui"})
            DebugConsole::AddCommand(name, "", [this, name] { ran.push_back(name); });
        // Wrapping the lambda in std::function<void(int)> states that the command takes an
        // integer. The "1000" in a shortcut's text therefore arrives as a number, and it is
        // recorded to show that it got through.
        DebugConsole::AddCommand("addgems", "", std::function<void(int)>([this](int n) {
                                     ran.push_back("addgems " + std::to_string(n));
                                 }));
        DebugConsole::AddCommand("spendgems", "", std::function<void(int)>([this](int n) {
                                     ran.push_back("spendgems " + std::to_string(n));
                                 }));
        managers->AddComponent<DebugShortcuts>();
        Frames(1);
    }
    void TearDown() override {
        engine::LogConsole::Get().Close();
        DebugConsole::visibleHook = nullptr;
        KernelTest::TearDown();
    }
    // The game's own registrations: gems at their start, screenshots when first run.
    void RegisterGameShortcuts() {
        // The third argument decides the kind of shortcut: a string is the command to run with
        // shift, a callable makes the entry an action.
        DebugShortcuts::Add(Key::G, "addgems 1000", std::string("spendgems 1000"));
        DebugShortcuts::Add(Key::P, "Take screenshot", [this] { ran.push_back("screenshot"); });
    }
    // One frame with `key` pressed, optionally with shift held.
    void Press(Key key, bool shift = false) {
        // Shift goes down before the key so that both are seen in the same frame. The key is
        // pressed and released before that frame runs, and the tap must still count. The second
        // frame lets the release of shift register, so it cannot affect the next press.
        if (shift) Input::KeyDown(Key::LeftShift);
        Input::KeyDown(key);
        Input::KeyUp(key);
        Frames(1);
        if (shift) Input::KeyUp(Key::LeftShift);
        Frames(1);
    }
    std::vector<std::string> ran;
};
}  // namespace

TEST_F(ShortcutsTest, TheHelpListingHasOneLinePerShortcut) {
    // R and U come from the component itself. Console shortcuts end with a line break each, while
    // actions are only separated by one, so the text ends with a break just when there are no
    // actions.
    EXPECT_EQ(DebugShortcuts::_GetHelpString(), "R: reset\nU: toggleui\n");
    RegisterGameShortcuts();
    EXPECT_EQ(DebugShortcuts::_GetHelpString(),
              "R: reset\nU: toggleui\nG: addgems 1000 / spendgems 1000\nP: Take screenshot");
    DebugShortcuts::Add(Key::S, "Second action", [] {});
    EXPECT_EQ(DebugShortcuts::_GetHelpString(),
              "R: reset\nU: toggleui\nG: addgems 1000 / spendgems 1000\nP: Take screenshot\n"
              "S: Second action");
}

TEST_F(ShortcutsTest, AKeyIsBoundOnceAcrossBothLists) {
    RegisterGameShortcuts();
    struct Case {
        const char* what;
        std::function<void()> add;
        const char* error;
    };
    // The four cases cover each pairing of kinds: command on command, command on action, action on
    // command and action on action. Each has its own wording.
    const Case cases[] = {
        {"G again", [] { DebugShortcuts::Add(Key::G, "addgems 1000", std::string("x")); },
         "Key G already is a console shortcut and command \"addgems 1000\" can't be attached to "
         "it"},
        {"a command on the screenshot key", [] { DebugShortcuts::Add(Key::P, "reset"); },
         "Key P is registered as an action shortcut and console command \"reset\" can't be "
         "attached to it"},
        {"an action on R", [] { DebugShortcuts::Add(Key::R, "Restart", [] {}); },
         "Key R is registered as a console shortcut and the new action shortcut can't be "
         "attached to it"},
        {"a second action on P", [] { DebugShortcuts::Add(Key::P, "Other", [] {}); },
         "Key P already is an action shortcut and the new action can't be attached to it"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Clearing the log first makes the single line that follows belong to this case alone.
        log.Clear();
        c.add();
        ASSERT_EQ(log.Lines().size(), 1u);
        EXPECT_EQ(log.Lines()[0].level, LogLevel::Error);
        EXPECT_EQ(log.Lines()[0].text, c.error);
    }
    // R, U and G remain as commands and P as the one action, so a refused registration has added
    // nothing to either list.
    EXPECT_EQ(DebugShortcuts::ConsoleShortcuts().size(), 3u);
    EXPECT_EQ(DebugShortcuts::ActionShortcuts().size(), 1u);
    Press(Key::P);
    EXPECT_EQ(ran, std::vector<std::string>{"screenshot"}) << "the first binding stays";
}

TEST_F(ShortcutsTest, ShiftRunsTheShiftCommandOnlyWhereThereIsOne) {
    RegisterGameShortcuts();
    Press(Key::G);
    Press(Key::G, true);
    Press(Key::R, true);  // "reset" has no shift command
    Press(Key::R);
    Press(Key::U);
    Press(Key::P, true);  // nor has the screenshot
    // Six presses leave four entries: with shift held, R and P run nothing at all and do not fall
    // back to their plain form.
    EXPECT_EQ(ran,
              (std::vector<std::string>{"addgems 1000", "spendgems 1000", "reset", "toggleui"}));
}

TEST_F(ShortcutsTest, NothingRunsWhileTheConsoleIsOpen) {
    RegisterGameShortcuts();
    // One console key opens the console and the other closes it below, which shows that both work
    // as toggles.
    Press(DebugShortcuts::CONSOLE_KEY);
    ASSERT_TRUE(DebugConsole::IsVisible());
    Press(Key::G);
    Press(Key::P);
    Press(Key::R);
    EXPECT_TRUE(ran.empty());
    // The console's own key still closes it.
    Press(DebugShortcuts::CONSOLE_KEY_ALTERNATIVE);
    EXPECT_FALSE(DebugConsole::IsVisible());
    Press(Key::G);
    // A single entry means that the keys pressed while the console was open were discarded, not
    // run after it closed.
    EXPECT_EQ(ran, std::vector<std::string>{"addgems 1000"});
}

TEST_F(ShortcutsTest, AKeyHeldDownRunsOnce) {
    Input::KeyDown(Key::U);
    // Five frames pass with the key down, so a check of the held state would run the command five
    // times. Only the change to pressed counts, and the release adds nothing.
    Frames(5);
    Input::KeyUp(Key::U);
    Frames(1);
    EXPECT_EQ(ran, std::vector<std::string>{"toggleui"});
}
