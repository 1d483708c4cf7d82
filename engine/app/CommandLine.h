#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace engine {

// The engine's options of a parsed command line.
struct Options {
    bool headless = false;
    bool virtualTime = false;  // the window on the virtual clock: exactly 1/fps per frame
    std::string dataDir;       // empty: the default persistent folder
    std::optional<double> runFor;
    int fps = 60;
    int screenWidth = 1080, screenHeight = 1920;
    // --screen was given: the window opens at that size in pixels.
    bool screenGiven = false;
    int dpi = 440;
    // Samples per pixel of the window's picture (0: none); unset: chosen from the renderer.
    std::optional<int> multisample;
    // Whether the window opens a sound device: `Auto` only when the system has one.
    enum class SoundDevice { Auto, On, Off };
    SoundDevice soundDevice = SoundDevice::Auto;
    std::string script;  // file, or "-" for standard input
    std::optional<int> seed;
    std::optional<std::string> clock;  // YYYY-MM-DDTHH:MM:SS
    bool trace = false;
    bool help = false;
    std::vector<std::pair<std::string, std::string>> config;
};

// Where an option is listed in the usage text, one line each: the session's set-up, what
// plays it and how it is recorded, the rest (content overrides, tools run instead of a
// session).
enum class OptionGroup { Session, Playback, Other };

// The command line of a program on this engine: the engine's options and the flags the
// layers above add. The usage text lists them by group, each flag after the engine's own.
class CommandLine {
public:
    explicit CommandLine(std::string program) : program_(std::move(program)) {}
    // `--name` without a value; `seen` runs when the flag is given.
    void AddFlag(std::string name, OptionGroup group, std::function<void()> seen);
    // `--name VALUE`; `take` answers what is wrong with the value, or empty when it is taken.
    void AddOption(std::string name, std::string valueName, OptionGroup group,
                   std::function<std::string(const std::string& value)> take);
    // Parses argv; on error returns false with one line saying what and where.
    bool Parse(int argc, const char* const* argv, Options& out, std::string& error) const;
    // What an added flag or option does, for the usage text.
    void Describe(const std::string& name, std::string help);
    // The synopsis by group, then a paragraph per option saying what it does.
    std::string Usage() const;

private:
    struct Flag {
        std::string name;
        OptionGroup group;
        std::function<void()> seen;
        std::string valueName;  // empty for a flag
        std::function<std::string(const std::string&)> take;
    };
    std::string program_;
    std::map<std::string, std::string> help_;
    std::vector<Flag> flags_;
};

// "YYYY-MM-DDTHH:MM:SS" -> seconds since the epoch in local time; otherwise what is wrong:
// the format, or a time the local zone skips.
std::string LocalDateTimeProblem(const std::string& text, long long& secondsOut);
// The same, true when it is read.
bool ParseLocalDateTime(const std::string& text, long long& secondsOut);

}  // namespace engine
