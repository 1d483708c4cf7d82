/*
 * Runs boot steps one at a time in dependency order, and deferred actions one at a time during
 * play. Four parallel lists describe the boot steps, so an insertion or removal must touch all
 * four at the same index. A run makes one pass, waits two frames and repeats until the queue is
 * empty, which sets loadingDone. The deferred queue has its own endless routine, started on first
 * run.
 */
#include "framework/core/ResourceManager.h"

#include "engine/log/Log.h"
#include "framework/core/EventManager.h"

using engine::Routine;

void ResourceManager::OnCreated() {
    loadingQueue.clear();
    loadingNames.clear();
    loadingDependencies.clear();
    loadingIds_.clear();
    runtimeQueue.clear();
    loadingDone = false;
}

void ResourceManager::OnFirstRun() {
    EventManager::instance->AddListener<Events::Core::End>(this, [this] {
        // Deferred actions of the finished level are dropped.
        runtimeQueue = {};
    });
    StartRoutine(RuntimeQueueRoutine());
}

void ResourceManager::AddToLoadingQueue(Action action, const std::string& name, bool highPriority) {
    AddToLoadingQueue(std::move(action), name, {}, highPriority);
}

// A dependency is a step name and holds the step back while that name is queued; a name not in the
// queue counts as met. High-priority steps go to the front, so of two added in turn the later
// stands first.
void ResourceManager::AddToLoadingQueue(Action action, const std::string& name,
                                        std::vector<std::string> dependencies, bool highPriority) {
    uint64_t id = nextStepId_++;
    if (highPriority) {
        loadingQueue.insert(loadingQueue.begin(), std::move(action));
        loadingNames.insert(loadingNames.begin(), name);
        loadingDependencies.insert(loadingDependencies.begin(), std::move(dependencies));
        loadingIds_.insert(loadingIds_.begin(), id);
    } else {
        loadingQueue.push_back(std::move(action));
        loadingNames.push_back(name);
        loadingDependencies.push_back(std::move(dependencies));
        loadingIds_.push_back(id);
    }
}

void ResourceManager::ProcessLoadingQueue() {
    // Cleared at once, so that a caller polling IsLoadingDone does not see the result of an
    // earlier run.
    loadingDone = false;
    StartLoadingRun();
}

void ResourceManager::StartLoadingRun() {
    if (loadingRoutine_) StopRoutine(loadingRoutine_);
    loadingRoutine_ = StartRoutine(LoadingRun());
}

float ResourceManager::GetLoadingProgress() const {
    if (loadingDone) return 1.0f;
    // A zero count would divide by zero; 3 of 4 steps finished gives 0.75.
    if (loadingStepCount == 0) return 0.0f;
    return static_cast<float>(loadingStepsFinished) / static_cast<float>(loadingStepCount);
}

void ResourceManager::AddToRuntimeQueue(Action action) {
    runtimeQueue.push_back(std::move(action));
}

// Searches by id because the index may have moved: a step at 0 that queues a high-priority step
// now sits at 1.
void ResourceManager::RemoveStep(uint64_t id) {
    for (size_t i = 0; i < loadingIds_.size(); ++i)
        if (loadingIds_[i] == id) {
            auto at = static_cast<long>(i);
            loadingQueue.erase(loadingQueue.begin() + at);
            loadingNames.erase(loadingNames.begin() + at);
            loadingDependencies.erase(loadingDependencies.begin() + at);
            loadingIds_.erase(loadingIds_.begin() + at);
            return;
        }
}

bool ResourceManager::LoadingPass() {
    if (loadingQueue.empty()) {
        if (!loadingDone && engine::Trace::Enabled()) engine::Trace::Line("loading done");
        loadingDone = true;
        return false;
    }
    for (size_t i = 0; i < loadingQueue.size(); ++i) {
        bool ready = true;
        for (auto& dep : loadingDependencies[i]) {
            for (auto& name : loadingNames)
                if (name == dep) {
                    ready = false;
                    break;
                }
            if (!ready) break;
        }
        if (!ready) continue;
        uint64_t id = loadingIds_[i];
        // Move the action out: running it may change the lists.
        Action action = std::move(loadingQueue[i]);
        if (engine::Trace::Enabled()) engine::Trace::Line("step " + loadingNames[i]);
        // A step that throws is still removed and counted, so steps that depend on it go ahead.
        try {
            if (action) action();
        } catch (const std::exception& e) {
            engine::Log::Exception(std::string(e.what()) + " (loading step)");
        } catch (...) {
            engine::Log::Exception("unknown exception (loading step)");
        }
        RemoveStep(id);
        ++loadingStepsFinished;
        return true;
    }
    // No queued step is ready; loadingDone stays false and another pass follows after the frame
    // wait.
    engine::Log::Error("Loop dependecies detected!");
    return true;
}

Routine ResourceManager::LoadingRun() {
    loadingStepCount = static_cast<int>(loadingQueue.size());
    loadingStepsFinished = 0;
    // With 3 steps, passes fall at frames 0, 2 and 4, and the pass at frame 6 finds the queue
    // empty.
    while (LoadingPass()) {
        for (int i = 0; i < LOADING_QUEUE_UPDATE_INTERVAL_FRAMES; ++i)
            co_await engine::EndOfFrame();
    }
}

Routine ResourceManager::RuntimeQueueRoutine() {
    while (true) {
        for (int i = 0; i < RUNTIME_QUEUE_UPDATE_INTERVAL_FRAMES; ++i)
            co_await engine::EndOfFrame();
        if (runtimeQueue.empty()) continue;
        // Taken out and erased before it runs, since the action may add to this vector.
        Action action = std::move(runtimeQueue.front());
        runtimeQueue.erase(runtimeQueue.begin());
        try {
            if (action) action();
        } catch (...) {
            // Deferred actions fail silently by design.
        }
    }
}
