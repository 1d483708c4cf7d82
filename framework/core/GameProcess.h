#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/app/CommandLine.h"

namespace engine {
class Runner;
}

// A tool linked into the binary beside the game (the built-in player, the level checker):
// a flag of its own on the command line and what it does when the flag is given.
struct GameTool {
    // `--name VALUE`, only together with the tool's flag; `take` answers what is wrong with
    // the value, or empty when it is taken.
    struct Option {
        std::string name, valueName;
        std::function<std::string(const std::string& value)> take;
    };
    std::string flag;
    engine::OptionGroup group = engine::OptionGroup::Other;
    // Runs instead of the game, once the data folder and --config are set up; returns the
    // exit code. Or null.
    std::function<int(const engine::Options&)> run;
    // Joins the frame loop before the first frame. Or null.
    std::function<void(engine::Runner&)> install;
    std::vector<Option> options;
    // What the flag and each option do, by name, for --help.
    std::vector<std::pair<std::string, std::string>> help;
};

// What makes one game's process: its name, version and content, the components its content
// uses and the tools beside it. Everything else (command line, data folder and its lock,
// notifications, window or headless, clocks, script, frame loop, saves at exit) is the same
// for every game.
struct GameProcess {
    // The name the usage text, error lines and --version give the program.
    std::string program;
    // The build's version: --version and the window's title.
    std::string version;
    // An environment variable that points at the content folder, when set and not empty.
    std::string contentEnvVar;
    // The content folder of an installed game, relative to the prefix of its executable
    // (<prefix>/bin/NAME): e.g. "share/NAME/content".
    std::filesystem::path installedContent;
    // The content folder of the source tree the game was built from.
    std::filesystem::path sourceContent;
    // Sounds the build synthesised ahead, read instead of made at start when the game runs on
    // its source tree's content. Empty: none.
    std::filesystem::path sourceBuiltSounds;
    // The program that delivers the game's notifications on the desktop, named in --help.
    std::string notificationTool;
    // Registers every component type the game's content uses.
    std::function<void()> registerComponents;
    // --summary: joins the frame loop and prints one line at exit. Null: no such option.
    std::function<void()> installSummary;
    std::vector<GameTool> tools;
};

// The whole game process: command line, boot, frame loop, exit code.
int RunGameProcess(int argc, const char* const* argv, const GameProcess& process);
