/*
 * Sends each log line to stderr and to the registered sinks, which live with their ids in one
 * shared, mutex-guarded state. LogCapture is a sink tied to an object's lifetime: its constructor
 * registers a callback and its destructor removes it. Trace goes straight to stderr, past the
 * sinks and the stderr switch.
 */
#include "engine/log/Log.h"

#include <cstdio>
#include <mutex>

#include "engine/time/Time.h"

namespace engine {

namespace {
struct SinkEntry {
    int id;
    Log::Sink sink;
};
struct LogState {
    std::mutex mutex;
    std::vector<SinkEntry> sinks;
    int nextId = 1;
    bool stderrEnabled = true;
};
LogState& State() {
    // Built on first use, so logging also works from the initialisers of other static objects.
    static LogState state;
    return state;
}
}  // namespace

const char* LogLevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Error:
            return "error";
        case LogLevel::Warning:
            return "warning";
        case LogLevel::Info:
            return "info";
        case LogLevel::Exception:
            return "exception";
    }
    return "info";
}

void Log::Write(LogLevel level, const std::string& text) {
    auto& s = State();
    std::vector<SinkEntry> sinks;
    {
        std::lock_guard lock(s.mutex);
        if (s.stderrEnabled) std::fprintf(stderr, "[%s] %s\n", LogLevelName(level), text.c_str());
        if (s.sinks.empty()) return;
        sinks = s.sinks;
    }
    // Sinks run on a copy, after the lock is released, so a sink may itself log or add and remove
    // sinks without deadlocking on the mutex.
    for (auto& e : sinks) e.sink(level, text);
}

int Log::AddSink(Sink sink) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    int id = s.nextId++;
    s.sinks.push_back({id, std::move(sink)});
    return id;
}

void Log::RemoveSink(int id) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    std::erase_if(s.sinks, [id](const SinkEntry& e) { return e.id == id; });
}

void Log::SetStderrEnabled(bool enabled) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    s.stderrEnabled = enabled;
}

LogCapture::LogCapture() {
    id_ = Log::AddSink([this](LogLevel l, const std::string& t) { lines_.push_back({l, t}); });
}

LogCapture::~LogCapture() {
    Log::RemoveSink(id_);
}

bool LogCapture::Contains(LogLevel level, std::string_view text) const {
    return Count(level, text) > 0;
}

int LogCapture::Count(LogLevel level, std::string_view text) const {
    int n = 0;
    // Matches substrings, so an empty text counts every line of that level.
    for (auto& l : lines_)
        if (l.level == level && l.text.find(text) != std::string::npos) ++n;
    return n;
}

void Trace::Line(const std::string& text) {
    if (!enabled_) return;
    std::fprintf(stderr, "[trace] t=%.3f frame=%lld %s\n", Time::RealTimeSinceStartup(),
                 static_cast<long long>(Time::FrameCount()), text.c_str());
}

}  // namespace engine
