#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace engine {

// The parsed command line of the game.
struct Options {
    bool headless = false;
    bool virtualTime = false;  // the window on the virtual clock: exactly 1/fps per frame
    std::string dataDir;  // empty: the default persistent folder
    std::optional<double> runFor;
    int fps = 60;
    int screenWidth = 1080, screenHeight = 1920;
    int dpi = 440;
    std::string script;  // file, or "-" for standard input
    std::optional<int> seed;
    std::optional<std::string> clock;  // YYYY-MM-DDTHH:MM:SS
    bool trace = false;
    bool autoplay = false;
    bool checkLevels = false;
    bool help = false;
    std::optional<int> openedFromNotification;  // the notification the game was opened from
    std::vector<std::pair<std::string, std::string>> config;
};

// Parses argv; on error returns false with one line saying what and where.
bool ParseCommandLine(int argc, const char* const* argv, Options& out, std::string& error);
std::string UsageText();

// "YYYY-MM-DDTHH:MM:SS" -> seconds since the epoch in local time; false when malformed.
bool ParseLocalDateTime(const std::string& text, long long& secondsOut);

}  // namespace engine
