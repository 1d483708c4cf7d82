/*
 * Stands in for phone platform calls: each request is kept in memory and, once a data folder is
 * set, appended to a log file. Requests with no desktop counterpart are recorded and answered with
 * false, while opening a URL can start a real program. Pause changes reach registered listeners
 * through NotifyPause. The mutex guards the record and the listener list, and is released before
 * listeners run.
 */
#include "engine/services/Platform.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <thread>

#include "engine/core/Services.h"
#include "engine/log/Log.h"
#include "engine/time/Time.h"

extern char** environ;

namespace engine {

Platform& Platform::Get() {
    return WorldServices().Get<Platform>();
}

void Platform::SetDataDir(const std::filesystem::path& dir) {
    dataDir_ = dir;
}

void Platform::Record(const std::string& call, nlohmann::json fields) {
    // The fields become the line itself; a field named "call" wins over the call's name.
    nlohmann::json line = fields.is_object() ? std::move(fields) : nlohmann::json::object();
    line.emplace("call", call);
    line["t"] = Time::RealTimeSinceStartup();
    // Turned into text before the object is moved into the in-memory record, and outside the lock
    // to keep the locked part short.
    std::string text = line.dump();
    std::lock_guard lock(mutex_);
    recorded_.Add(std::move(line));
    if (!dataDir_.empty()) file_.Append(dataDir_ / "platform.jsonl", std::move(text));
}

bool Platform::OpenUrl(const std::string& url) {
    Record("openUrl", {{"url", url}});
    // With real actions off, the call counts as successful although nothing is opened.
    if (!performReal_) return true;
    // The desktop's own opener, with the URL as one argument: nothing in it reaches a shell.
    bool ok = SpawnDetached({"xdg-open", url});
    if (!ok) Log::Warning("Could not open " + url + ": no desktop URL opener found");
    return ok;
}

bool Platform::StartIntent(const Intent& intent) {
    Record("startIntent", {{"action", intent.action},
                           {"data", intent.data},
                           {"package", intent.package},
                           {"result", "no application can take it"}});
    return false;
}

bool Platform::IsAppInstalled(const std::string& packageName) {
    Record("isAppInstalled", {{"package", packageName}, {"result", false}});
    return false;
}

void Platform::MoveToBackground() {
    Record("moveTaskToBack", {{"minimised", static_cast<bool>(minimize_)}});
    // Without a minimise hook nothing else would signal the change, so listeners are told of the
    // pause directly.
    if (minimize_)
        minimize_();
    else
        NotifyPause(true);
}

int Platform::AddPauseListener(PauseListener l) {
    std::lock_guard lock(mutex_);
    int id = nextListenerId_++;
    pauseListeners_.push_back({id, std::move(l)});
    return id;
}

void Platform::RemovePauseListener(int id) {
    std::lock_guard lock(mutex_);
    std::erase_if(pauseListeners_, [id](auto& p) { return p.first == id; });
}

// Repeats of the current state are dropped, so listeners hear only changes. They run on a copy
// without the lock and may add or remove listeners; one removed during the round is still called
// in that round.
void Platform::NotifyPause(bool paused) {
    if (paused_ == paused) return;
    paused_ = paused;
    std::vector<std::pair<int, PauseListener>> copy;
    {
        std::lock_guard lock(mutex_);
        copy = pauseListeners_;
    }
    for (auto& [id, l] : copy) l(paused);
}

std::vector<nlohmann::json> Platform::RecordedCalls() const {
    std::lock_guard lock(mutex_);
    return recorded_.Copy();
}

// The listener id counter keeps counting, so an id from before the reset can't remove a listener
// added after it.
void Platform::ResetForTests() {
    std::lock_guard lock(mutex_);
    recorded_.Clear();
    pauseListeners_.clear();
    paused_ = false;
    performReal_ = false;
    minimize_ = nullptr;
    dataDir_.clear();
    file_.Close();
}

// True means the program was started, not that it succeeded. The argument pointers refer to the
// strings in `argv`, which outlive the spawn call, and the list must end with a null pointer.
// Standard input comes from /dev/null, so the child can't read the game's terminal.
bool SpawnDetached(const std::vector<std::string>& argv) {
    if (argv.empty()) return false;
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return false;
    // Reap it in the background so no zombie stays behind.
    std::thread([pid] {
        int status = 0;
        waitpid(pid, &status, 0);
    }).detach();
    return true;
}

}  // namespace engine
