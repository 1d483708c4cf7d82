#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Component.h"

// One place for every part of the game to register console commands.
class DebugConsole : public engine::Component {
public:
    struct Command {
        std::string name;
        std::string description;
        std::string namespaceName;
        int intArgs = 0;  // the commands here take none or one integer
        std::function<void(const std::vector<int>&)> run;
    };

    void Read(engine::FieldReader& r) override;
    void OnFirstRun() override;
    void Init();

    static void AddCommand(const std::string& command, const std::string& description,
                           std::function<void()> method, const std::string& namespaceName = "");
    static void AddCommand(const std::string& command, const std::string& description,
                           std::function<void(int)> method, const std::string& namespaceName = "");
    // Runs a command line as if typed. False (with a logged error) when it could not run.
    static bool Execute(const std::string& commandLine);
    static bool IsVisible();
    // The listing "help" prints: every command, then the shortcuts' help listing.
    static std::string HelpText();
    static const std::vector<Command>& Commands();

    // Installed by the log console window, when there is one.
    static inline std::function<bool()> visibleHook;
    // Opens the log console's window.
    static inline std::function<void()> openHook;
    // Appended to the help text (keyboard shortcuts).
    static inline std::function<std::string()> shortcutsHelpHook;

    // Resource path of the log console template; a plain "Console" object when empty.
    std::string consoleTemplate;
};
