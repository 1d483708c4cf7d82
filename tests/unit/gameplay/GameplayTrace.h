#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <regex>
#include <string>
#include <vector>

namespace gameplaytest {

// One "[trace] t=... frame=... what" line of a headless run.
struct TraceLine {
    double t = 0;
    long long frame = 0;
    std::string what;
};

inline std::vector<TraceLine> TraceOf(const std::string& stderrText) {
    std::vector<TraceLine> out;
    static const std::regex re(R"(^\[trace\] t=([0-9.]+) frame=([0-9]+) (.*)$)");
    std::string line;
    for (size_t start = 0; start < stderrText.size();) {
        size_t end = stderrText.find('\n', start);
        if (end == std::string::npos) end = stderrText.size();
        line.assign(stderrText, start, end - start);
        start = end + 1;
        std::smatch m;
        if (std::regex_match(line, m, re)) out.push_back({std::stod(m[1]), std::stoll(m[2]), m[3]});
    }
    return out;
}

// '*' in a pattern stands for any run of characters.
inline bool Glob(const char* pattern, const char* text) {
    if (*pattern == '\0') return *text == '\0';
    if (*pattern == '*') return Glob(pattern + 1, text) || (*text && Glob(pattern, text + 1));
    return *text == *pattern && Glob(pattern + 1, text + 1);
}

// Lines whose text matches `pattern` ('*' for any characters).
inline std::vector<TraceLine> Matching(const std::vector<TraceLine>& trace,
                                       const std::string& pattern) {
    std::vector<TraceLine> out;
    for (const auto& l : trace)
        if (Glob(pattern.c_str(), l.what.c_str())) out.push_back(l);
    return out;
}

// Little-endian int32 records after the container's version word.
inline std::vector<uint8_t> SaveBytes(std::initializer_list<int32_t> values) {
    std::vector<uint8_t> bytes;
    for (int32_t v : values)
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<uint8_t>((static_cast<uint32_t>(v) >> (8 * i)) & 0xff));
    return bytes;
}

inline std::vector<uint8_t> ReadBytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The player has turned the villain toward an officer before, so the first levels teach
// nothing and run at full speed.
inline void KnowsHowToSteer(const std::filesystem::path& dataDir) {
    std::filesystem::create_directories(dataDir);
    std::ofstream(dataDir / "settings.json", std::ios::trunc) << "{\"steeredPastOfficer\": 1}\n";
}

// The player starts on common level `level` (version 0, level, best progress 0, bonus 1).
inline void StartOnLevel(const std::filesystem::path& dataDir, int32_t level) {
    std::filesystem::create_directories(dataDir / "Saves");
    auto bytes = SaveBytes({0, level, 0, 1});
    std::ofstream(dataDir / "Saves/progress.bin", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

}  // namespace gameplaytest
