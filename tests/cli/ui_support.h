#pragma once

// Reading what the game shows from the outside: `dump-ui` blocks on standard output, trace
// lines on standard error, the files in the data folder; and a copy of the content whose
// levels have no police, so that a level is won by walking it.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/math/Math.h"
#include "support/GameRun.h"

namespace uicli {

using testsupport::Lines;
using testsupport::ReadText;
using testsupport::RunGetaway;
using testsupport::TempDir;

struct UiLine {
    bool input = false;
    float x = 0, y = 0, w = 0, h = 0;
    std::optional<std::string> text;     // unescaped
    float ink = 0;                       // a label's widest drawn line, pixels
    std::optional<engine::Color> color;  // images
    float cx() const { return x + w / 2; }
    float cy() const { return y + h / 2; }
};

// One `dump-ui` block: the time it was taken and every shown object by path.
struct UiDump {
    double t = 0;
    std::map<std::string, UiLine> objects;
    bool Has(const std::string& path) const { return objects.count(path) > 0; }
    const UiLine& At(const std::string& path) const {
        static const UiLine none;
        auto it = objects.find(path);
        return it == objects.end() ? none : it->second;
    }
    std::string Text(const std::string& path) const {
        auto it = objects.find(path);
        return it == objects.end() || !it->second.text ? "<none>" : *it->second.text;
    }
};

inline std::string Unescape(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size()) {
            char n = s[++i];
            out += n == 'n' ? '\n' : n;
        } else {
            out += s[i];
        }
    }
    return out;
}

// Parsed by hand: std::regex trips a false uninitialised-use warning in optimised builds.
inline bool ParseUiLine(const std::string& l, std::string& path, UiLine& u) {
    if (l.rfind("ui ", 0) != 0) return false;
    size_t sp = l.find(' ', 3);
    if (sp == std::string::npos) return false;
    path = l.substr(3, sp - 3);
    int input = 0, x = 0, y = 0, w = 0, h = 0, used = 0;
    if (std::sscanf(l.c_str() + sp, " input=%d rect=%d,%d,%d,%d%n", &input, &x, &y, &w, &h,
                    &used) != 5)
        return false;
    u.input = input == 1;
    u.x = static_cast<float>(x);
    u.y = static_cast<float>(y);
    u.w = static_cast<float>(w);
    u.h = static_cast<float>(h);
    std::string rest = l.substr(sp + static_cast<size_t>(used));
    engine::Color c;
    int colourUsed = 0;
    if (std::sscanf(rest.c_str(), " color=%f,%f,%f,%f%n", &c.r, &c.g, &c.b, &c.a, &colourUsed) ==
            4 &&
        colourUsed > 0) {
        u.color = c;
        rest = rest.substr(static_cast<size_t>(colourUsed));
    }
    const std::string key = " text=\"";
    if (size_t ink = rest.rfind("\" ink=");
        rest.rfind(key, 0) == 0 && ink != std::string::npos && ink >= key.size()) {
        u.text = Unescape(rest.substr(key.size(), ink - key.size()));
        u.ink = static_cast<float>(std::atoi(rest.c_str() + ink + 6));
    }
    return true;
}

inline std::vector<UiDump> Dumps(const std::string& out) {
    std::vector<UiDump> dumps;
    for (auto& l : Lines(out)) {
        double t = 0;
        std::string path;
        UiLine u;
        if (std::sscanf(l.c_str(), "dump-ui t=%lf", &t) == 1)
            dumps.push_back({t, {}});
        else if (!dumps.empty() && ParseUiLine(l, path, u))
            dumps.back().objects[path] = u;
    }
    return dumps;
}

struct TraceLine {
    double t;
    std::string what;
};

inline std::vector<TraceLine> Trace(const std::string& err) {
    std::vector<TraceLine> out;
    for (auto& l : Lines(err)) {
        double t = 0;
        long long frame = 0;
        int used = 0;
        if (std::sscanf(l.c_str(), "[trace] t=%lf frame=%lld %n", &t, &frame, &used) == 2 &&
            used > 0)
            out.push_back({t, l.substr(static_cast<size_t>(used))});
    }
    return out;
}

inline std::vector<double> TimesOf(const std::vector<TraceLine>& trace, const std::string& what) {
    std::vector<double> t;
    for (auto& l : trace)
        if (l.what == what) t.push_back(l.t);
    return t;
}

inline std::vector<nlohmann::json> JsonLines(const std::filesystem::path& p) {
    std::vector<nlohmann::json> out;
    for (auto& l : Lines(ReadText(p)))
        if (!l.empty()) out.push_back(nlohmann::json::parse(l));
    return out;
}

