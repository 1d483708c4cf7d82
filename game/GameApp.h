#pragma once

#include <functional>
#include <string>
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

// The whole game process: command line, boot, frame loop, exit code.
int RunGame(int argc, const char* const* argv, const std::vector<GameTool>& tools = {});
