/*
 * Describes the player and the level checker as GameTool values, each with its flag, its help and
 * what to install or run. The checker's options write into one shared settings object, which its
 * run function reads, so the options have to be parsed before it runs. An option's function
 * returns an empty string when it took the value and otherwise the text of the error.
 */
#include "game/autoplay/AutoplayTools.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "engine/core/OutsideInput.h"
#include "game/autoplay/AutoPlayer.h"
#include "game/autoplay/LevelChecker.h"

namespace {

// A plain decimal number in [low, high] into `out`; otherwise what is wrong with `text`.
std::string TakeNumber(const std::string& text, double low, double high, bool whole,
                       const char* what, double& out) {
    // `whole` picks the integer or the floating-point reading. On an error `out` is left as it
    // was; "--seeds 0" fails because 0 is below the low bound of 1.
    double v = 0;
    long long n = 0;
    if (whole ? !engine::ReadNumber(text, static_cast<long long>(low), static_cast<long long>(high),
                                    n)
              : !engine::ReadNumber(text, low, high, v))
        return std::string("expects ") + what + ", got " + engine::Quote(text);
    out = whole ? static_cast<double>(n) : v;
    return "";
}

}  // namespace

std::vector<GameTool> AutoplayTools() {
    GameTool player;
    player.flag = "--autoplay";
    player.group = engine::OptionGroup::Playback;
    player.install = InstallAutoPlayer;
    player.help = {
        {"--autoplay", "the built-in player plays, through touches and the menus' buttons"}};
    GameTool checker;
    checker.flag = "--check-levels";
    checker.group = engine::OptionGroup::Other;
    // Shared, because the functions stored in the tool outlive this call and must all see the same
    // object.
    auto settings = std::make_shared<level_check::Settings>();
    checker.run = [settings](const engine::Options& options) {
        return RunLevelCheck(options, *settings);
    };
    // Builds an option whose value is checked against its range before `set` sees it, so the
    // setters can cast without checks of their own. The texts are kept as bare pointers, so pass
    // string literals.
    auto number = [settings](const char* name, const char* valueName, double low, double high,
                             bool whole, const char* what, auto set) {
        return GameTool::Option{name, valueName, [=](const std::string& v) {
                                    double n = 0;
                                    std::string error = TakeNumber(v, low, high, whole, what, n);
                                    if (error.empty()) set(*settings, n);
                                    return error;
                                }};
    };
    checker.options = {
        // The typical player's limits.
        number("--reaction-time", "SECONDS", 0, 5, false, "seconds from 0 to 5",
               [](level_check::Settings& s, double v) {
                   // Only the first model changes; the other models keep their own limits.
                   s.models[0].reactionTime = static_cast<float>(v);
               }),
        number("--aim-noise", "DEGREES", 0, 90, false, "degrees from 0 to 90",
               [](level_check::Settings& s, double v) {
                   s.models[0].aimNoise = static_cast<float>(v);
               }),
        number("--seeds", "N", 1, 1000, true, "a whole number of tries from 1 to 1000",
               [](level_check::Settings& s, double v) { s.seeds = static_cast<int>(v); }),
        number("--jobs", "N", 1, 256, true, "a whole number of processes from 1 to 256",
               [](level_check::Settings& s, double v) { s.jobs = static_cast<int>(v); }),
        GameTool::Option{"--curve", "yes|no",
                         [settings](const std::string& v) -> std::string {
                             // The match is exact: "Yes" or an empty value is refused and the
                             // setting stays as it was.
                             if (v != "yes" && v != "no") return "expects yes or no";
                             settings->curve = v == "yes";
                             return "";
                         }},
        GameTool::Option{"--curve-data", "FILE",
                         [settings](const std::string& v) -> std::string {
                             // Only an empty name is refused here. Whether the file can be written
                             // shows at the end of the check, after all the levels were played.
                             if (v.empty()) return "needs a file name";
                             settings->data = v;
                             return "";
                         }},
    };
    // The defaults in these texts are typed by hand, so a default changed in the settings or in
    // RunLevelCheck has to be changed here too.
    checker.help = {
        {"--check-levels",
         "plays every level template with the built-in player, a tapping player and the typical "
         "and first-time player models, prints a row per template (with the longest time the "
         "camera lost sight of the villain or an aiming officer) and the difficulty curve's "
         "problems (exit 1 on any)"},
        {"--reaction-time", "the typical player model's reaction time (default 0.3)"},
        {"--aim-noise",
         "the spread of the typical player model's aims, one standard deviation (default 12)"},
        {"--seeds", "tries of each player model per template (default 12)"},
        {"--jobs", "child processes the check runs at a time (default two per core)"},
        {"--curve", "no: the templates alone, without the player models and the curve"},
        {"--curve-data", "writes the curve's figures as JSON for tools/curve_chart.py to draw"},
    };
    // The tools are copied into the vector, but the copied functions still point to the same
    // settings.
    return {player, checker};
}
