/*
 * Binds keys to console commands or to callbacks and runs them on the frame their key goes down.
 * The Add overloads fill two lists and refuse a key that either list already holds, so the first
 * registration wins. OnFrame handles the console's toggle keys, stops if the debug console is
 * visible, and then walks the console list before the action list, with shift choosing an entry's
 * second command. The help string is built from the same two lists.
 */
#include "framework/core/DebugShortcuts.h"

#include "engine/console/LogConsole.h"
#include "engine/log/Log.h"
#include "framework/core/DebugConsole.h"

using engine::Input;
using engine::Key;
using engine::KeyName;
using engine::Log;

void DebugShortcuts::Add(Key key, const std::string& consoleCommand,
                         const std::optional<std::string>& shiftCommand) {
    // The optional holding a value picks the constructor with a shift command, whatever its text
    // is, an empty one included.
    ConsoleShortcut shortcut = shiftCommand
                                   ? ConsoleShortcut(key, consoleCommand, *shiftCommand, "")
                                   : ConsoleShortcut(key, consoleCommand, "");
    if (ConsoleShortcutExists(key)) {
        Log::Error("Key " + KeyName(key) + " already is a console shortcut and command \"" +
                   consoleCommand + "\" can't be attached to it");
    } else if (ActionShortcutExists(key)) {
        Log::Error("Key " + KeyName(key) +
                   " is registered as an action shortcut and console command \"" + consoleCommand +
                   "\" can't be attached to it");
    } else {
        ConsoleShortcuts().push_back(std::move(shortcut));
    }
}

void DebugShortcuts::Add(Key key, const std::string& description, Action action,
                         Action shiftAction) {
    ActionShortcut shortcut =
        shiftAction ? ActionShortcut(key, std::move(action), std::move(shiftAction), description)
                    : ActionShortcut(key, std::move(action), description);
    if (ActionShortcutExists(key)) {
        Log::Error("Key " + KeyName(key) +
                   " already is an action shortcut and the new action can't be attached to it");
    } else if (ConsoleShortcutExists(key)) {
        Log::Error("Key " + KeyName(key) +
                   " is registered as a console shortcut and the new action shortcut can't be "
                   "attached to it");
    } else {
        ActionShortcuts().push_back(std::move(shortcut));
    }
}

bool DebugShortcuts::ConsoleShortcutExists(Key key) {
    for (auto& s : ConsoleShortcuts())
        if (s.key == key) return true;
    return false;
}

bool DebugShortcuts::ActionShortcutExists(Key key) {
    for (auto& s : ActionShortcuts())
        if (s.key == key) return true;
    return false;
}

bool DebugShortcuts::IsShiftKeyDown() {
    return Input::GetKey(Key::LeftShift) || Input::GetKey(Key::RightShift);
}

std::string DebugShortcuts::_GetHelpString() {
    std::string s;
    for (auto& c : ConsoleShortcuts()) {
        s += KeyName(c.key) + ": " + c.command;
        if (c.hasShiftCommand) s += " / " + c.shiftCommand;
        s += "\n";
    }
    // Console entries each end with a newline, while action entries are only separated by one, so
    // none is added after the last action.
    for (size_t i = 0; i < ActionShortcuts().size(); ++i) {
        if (i > 0) s += "\n";
        s += KeyName(ActionShortcuts()[i].key) + ": " + ActionShortcuts()[i].description;
    }
    return s;
}

void DebugShortcuts::OnFrame() {
    // Every shortcut is a key going down; most frames have none.
    if (!Input::AnyKeyDown()) return;
    // The console's own key works whether the console is open or not.
    if (Input::GetKeyDown(CONSOLE_KEY) || Input::GetKeyDown(CONSOLE_KEY_ALTERNATIVE))
        engine::LogConsole::Get().Toggle();
    if (DebugConsole::IsVisible()) return;
    // Read once, so both loops use the same shift state even if a command takes long or changes
    // something.
    bool shift = IsShiftKeyDown();
    // By index, with the command copied: a command may add shortcuts.
    for (size_t i = 0; i < ConsoleShortcuts().size(); ++i) {
        if (!Input::GetKeyDown(ConsoleShortcuts()[i].key)) continue;
        // With shift held, an entry without a shift command does nothing; it does not fall back to
        // its plain command.
        if (!shift)
            DebugConsole::Execute(std::string(ConsoleShortcuts()[i].command));
        else if (ConsoleShortcuts()[i].hasShiftCommand)
            DebugConsole::Execute(std::string(ConsoleShortcuts()[i].shiftCommand));
    }
    for (size_t i = 0; i < ActionShortcuts().size(); ++i) {
        if (!Input::GetKeyDown(ActionShortcuts()[i].key)) continue;
        // Copied out because the callback may add shortcuts, and a growing list would move the
        // entry that is running. With shift held and no shift action the copy is empty and is
        // skipped below.
        Action run = !shift                                 ? ActionShortcuts()[i].command
                     : ActionShortcuts()[i].hasShiftCommand ? ActionShortcuts()[i].shiftCommand
                                                            : Action();
        if (run) run();
    }
}
