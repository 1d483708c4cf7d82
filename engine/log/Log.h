#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Error, Warning, Info, Exception };

const char* LogLevelName(LogLevel level);

// Process-wide log. Every line goes to each sink; stderr is the default sink.
class Log {
public:
    using Sink = std::function<void(LogLevel, const std::string&)>;

    static void Error(const std::string& text) { Write(LogLevel::Error, text); }
    static void Warning(const std::string& text) { Write(LogLevel::Warning, text); }
    static void Info(const std::string& text) { Write(LogLevel::Info, text); }
    static void Exception(const std::string& text) { Write(LogLevel::Exception, text); }
    static void Write(LogLevel level, const std::string& text);

    // Returns an id for RemoveSink.
    static int AddSink(Sink sink);
    static void RemoveSink(int id);
    static void SetStderrEnabled(bool enabled);
};

// Captures log lines for the lifetime of the object (tests, the log console).
class LogCapture {
public:
    struct Line {
        LogLevel level;
        std::string text;
    };
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    const std::vector<Line>& Lines() const { return lines_; }
    bool Contains(LogLevel level, std::string_view text) const;
    int Count(LogLevel level, std::string_view text) const;
    void Clear() { lines_.clear(); }

private:
    int id_;
    std::vector<Line> lines_;
};

// One stderr line per traced happening when --trace is on.
class Trace {
public:
    static bool Enabled() { return enabled_; }
    static void SetEnabled(bool on) { enabled_ = on; }
    // Writes "[trace] t=<seconds> frame=<n> <text>".
    static void Line(const std::string& text);

private:
    static inline bool enabled_ = false;
};

}  // namespace engine
