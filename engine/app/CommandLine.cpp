#include "engine/app/CommandLine.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <ctime>
#include <filesystem>

namespace engine {

namespace {
bool ParseInt(const std::string& s, int& out, int minV, int maxV) {
    int v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || p != s.data() + s.size() || v < minV || v > maxV) return false;
    out = v;
    return true;
}
// Plain decimal only: strtod would also take "0x10", "inf" and leading spaces.
bool ParseDouble(const std::string& s, double& out) {
    double v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
    if (s.empty() || ec != std::errc() || p != s.data() + s.size() || !std::isfinite(v))
        return false;
    out = v;
    return true;
}

// The engine's options in usage order, with their groups.
struct Listed {
    const char* usage;
    OptionGroup group;
};
constexpr Listed ENGINE_OPTIONS[] = {
    {"[--headless]", OptionGroup::Session},
    {"[--virtual-time]", OptionGroup::Session},
    {"[--data-dir DIR]", OptionGroup::Session},
    {"[--run-for SECONDS]", OptionGroup::Session},
    {"[--fps N]", OptionGroup::Session},
    {"[--screen WxH]", OptionGroup::Session},
    {"[--dpi N]", OptionGroup::Session},
    {"[--multisample N|auto]", OptionGroup::Session},
    {"[--sound-device auto|on|off]", OptionGroup::Session},
    {"[--script FILE|-]", OptionGroup::Playback},
    {"[--seed N]", OptionGroup::Playback},
    {"[--clock YYYY-MM-DDTHH:MM:SS]", OptionGroup::Playback},
    {"[--trace]", OptionGroup::Playback},
    {"[--config KEY=VALUE]...", OptionGroup::Other},
};
}  // namespace

void CommandLine::AddFlag(std::string name, OptionGroup group, std::function<void()> seen) {
    flags_.push_back({std::move(name), group, std::move(seen), {}, {}});
}

void CommandLine::AddOption(std::string name, std::string valueName, OptionGroup group,
                            std::function<std::string(const std::string& value)> take) {
    flags_.push_back({std::move(name), group, {}, std::move(valueName), std::move(take)});
}

std::string CommandLine::Usage() const {
    const std::string lead = "usage: " + program_;
    std::string text;
    for (auto group : {OptionGroup::Session, OptionGroup::Playback, OptionGroup::Other}) {
        text += text.empty() ? lead : std::string(lead.size(), ' ');
        for (const auto& o : ENGINE_OPTIONS)
            if (o.group == group) text += std::string(" ") + o.usage;
        for (const auto& f : flags_)
            if (f.group == group)
                text += " [" + f.name + (f.valueName.empty() ? "" : " " + f.valueName) + "]";
        text += "\n";
    }
    return text;
}

bool ParseLocalDateTime(const std::string& text, long long& secondsOut) {
    std::tm tm{};
    const char* end = strptime(text.c_str(), "%Y-%m-%dT%H:%M:%S", &tm);
    if (!end || *end != '\0' || text.size() != 19) return false;
    tm.tm_isdst = -1;
    const std::tm asked = tm;
    std::time_t t = std::mktime(&tm);
    if (t == static_cast<std::time_t>(-1)) return false;
    // mktime rolls a day that does not exist (February 30th) over into the next month.
    if (tm.tm_year != asked.tm_year || tm.tm_mon != asked.tm_mon || tm.tm_mday != asked.tm_mday ||
        tm.tm_hour != asked.tm_hour || tm.tm_min != asked.tm_min || tm.tm_sec != asked.tm_sec)
        return false;
    secondsOut = static_cast<long long>(t);
    return true;
}

bool CommandLine::Parse(int argc, const char* const* argv, Options& o, std::string& error) const {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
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
            if (!ParseDouble(v, d) || d < 0) {
                error =
                    "command line: --run-for expects seconds (a number >= 0), got \"" + v + "\"";
                return false;
            }
            o.runFor = d;
        } else if (a == "--fps") {
            if (!value(v)) return false;
            if (!ParseInt(v, o.fps, 1, 1000)) {
                error = "command line: --fps expects an integer from 1 to 1000, got \"" + v + "\"";
                return false;
            }
        } else if (a == "--screen") {
            if (!value(v)) return false;
            auto x = v.find('x');
            if (x == std::string::npos || !ParseInt(v.substr(0, x), o.screenWidth, 16, 16384) ||
                !ParseInt(v.substr(x + 1), o.screenHeight, 16, 16384)) {
                error = "command line: --screen expects WxH (e.g. 1080x1920), got \"" + v + "\"";
                return false;
            }
            o.screenGiven = true;
        } else if (a == "--dpi") {
            if (!value(v)) return false;
            if (!ParseInt(v, o.dpi, 1, 10000)) {
                error = "command line: --dpi expects an integer from 1 to 10000, got \"" + v + "\"";
                return false;
            }
        } else if (a == "--multisample") {
            if (!value(v)) return false;
            int n = 0;
            if (v == "auto") {
                o.multisample.reset();
            } else if (ParseInt(v, n, 0, 16)) {
                o.multisample = n;
            } else {
                error =
                    "command line: --multisample expects auto or a number of samples from 0 "
                    "to 16, got \"" +
                    v + "\"";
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
                error = "command line: --sound-device expects auto, on or off, got \"" + v + "\"";
                return false;
            }
        } else if (a == "--script") {
            if (!value(v)) return false;
            std::error_code ec;
            if (v != "-" && std::filesystem::is_directory(v, ec)) {
                error = "command line: --script expects a file, \"" + v + "\" is a folder";
                return false;
            }
            o.script = v;
        } else if (a == "--seed") {
            if (!value(v)) return false;
            int s = 0;
            if (!ParseInt(v, s, INT32_MIN, INT32_MAX)) {
                error = "command line: --seed expects a 32-bit integer, got \"" + v + "\"";
                return false;
            }
            o.seed = s;
        } else if (a == "--clock") {
            if (!value(v)) return false;
            long long t = 0;
            if (!ParseLocalDateTime(v, t)) {
                error = "command line: --clock expects YYYY-MM-DDTHH:MM:SS, got \"" + v + "\"";
                return false;
            }
            o.clock = v;
        } else if (a == "--config") {
            if (!value(v)) return false;
            auto eq = v.find('=');
            if (eq == std::string::npos || eq == 0 || v.find('.') == std::string::npos ||
                v.find('.') > eq) {
                error = "command line: --config expects ASSET.FIELD=VALUE, got \"" + v + "\"";
                return false;
            }
            o.config.emplace_back(v.substr(0, eq), v.substr(eq + 1));
        } else {
            auto flag = std::find_if(flags_.begin(), flags_.end(),
                                     [&](const Flag& f) { return f.name == a; });
            if (flag == flags_.end()) {
                error = "command line: unknown option \"" + a + "\"";
                return false;
            }
            if (flag->take) {
                if (!value(v)) return false;
                if (std::string why = flag->take(v); !why.empty()) {
                    error = "command line: " + a + " " + why;
                    return false;
                }
            }
            if (flag->seen) flag->seen();
        }
    }
    return true;
}

}  // namespace engine
