#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "framework/core/SingleInstance.h"

// The loading queue of named boot steps with dependencies, and the runtime queue of
// deferred actions.
class ResourceManager : public SingleInstance<ResourceManager> {
public:
    static constexpr int LOADING_QUEUE_BATCH_SIZE = 1;
    static constexpr int LOADING_QUEUE_UPDATE_INTERVAL_FRAMES = 2;
    static constexpr int RUNTIME_QUEUE_UPDATE_INTERVAL_FRAMES = 2;

    using Action = std::function<void()>;

    void OnCreated() override;
    void OnFirstRun() override;

    void AddToLoadingQueue(Action action, const std::string& name, bool highPriority = false);
    void AddToLoadingQueue(Action action, const std::string& name,
                           std::vector<std::string> dependencies, bool highPriority = false);
    void ProcessLoadingQueue();
    // Starts a run of the loading queue (the scene transition does this itself).
    void StartLoadingRun();
    bool IsLoadingDone() const { return loadingDone; }
    float GetLoadingProgress() const;
    void AddToRuntimeQueue(Action action);
    static int GetLoadingUpdateIntervalFrameCount() { return LOADING_QUEUE_UPDATE_INTERVAL_FRAMES; }

    // State, readable by tests and tools.
    std::vector<Action> loadingQueue;
    std::vector<std::string> loadingNames;
    std::vector<std::vector<std::string>> loadingDependencies;
    std::vector<Action> runtimeQueue;
    bool loadingDone = false;
    int loadingStepCount = 0;
    int loadingStepsFinished = 0;

private:
    engine::Routine LoadingRun();
    engine::Routine RuntimeQueueRoutine();
    // One pass: runs the first ready step; false when the queue is empty.
    bool LoadingPass();
    void RemoveStep(uint64_t id);
    engine::RoutineHandle loadingRoutine_ = 0;
    // Identity of each step, parallel to the three lists: a step that queues others must
    // still remove itself, wherever it now sits.
    std::vector<uint64_t> loadingIds_;
    uint64_t nextStepId_ = 1;
};
