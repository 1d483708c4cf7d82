/*
 * Loads scene files at once or through a worker thread, and swaps the new scene in on the thread
 * that polls. LoadAsync starts the parse and queues the load; the parse and the load share one
 * mutex-guarded block through which the result is handed over. Poll later takes loads that are
 * parsed and allowed to activate, joins their worker, replaces the active scene and builds its
 * objects. The queue and the threads sit in a service of the current World.
 */
#include "engine/content/SceneLoader.h"

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/content/ContentFiles.h"
#include "engine/content/Instantiate.h"
#include "engine/core/ContentError.h"
#include "engine/core/Threads.h"
#include "engine/core/World.h"
#include "engine/storage/DataPaths.h"

namespace engine {

namespace fs = std::filesystem;
using content_files::ContentFileFound;
using content_files::ParseFile;
using content_files::RelativeLabel;

namespace {
// The scene loading of the current World: the loads not activated yet, the threads parsing their
// files, and whether loads finish in a fixed number of frames. The threads are joined when their
// load is picked up, or at the latest when the World ends, so no parse outlives it.
struct SceneLoaderState {
    std::vector<std::shared_ptr<SceneLoad>> pending;
    // The address only identifies the load and is not read through; the queued load keeps the
    // block alive, so the address cannot be reused meanwhile.
    std::vector<std::pair<const void*, std::thread>> workers;  // by the load's shared state
    bool deterministic = false;
    ~SceneLoaderState() {
        for (auto& w : workers) w.second.join();
    }
    void Join(const void* load) {
        for (auto it = workers.begin(); it != workers.end(); ++it)
            if (it->first == load) {
                // Joined before erasing, because destroying a std::thread that is still joinable
                // ends the process.
                it->second.join();
                workers.erase(it);
                return;
            }
    }
};
SceneLoaderState& LoaderState() {
    return WorldServices().Get<SceneLoaderState>();
}
}  // namespace

struct SceneLoad::Shared {
    std::mutex mutex;
    std::condition_variable cv;
    bool parsed = false;
    Json json;
    std::string error;
    std::string file;
};

namespace {
std::vector<std::shared_ptr<SceneLoad>>& PendingLoads() {
    return LoaderState().pending;
}
fs::path ScenePath(const std::string& name) {
    return DataPaths::Content() / "Scenes" / (name + ".json");
}
}  // namespace

void SceneLoader::SetDeterministic(bool on) {
    LoaderState().deterministic = on;
}

float SceneLoad::Progress() const {
    if (done_) return 1.0f;
    std::unique_lock lock(shared_->mutex);
    // On the virtual clock a load must not finish sooner or later with the machine's speed.
    if (LoaderState().deterministic) shared_->cv.wait(lock, [this] { return shared_->parsed; });
    return shared_->parsed ? 0.9f : 0.0f;
}

std::shared_ptr<SceneLoad> SceneLoader::LoadAsync(const std::string& name) {
    auto load = std::make_shared<SceneLoad>();
    load->name_ = name;
    load->shared_ = std::make_shared<SceneLoad::Shared>();
    fs::path path = ScenePath(name);
    load->shared_->file = RelativeLabel(path);
    // The lambda holds its own reference to the shared block, so the parse can finish even if the
    // caller drops the load. A ContentError must not leave a thread's function, so it is kept as
    // text for Poll to report.
    auto parse = [shared = load->shared_, path] {
        Json j;
        std::string error;
        try {
            if (!ContentFileFound(path))
                throw ContentError(shared->file, "", "", "scene not found");
            j = ParseFile(path, shared->file);
        } catch (const ContentError& e) {
            error = e.Line();
        }
        // The result and the flag change under one lock, so whoever sees parsed as true also sees
        // the finished json and error.
        std::lock_guard lock(shared->mutex);
        shared->json = std::move(j);
        shared->error = std::move(error);
        shared->parsed = true;
        shared->cv.notify_all();
    };
    if constexpr (HAS_THREADS)
        LoaderState().workers.emplace_back(load->shared_.get(), std::thread(std::move(parse)));
    else
        parse();
    PendingLoads().push_back(load);
    return load;
}

void SceneLoader::Load(const std::string& name) {
    fs::path path = ScenePath(name);
    std::string label = RelativeLabel(path);
    if (!ContentFileFound(path)) throw ContentError(label, "", "", "scene not found");
    // Parsed before the active scene is replaced, so a missing or malformed file leaves the old
    // scene in place.
    Json j = ParseFile(path, label);
    Scene* scene = World::Get().ReplaceActiveScene(name);
    BuildScene(j, label, scene);
}

void SceneLoader::Poll() {
    auto& pending = PendingLoads();
    for (size_t i = 0; i < pending.size();) {
        // A copy of the pointer, since the load is still used after its queue entry is erased.
        auto load = pending[i];
        bool ready;
        {
            std::unique_lock lock(load->shared_->mutex);
            // Only a load that may activate is waited for; a held one does not block the frame.
            if (LoaderState().deterministic && load->allowActivation_)
                load->shared_->cv.wait(lock, [&] { return load->shared_->parsed; });
            ready = load->shared_->parsed;
        }
        if (!ready || !load->allowActivation_) {
            ++i;
            continue;
        }
        // Erasing moves the next load into slot i, so i stays: with loads A and B, B is at 0 once
        // A is gone.
        pending.erase(pending.begin() + static_cast<long>(i));
        LoaderState().Join(load->shared_.get());
        if (!load->shared_->error.empty()) {
            load->error_ = load->shared_->error;
            ReportFatalContentError(load->error_);
        } else {
            Scene* scene = World::Get().ReplaceActiveScene(load->name_);
            try {
                BuildScene(load->shared_->json, load->shared_->file, scene);
            } catch (const ContentError& e) {
                load->error_ = e.Line();
                ReportFatalContentError(load->error_);
            }
        }
        // Set after a failure too, so Progress gives 1 and only Error() tells the outcomes apart.
        load->done_ = true;
    }
}

std::string SceneLoader::ActiveSceneName() {
    return World::Get().ActiveScene()->Name();
}

}  // namespace engine
