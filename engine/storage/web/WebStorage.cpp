#include "engine/storage/web/WebStorage.h"

#include <cstdint>
#include <map>
#include <vector>

#include <emscripten/emscripten.h>

#include "engine/log/Log.h"
#include "engine/storage/FileWriteWorker.h"

extern "C" void engine_web_sync(int id);

namespace engine {

namespace {
struct SyncState {
    int running = 0;  // id of the sync in flight, 0 none
    int nextId = 1;
    std::vector<WebStorage::Done> runningWaiters;
    bool queued = false;  // another sync is wanted after the running one
    std::vector<WebStorage::Done> queuedWaiters;
};
SyncState& S() {
    static SyncState s;
    return s;
}
void StartSync() {
    SyncState& s = S();
    s.running = s.nextId++;
    s.runningWaiters = std::move(s.queuedWaiters);
    s.queuedWaiters.clear();
    s.queued = false;
    engine_web_sync(s.running);
}
}  // namespace

void WebStorage::Install() {
    FileWriteWorker::commit = [](std::function<void(const std::string&)> done) {
        Sync(std::move(done));
    };
}

void WebStorage::Sync(Done done) {
    SyncState& s = S();
    if (s.running) {
        // The running sync may have read the folder before this write: the next one covers it.
        s.queued = true;
        if (done) s.queuedWaiters.push_back(std::move(done));
        return;
    }
    if (done) s.queuedWaiters.push_back(std::move(done));
    StartSync();
}

bool WebStorage::Idle() {
    return S().running == 0 && !S().queued;
}

}  // namespace engine

// The page's answer to engine_web_sync.
extern "C" EMSCRIPTEN_KEEPALIVE void engine_web_synced(int id, const char* error) {
    using namespace engine;
    SyncState& s = S();
    if (id != s.running) return;
    const std::string why = error ? error : "";
    if (!why.empty()) Log::Error("The browser's storage did not keep the game's files: " + why);
    auto waiters = std::move(s.runningWaiters);
    s.runningWaiters.clear();
    s.running = 0;
    if (s.queued) StartSync();
    for (auto& w : waiters) w(why);
}
