/*
 * Turns argv into an Options value and builds the help text, for the engine's own options and for
 * those other code registers. AddFlag, AddOption and Describe fill flags_ and help_, so they must
 * run before Usage and Parse, which only read them. Parse tests the built-in names first and falls
 * back to the registered ones, whose callbacks it runs on the spot. Failures come back as text
 * starting with "command line:", with nothing printed or thrown here.
 */
#include "engine/app/CommandLine.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "engine/core/OutsideInput.h"
#include "engine/time/LocalDateTime.h"

namespace engine {

namespace {
// The engine's options in usage order, with their groups.
struct Listed {
    // Holds the brackets as the synopsis shows them. Usage cuts them off for the detailed list, so
    // the text must start with '[' and contain a ']'.
    const char* usage;
    OptionGroup group;
    const char* help;
};
// Only Usage reads this table. Parse has its own chain of names and ranges, so an option added,
// renamed or given new limits has to be changed in both places.
constexpr Listed ENGINE_OPTIONS[] = {
    {"[--headless]", OptionGroup::Session,
     "no window and no sound device: null drawing on the virtual clock (1/fps a frame)"},
    {"[--virtual-time]", OptionGroup::Session,
     "the window runs on the virtual clock too, so a script replays as it does headless"},
    {"[--data-dir DIR]", OptionGroup::Session,
     "the folder of settings, saves and records (default: the application's folder under "
     "$XDG_DATA_HOME, else ~/.local/share)"},
    {"[--run-for SECONDS]", OptionGroup::Session,
     "quits after that many seconds of the game's clock"},
    {"[--fps N]", OptionGroup::Session, "frames per second of the virtual clock (default 60)"},
    {"[--screen WxH]", OptionGroup::Session, "the screen's size in pixels (default 1080x1920)"},
    {"[--dpi N]", OptionGroup::Session, "the screen's density (default 440)"},
    {"[--multisample N|auto]", OptionGroup::Session,
     "samples per pixel in the window: 0, 2 to 16, or auto (4 on a GPU, none in software)"},
    {"[--sound-device auto|on|off]", OptionGroup::Session,
     "opens a sound device when the system has a sound output (auto), always (on) or never (off)"},
    {"[--script FILE|-]", OptionGroup::Playback,
     "plays a script of timed touches, taps, keys, clicks and console commands (- reads standard "
     "input)"},
    {"[--seed N]", OptionGroup::Playback, "seeds the random generator (otherwise the clock does)"},
    {"[--clock YYYY-MM-DDTHH:MM:SS]", OptionGroup::Playback,
     "the local date and time at start; it advances with the game's clock"},
    {"[--trace]", OptionGroup::Playback,
     "one stderr line per event, loading step, state change, level, sound and ad call"},
    {"[--config KEY=VALUE]...", OptionGroup::Other,
     "overrides field F of configuration asset A with A.F=V (V read as JSON when it parses, else "
     "as "
     "text)"},
};
}  // namespace

// The name must equal the one given to AddFlag or AddOption, dashes included, since Usage looks it
// up by that text. It may be called before or after the registration, and a second call replaces
// the first text.
void CommandLine::Describe(const std::string& name, std::string help) {
    help_[name] = std::move(help);
}

// Leaves `take` empty, which is how Parse knows that no value follows the name.
void CommandLine::AddFlag(std::string name, OptionGroup group, std::function<void()> seen) {
    flags_.push_back({std::move(name), group, std::move(seen), {}, {}});
}

// `take` returns an empty string to accept the value, or the reason for refusing it. Parse puts
// "command line: NAME " in front, so the reason should read on from there, as in "expects a
// number".
void CommandLine::AddOption(std::string name, std::string valueName, OptionGroup group,
                            std::function<std::string(const std::string& value)> take) {
    flags_.push_back({std::move(name), group, {}, std::move(valueName), std::move(take)});
}

std::string CommandLine::Usage() const {
    const std::string lead = "usage: " + program_;
    std::string text;
    for (auto group : {OptionGroup::Session, OptionGroup::Playback, OptionGroup::Other}) {
        // The first group follows the program name; later groups are indented by the same width so
        // that their options line up.
        text += text.empty() ? lead : std::string(lead.size(), ' ');
        for (const auto& o : ENGINE_OPTIONS)
            if (o.group == group) text += std::string(" ") + o.usage;
        for (const auto& f : flags_)
            if (f.group == group)
                text += " [" + f.name + (f.valueName.empty() ? "" : " " + f.valueName) + "]";
        text += "\n";
    }
    // Then what each does, one option a paragraph, in the same order.
    constexpr size_t COLUMN = 32, WIDTH = 100;
    // Lays out one option: the synopsis on the left, the help wrapped at WIDTH and starting at
    // COLUMN.
    auto describe = [&](const std::string& synopsis, const std::string& help) {
        std::string line = "  " + synopsis;
        // Two spaces must remain before the help, so a synopsis of up to 28 characters shares its
        // line. "--clock YYYY-MM-DDTHH:MM:SS" has 27 and fits; a longer one gets a line to itself
        // and the help starts below.
        if (line.size() + 2 > COLUMN) {
            text += line + "\n";
            line.clear();
        }
        line.resize(COLUMN, ' ');
        std::string word;
        // Runs one step past the end so that the last word, which no space follows, is flushed
        // too.
        for (size_t i = 0; i <= help.size(); ++i) {
            if (i < help.size() && help[i] != ' ') {
                word += help[i];
                continue;
            }
            // The second test keeps a word wider than the help column from first emitting a blank
            // line. It also ensures that pop_back removes the space after a word, not the indent.
            if (line.size() + word.size() > WIDTH && line.size() > COLUMN) {
                line.pop_back();
                text += line + "\n";
                line.assign(COLUMN, ' ');
            }
            line += word + " ";
            word.clear();
        }
        while (!line.empty() && line.back() == ' ') line.pop_back();
        text += line + "\n";
    };
    text += "\n";
    for (auto group : {OptionGroup::Session, OptionGroup::Playback, OptionGroup::Other}) {
        for (const auto& o : ENGINE_OPTIONS)
            if (o.group == group) {
                std::string synopsis = o.usage;
                // Takes what lies between the first pair of brackets: "[--config KEY=VALUE]..."
                // becomes "--config KEY=VALUE", without the repeat dots.
                describe(synopsis.substr(1, synopsis.find(']') - 1), o.help);
            }
        for (const auto& f : flags_)
            if (f.group == group) {
                auto it = help_.find(f.name);
                describe(f.name + (f.valueName.empty() ? "" : " " + f.valueName),
                         it == help_.end() ? "" : it->second);
            }
    }
    describe("-h, --help", "prints this text");
    return text;
}

// Returns an empty string when the text is usable, and only then sets secondsOut. A well-formed
// time can still be refused because the local clock skips it, and that gets its own message.
std::string LocalDateTimeProblem(const std::string& text, long long& secondsOut) {
    LocalDateTime t;
    if (!LocalDateTime::Parse(text, t)) return "expects YYYY-MM-DDTHH:MM:SS, got " + Quote(text);
    if (!t.ExistsLocally()) return Quote(text) + " " + LocalDateTime::SKIPPED_TEXT;
    secondsOut = t.ToEpoch();
    return "";
}

bool ParseLocalDateTime(const std::string& text, long long& secondsOut) {
    return LocalDateTimeProblem(text, secondsOut).empty();
}

// Stops at the first error and returns false, but keeps what earlier arguments already stored in
// `o` and the effects of callbacks already run. When an option is repeated the last value wins,
// except for --config, which accumulates.
bool CommandLine::Parse(int argc, const char* const* argv, Options& o, std::string& error) const {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Takes the next argument whatever it looks like and moves `i` past it, so "--data-dir
        // --trace" names a folder "--trace" and does not turn tracing on.
        auto value = [&](std::string& v) {
            if (i + 1 >= argc) {
                error = "command line: " + a + " needs a value";
                return false;
            }
            v = argv[++i];
            return true;
        };
        std::string v;
        if (a == "--headless") {
            o.headless = true;
        } else if (a == "--virtual-time") {
            o.virtualTime = true;
        } else if (a == "--trace") {
            o.trace = true;
        } else if (a == "--help" || a == "-h") {
            // Parsing goes on after this, so a mistake later on the line still makes Parse fail.
            o.help = true;
        } else if (a == "--data-dir") {
            if (!value(v)) return false;
            if (v.empty()) {
                error = "command line: --data-dir needs a folder";
                return false;
            }
            o.dataDir = v;
        } else if (a == "--run-for") {
            if (!value(v)) return false;
            double d = 0;
            if (!ReadNumber(v, 0.0, 1e9, d)) {
                error =
                    "command line: --run-for expects seconds (a number from 0 to 1000000000), "
                    "got " +
                    Quote(v);
                return false;
            }
            o.runFor = d;
        } else if (a == "--fps") {
            if (!value(v)) return false;
            if (!ReadNumber(v, 1, 1000, o.fps)) {
                error = "command line: --fps expects an integer from 1 to 1000, got " + Quote(v);
                return false;
            }
        } else if (a == "--screen") {
            if (!value(v)) return false;
            auto x = v.find('x');
            // The npos test must come first: without it "1080" would pass as both width and
            // height, because npos + 1 wraps to 0 and the second substr would return the whole
            // text.
            if (x == std::string::npos || !ReadNumber(v.substr(0, x), 16, 16384, o.screenWidth) ||
                !ReadNumber(v.substr(x + 1), 16, 16384, o.screenHeight)) {
                error = "command line: --screen expects WxH (e.g. 1080x1920), got " + Quote(v);
                return false;
            }
            o.screenGiven = true;
        } else if (a == "--dpi") {
            if (!value(v)) return false;
            if (!ReadNumber(v, 1, 10000, o.dpi)) {
                error = "command line: --dpi expects an integer from 1 to 10000, got " + Quote(v);
                return false;
            }
        } else if (a == "--multisample") {
            if (!value(v)) return false;
            int n = 0;
            if (v == "auto") {
                // Auto is the empty optional, distinct from an explicit 0, and it undoes a number
                // given earlier on the line.
                o.multisample.reset();
            } else if (ReadNumber(v, 0, 16, n)) {
                o.multisample = n;
            } else {
                error =
                    "command line: --multisample expects auto or a number of samples from 0 "
                    "to 16, got " +
                    Quote(v);
                return false;
            }
        } else if (a == "--sound-device") {
            if (!value(v)) return false;
            if (v == "auto") {
                o.soundDevice = Options::SoundDevice::Auto;
            } else if (v == "on") {
                o.soundDevice = Options::SoundDevice::On;
            } else if (v == "off") {
                o.soundDevice = Options::SoundDevice::Off;
            } else {
                error = "command line: --sound-device expects auto, on or off, got " + Quote(v);
                return false;
            }
        } else if (a == "--script") {
            if (!value(v)) return false;
            std::error_code ec;
            if (v.empty()) {
                error = "command line: --script expects a file or -, got an empty value";
                return false;
            }
            // With `ec` a failed lookup gives false instead of throwing, so a path that doesn't
            // exist passes this check.
            if (v != "-" && std::filesystem::is_directory(v, ec)) {
                error = "command line: --script expects a file, " + Quote(v) + " is a folder";
                return false;
            }
            o.script = v;
        } else if (a == "--seed") {
            if (!value(v)) return false;
            int s = 0;
            if (!ReadNumber(v, INT32_MIN, INT32_MAX, s)) {
                error = "command line: --seed expects a 32-bit integer, got " + Quote(v);
                return false;
            }
            o.seed = s;
        } else if (a == "--clock") {
            if (!value(v)) return false;
            // The seconds are needed only for the check; the option keeps the text.
            long long t = 0;
            if (std::string why = LocalDateTimeProblem(v, t); !why.empty()) {
                error = "command line: --clock " + why;
                return false;
            }
            o.clock = v;
        } else if (a == "--config") {
            if (!value(v)) return false;
            auto eq = v.find('=');
            // The first dot must come before the first '=', since only the key needs one.
            // "Shop.Price=1.5" splits into "Shop.Price" and "1.5", while "Price=1.5" is refused
            // because its only dot is in the value. Later '=' signs stay in the value.
            if (eq == std::string::npos || eq == 0 || v.find('.') == std::string::npos ||
                v.find('.') > eq) {
                error = "command line: --config expects ASSET.FIELD=VALUE, got " + Quote(v);
                return false;
            }
            o.config.emplace_back(v.substr(0, eq), v.substr(eq + 1));
        } else {
            // A registered name that equals a built-in one never gets here, and of two equal
            // registrations the first is used.
            auto flag = std::find_if(flags_.begin(), flags_.end(),
                                     [&](const Flag& f) { return f.name == a; });
            if (flag == flags_.end()) {
                error = "command line: unknown option " + Quote(a);
                return false;
            }
            if (flag->take) {
                if (!value(v)) return false;
                if (std::string why = flag->take(v); !why.empty()) {
                    error = "command line: " + a + " " + why;
                    return false;
                }
            }
            // Empty for entries made by AddOption, hence the test before the call.
            if (flag->seen) flag->seen();
        }
    }
    return true;
}

}  // namespace engine
