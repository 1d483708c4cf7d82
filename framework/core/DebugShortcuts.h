/*
 * Declares the shortcut component and the record it stores for each key, one template used for
 * both command text and callable actions. The static methods work on the Lists object of the
 * current World, so callers need no component instance to add or look up a shortcut. OnFrame of
 * the component is what runs them.
 */
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Services.h"
#include "engine/input/Input.h"

// Keyboard keys bound to console command lines or to actions, with and without shift.
class DebugShortcuts : public engine::Component {
public:
    // C is a console command line (text) or an action.
    template <class C>
    struct DebugShortcut {
        engine::Key key = engine::Key::None;
        C command{};
        C shiftCommand{};
        // Set by the four-argument constructor alone, so that an empty shift command can be told
        // from none.
        bool hasShiftCommand = false;
        std::string description;

        DebugShortcut(engine::Key key_, C command_, std::string description_)
            : key(key_), command(std::move(command_)), description(std::move(description_)) {}
        DebugShortcut(engine::Key key_, C command_, C shiftCommand_, std::string description_)
            : key(key_),
              command(std::move(command_)),
              shiftCommand(std::move(shiftCommand_)),
              hasShiftCommand(true),
              description(std::move(description_)) {}
    };
    using ConsoleShortcut = DebugShortcut<std::string>;
    using Action = std::function<void()>;
    using ActionShortcut = DebugShortcut<Action>;

    // Owned by the current World; the defaults are there before any use.
    struct Lists {
        // R and U are taken from the start: Add with either key logs an error and changes nothing.
        std::vector<ConsoleShortcut> console = {ConsoleShortcut(engine::Key::R, "reset", ""),
                                                ConsoleShortcut(engine::Key::U, "toggleui", "")};
        std::vector<ActionShortcut> actions;
    };
    // A reference to an element of this list is good until the next Add, which may move the
    // elements.
    static std::vector<ConsoleShortcut>& ConsoleShortcuts() { return Shortcuts().console; }
    static std::vector<ActionShortcut>& ActionShortcuts() { return Shortcuts().actions; }

    // Keys that open and close the log console.
    static constexpr engine::Key CONSOLE_KEY = engine::Key::BackQuote;
    static constexpr engine::Key CONSOLE_KEY_ALTERNATIVE = engine::Key::F1;

    static void Add(engine::Key key, const std::string& consoleCommand,
                    const std::optional<std::string>& shiftCommand = std::nullopt);
    // The third argument picks the overload. With text or nothing there, the second argument is a
    // command line; with a callable there, it is the description shown in the help.
    static void Add(engine::Key key, const std::string& description, Action action,
                    Action shiftAction = {});
    static bool ConsoleShortcutExists(engine::Key key);
    static bool ActionShortcutExists(engine::Key key);
    static bool IsShiftKeyDown();
    static std::string _GetHelpString();

    void OnFrame() override;

private:
    static Lists& Shortcuts() { return engine::WorldServices().Get<Lists>(); }
};
