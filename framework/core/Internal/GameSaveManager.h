#pragma once

#include <cstdint>
#include <deque>
#include <future>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/storage/FileWriteWorker.h"
#include "framework/core/SingleInstance.h"

namespace Internal {

// The save queue: files wait here, newest contents only, and are written one at a time on
// the file-write worker while the main thread polls once per frame.
class GameSaveManager : public SingleInstance<GameSaveManager> {
public:
    static constexpr int MAX_SAVE_QUEUE_SIZE = 50;
    // How long going to the background may wait for the queue to reach the disk.
    static constexpr double PAUSE_FLUSH_SECONDS = 2.0;

    struct SaveQueueElement {
        std::string name;
        std::vector<uint8_t> data;
    };

    ~GameSaveManager() override;

    void OnFirstRun() override;
    void OnDestroyed() override;

    // Queues the complete contents of a file. Callers never wait.
    void Save(const std::string& name, std::vector<uint8_t> data);
    // The same, copying the bytes into the queued file's buffer when the file is already
    // queued (no allocation then).
    void SaveCopy(const std::string& name, std::span<const uint8_t> data);
    // Loading-queue step: starts the writing routine.
    void Init();
    // Writes the write in flight and every queued file, in order, waiting at most
    // `maxSeconds`. True when everything is on disk; what is left stays queued.
    bool FlushBlocking(double maxSeconds);

    const std::deque<SaveQueueElement>& GetQueue() const { return saveQueue; }
    // The file being written now; empty when none.
    const std::string& GetWritingName() const { return writingName_; }
    bool IsIdle() const { return saveQueue.empty() && !writing_.valid(); }
    bool IsRunning() const { return routine_ != 0 && IsRoutineRunning(routine_); }

private:
    engine::Routine WriteRoutine();
    // The queued element for `name`, a new one at the back, or null (logged) when the name
    // is invalid or the queue is full.
    SaveQueueElement* QueueSlot(const std::string& name);
    void StartNextWrite();
    // Ends a finished write (logging its failures); true when none is in flight any more.
    bool FinishWrite();
    void StopListening();

    std::deque<SaveQueueElement> saveQueue;
    std::unique_ptr<engine::FileWriteWorker> worker_;
    std::shared_future<engine::FileWriteResult> writing_;
    std::string writingName_;
    engine::RoutineHandle routine_ = 0;
    int pauseListener_ = 0;
};

}  // namespace Internal
