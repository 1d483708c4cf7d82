#pragma once

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "support/BuildPaths.h"
#include "support/Process.h"

namespace testsupport {

// A fresh folder under the system's temporary folder, removed at the end of the test.
class TempDir {
public:
    TempDir() {
        std::random_device rd;
        path_ = std::filesystem::temp_directory_path() /
                ("getaway-test-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& Path() const { return path_; }
    std::filesystem::path operator/(const std::string& p) const { return path_ / p; }

private:
    std::filesystem::path path_;
};

inline std::string ReadText(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline void WriteText(const std::filesystem::path& p, const std::string& text) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary);
    out << text;
}

// prefix + n + suffix, built by appending (the operator+ form with a literal in front trips a
// false -Wrestrict warning in g++ 12 at -O2).
inline std::string Numbered(const char* prefix, int n, const char* suffix = "") {
    std::string s = prefix;
    s += std::to_string(n);
    s += suffix;
    return s;
}

inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

#ifdef GETAWAY_BIN
// Runs the real game binary headless with a data folder and optional script text.
inline ProcessResult RunGetaway(const TempDir& data, std::vector<std::string> args,
                                const std::string& script = "",
                                std::vector<std::pair<std::string, std::string>> env = {}) {
    ProcessOptions o;
    o.args = {"--headless", "--data-dir", data.Path().string()};
    if (!script.empty()) {
        WriteText(data / "script.txt", script);
        o.args.push_back("--script");
        o.args.push_back((data / "script.txt").string());
    }
    for (auto& a : args) o.args.push_back(a);
    o.env = std::move(env);
    o.timeoutSeconds = 120;
    return Run(GETAWAY_BIN, o);
}
#endif

}  // namespace testsupport