inline std::vector<nlohmann::json> PlatformCalls(const TempDir& data, const std::string& call) {
    std::vector<nlohmann::json> out;
    for (auto& j : JsonLines(data / "platform.jsonl"))
        if (j.value("call", "") == call) out.push_back(j);
    return out;
}

// The gem count kept in "gems.bin" (a version word, then the count).
inline int32_t GemsOnDisk(const TempDir& data) {
    std::string b = ReadText(data / "Saves" / "gems.bin");
    if (b.size() < 8) return -1;
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= static_cast<uint32_t>(static_cast<uint8_t>(b[4 + i])) << (8 * i);
    return static_cast<int32_t>(v);
}

inline std::string Bytes(const TempDir& data, const std::string& saveFile) {
    return ReadText(data / "Saves" / saveFile);
}

// A script line, "T action", with the time written the way the script reads it.
inline std::string At(double t, const std::string& action) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3f ", t);
    return buf + action + "\n";
}

#ifdef GETAWAY_CONTENT
// The shipped content with every police officer taken out of the level templates.
class WalkableContent {
public:
    WalkableContent() {
        namespace fs = std::filesystem;
        const fs::path src = GETAWAY_CONTENT;
        for (auto& e : fs::directory_iterator(src))
            if (e.path().filename() != "Resources")
                fs::create_directory_symlink(e.path(), dir_ / e.path().filename());
        fs::create_directories(dir_ / "Resources" / "Levels");
        for (auto& e : fs::directory_iterator(src / "Resources"))
            if (e.path().filename() != "Levels")
                fs::create_directory_symlink(e.path(), dir_ / "Resources" / e.path().filename());
        for (auto& e : fs::directory_iterator(src / "Resources" / "Levels")) {
            auto level = nlohmann::json::parse(ReadText(e.path()));
            Strip(level);
            testsupport::WriteText(dir_ / "Resources" / "Levels" / e.path().filename(),
                                   level.dump());
        }
    }
    std::vector<std::pair<std::string, std::string>> Env() const {
        return {{"GETAWAY_CONTENT_DIR", dir_.Path().string()}};
    }

private:
    static bool IsPolice(const nlohmann::json& node) {
        if (!node.contains("components")) return false;
        for (auto& c : node["components"])
            if (c.value("type", "") == "PoliceController") return true;
        return false;
    }
    static void Strip(nlohmann::json& node) {
        if (!node.contains("children")) return;
        auto& kids = node["children"];
        nlohmann::json kept = nlohmann::json::array();
        for (auto& k : kids)
            if (!IsPolice(k)) kept.push_back(k);
        kids = kept;
        for (auto& k : kids) Strip(k);
    }
    TempDir dir_;
};
#endif

// Boot to the first Init takes a little over a second of the virtual clock.
inline double FirstInitTime(const std::vector<TraceLine>& trace) {
    auto t = TimesOf(trace, "event Events.Core.Init");
    return t.empty() ? -1 : t.front();
}

#ifdef GETAWAY_BIN
// A run with trace on; the script is written relative to the first Init.
struct Run {
    testsupport::ProcessResult r;
    std::vector<TraceLine> trace;
    std::vector<UiDump> dumps;
};

// The game's own ad binding, which serves no rewarded zone and shows nothing, for tests of
// what the menus do without rewarded ads (the shipped default is the house ads).
inline const std::vector<std::string> GAME_ADS = {"--config", "AdConfig.provider=game"};

// The interstitial pacing without its rules for players: an interstitial after every played
// level whenever one is loaded.
inline const std::vector<std::string> NO_PACING = {
    "--config", "AdConfig.interstitialInterval=0",
    "--config", "AdConfig.interstitialAfterRewarded=0",
    "--config", "AdConfig.interstitialFirstLevels=0",
    "--config", "AdConfig.interstitialFirstMinutes=0",
    "--config", "AdConfig.interstitialNoneAfterFailUpTo=0"};

inline Run Play(const TempDir& data, const std::string& script, double runFor,
                std::vector<std::pair<std::string, std::string>> env = {},
                std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {"--run-for", std::to_string(runFor), "--trace"};
    args.insert(args.end(), extra.begin(), extra.end());
    Run run;
    run.r = RunGetaway(data, args, script, std::move(env));
    run.trace = Trace(run.r.err);
    run.dumps = Dumps(run.r.out);
    return run;
}

// Where the game's clock stands at the first Init of a fresh run (fixed: the virtual clock).
inline double InitTime() {
    static double t = [] {
        TempDir d;
        auto run = Play(d, "", 2);
        return FirstInitTime(run.trace);
    }();
    return t;
}
#endif

}  // namespace uicli
