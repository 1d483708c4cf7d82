/*
 * Keeps a bounded list of log lines, the typed commands and an open flag for a console drawn
 * elsewhere. Install hooks Add into the log, and Submit echoes a command through the same Add
 * before handing it to execute. The mutex guards the captured lines only, not the history or the
 * open flag.
 */
#include "engine/console/LogConsole.h"

#include <sstream>

namespace engine {

LogConsole& LogConsole::Get() {
    static LogConsole c;
    return c;
}

void LogConsole::Install() {
    if (sink_) return;
    sink_ = Log::AddSink([this](LogLevel level, const std::string& text) { Add(level, text); });
}

void LogConsole::Add(LogLevel level, const std::string& text) {
    std::lock_guard lock(mutex_);
    // One entry per text line, so multi-line listings read as they were written.
    std::istringstream in(text);
    std::string part;
    bool any = false;
    while (std::getline(in, part)) {
        lines_.push_back({level, part});
        any = true;
    }
    // getline yields nothing for empty text, so an empty message is kept as one blank line.
    if (!any) lines_.push_back({level, ""});
    while (lines_.size() > MAX_LINES) lines_.pop_front();
}

void LogConsole::Open() {
    open_ = true;
}

void LogConsole::Close() {
    open_ = false;
}

void LogConsole::Toggle() {
    open_ = !open_;
}

void LogConsole::Submit(const std::string& raw) {
    auto b = raw.find_first_not_of(" \t");
    if (b == std::string::npos) return;
    auto e = raw.find_last_not_of(" \t\r\n");
    std::string line = raw.substr(b, e - b + 1);
    Add(LogLevel::Info, "> " + line);
    if (history_.empty() || history_.back() != line) history_.push_back(line);
    if (history_.size() > MAX_HISTORY) history_.erase(history_.begin());
    // Minus one means not browsing, so the next step back starts at the newest entry.
    historyPos_ = -1;
    if (execute) execute(line);
}

void LogConsole::ForEachLine(const std::function<void(const Line&)>& fn) const {
    // The lock is held while fn runs, so fn must not call LineCount, Clear or Submit, which take
    // it again.
    std::lock_guard lock(mutex_);
    for (auto& l : lines_) fn(l);
}

size_t LogConsole::LineCount() const {
    std::lock_guard lock(mutex_);
    return lines_.size();
}

void LogConsole::Clear() {
    std::lock_guard lock(mutex_);
    lines_.clear();
}

std::string LogConsole::BrowseHistory(int direction) {
    if (history_.empty()) return "";
    int n = static_cast<int>(history_.size());
    // With three entries browsing starts at 3: older gives 2, the newest, and stops at 0, while
    // newer from 2 returns to 3 and an empty line.
    if (historyPos_ < 0) historyPos_ = n;
    historyPos_ += direction < 0 ? -1 : 1;
    if (historyPos_ < 0) historyPos_ = 0;
    if (historyPos_ >= n) {
        historyPos_ = n;
        return "";
    }
    return history_[static_cast<size_t>(historyPos_)];
}

}  // namespace engine
