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
        consoleShortcuts.push_back(std::move(shortcut));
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
        actionShortcuts.push_back(std::move(shortcut));
    }
}

bool DebugShortcuts::ConsoleShortcutExists(Key key) {
    for (auto& s : consoleShortcuts)
        if (s.key == key) return true;
    return false;
}

bool DebugShortcuts::ActionShortcutExists(Key key) {
    for (auto& s : actionShortcuts)
        if (s.key == key) return true;
    return false;
}

bool DebugShortcuts::IsShiftKeyDown() {
    return Input::GetKey(Key::LeftShift) || Input::GetKey(Key::RightShift);
}

std::string DebugShortcuts::_GetHelpString() {
    std::string s;
    for (auto& c : consoleShortcuts) {
        s += KeyName(c.key) + ": " + c.command;
        if (c.hasShiftCommand) s += " / " + c.shiftCommand;
        s += "\n";
    }
    for (size_t i = 0; i < actionShortcuts.size(); ++i) {
        if (i > 0) s += "\n";
        s += KeyName(actionShortcuts[i].key) + ": " + actionShortcuts[i].description;
    }
    return s;
}

void DebugShortcuts::ResetForTests() {
    consoleShortcuts = {ConsoleShortcut(Key::R, "reset", ""),
                        ConsoleShortcut(Key::U, "toggleui", "")};
    actionShortcuts.clear();
}

void DebugShortcuts::OnFrame() {
    // The console's own key works whether the console is open or not.
    if (Input::GetKeyDown(CONSOLE_KEY) || Input::GetKeyDown(CONSOLE_KEY_ALTERNATIVE))
        engine::LogConsole::Get().Toggle();
    if (DebugConsole::IsVisible()) return;
    bool shift = IsShiftKeyDown();
    // By index, with the command copied: a command may add shortcuts.
    for (size_t i = 0; i < consoleShortcuts.size(); ++i) {
        if (!Input::GetKeyDown(consoleShortcuts[i].key)) continue;
        if (!shift)
            DebugConsole::Execute(std::string(consoleShortcuts[i].command));
        else if (consoleShortcuts[i].hasShiftCommand)
            DebugConsole::Execute(std::string(consoleShortcuts[i].shiftCommand));
    }
    for (size_t i = 0; i < actionShortcuts.size(); ++i) {
        if (!Input::GetKeyDown(actionShortcuts[i].key)) continue;
        Action run = !shift                               ? actionShortcuts[i].command
                     : actionShortcuts[i].hasShiftCommand ? actionShortcuts[i].shiftCommand
                                                          : Action();
        if (run) run();
    }
}
