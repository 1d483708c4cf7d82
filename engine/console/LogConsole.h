#pragma once

#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "engine/log/Log.h"

namespace engine {

// The in-game log console without its window: the captured log, the typed-command history
// and whether the window is open. The desktop draws it; headless it only keeps state.
class LogConsole {
public:
    static constexpr size_t MAX_LINES = 2000;
    static constexpr size_t MAX_HISTORY = 50;

    struct Line {
        LogLevel level;
        std::string text;
    };

    static LogConsole& Get();

    // Starts capturing log lines; safe to call again.
    void Install();
    bool IsOpen() const { return open_; }
    void Open();
    void Close();
    void Toggle();

    // Runs a typed line: echoed, kept in the history, handed to `execute`.
    void Submit(const std::string& line);
    // Walks the captured lines, oldest first, under the console's lock.
    void ForEachLine(const std::function<void(const Line&)>& fn) const;
    size_t LineCount() const;
    void Clear();
    // Older (-1) or newer (+1) history entry relative to the current browsing position;
    // empty past the newest.
    std::string BrowseHistory(int direction);
    const std::vector<std::string>& History() const { return history_; }

    // Set by the application: runs a command line (false when it could not run).
    std::function<bool(const std::string&)> execute;

private:
    LogConsole() = default;
    void Add(LogLevel level, const std::string& text);

    mutable std::mutex mutex_;
    std::deque<Line> lines_;
    std::vector<std::string> history_;
    int historyPos_ = -1;
    bool open_ = false;
    int sink_ = 0;
};

}  // namespace engine
