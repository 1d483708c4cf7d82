#pragma once

#include <cstdint>
#include <deque>
#include <future>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <string_view>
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
    // The limit in force; tests on a slow, busy disk raise it so they never race the disk.
    double pauseFlushSeconds = PAUSE_FLUSH_SECONDS;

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
    void SaveCopy(std::string_view name, std::span<const uint8_t> data);
    // Loading-queue step: starts the writing routine.
    void Init();
    // Writes the write in flight and every queued file, in order, waiting at most
    // `maxSeconds`. True when everything is on disk; what is left stays queued.
    bool FlushBlocking(double maxSeconds);

    // The file in place was found damaged at load: its next write does not keep it as backup.
    void MarkDamaged(const std::string& name) { damaged_.insert(name); }
    // Files whose newest contents could not be written this run (failed, refused, dropped
    // or still queued), in name order; empty when every save reached the disk.
    std::vector<std::string> NotSaved() const;
    // Records that `name` (a save or another file of the player's) was not written; the
    // first time in a run the player is told on screen.
    void NoteNotSaved(const std::string& name);
    // Told once, on the main thread, when the first save of the run fails.
    static constexpr const char* SAVE_FAILED_MESSAGE =
        "Your progress could not be saved. Check the free space and the permissions of the "
        "game's data folder.";

    const std::deque<SaveQueueElement>& GetQueue() const { return saveQueue; }
    // The file being written now; empty when none.
    const std::string& GetWritingName() const { return writingName_; }
    bool IsIdle() const { return saveQueue.empty() && !writing_.valid() && committing_.empty(); }
    bool IsRunning() const { return routine_ != 0 && IsRoutineRunning(routine_); }

private:
    engine::Routine WriteRoutine();
    // The queued element for `name`, a new one at the back, or null (logged) when the name
    // is invalid or the queue is full.
    SaveQueueElement* QueueSlot(std::string_view name);
    // Kept apart from the lookup above, which runs on every save: a new element at the back.
    SaveQueueElement* NewQueueSlot(std::string_view name);
    void StartNextWrite();
    // Ends a finished write (logging its failures); true when none is in flight any more.
    bool FinishWrite();
    // Logs a finished write's failures and notes what was not saved.
    void Finished(const std::string& name, const engine::FileWriteResult& r);
    // Ends the finished ones of `committing_`; true when none is left.
    bool FinishCommits();
    // Where nothing may wait (FileWriteWorker::CanWait): writes the whole queue now.
    bool FlushWithoutWaiting();
    void StopListening();
    void TellOnce();

    std::deque<SaveQueueElement> saveQueue;
    std::unique_ptr<engine::FileWriteWorker> worker_;
    std::shared_future<engine::FileWriteResult> writing_;
    std::string writingName_;
    // Writes whose files are in place and whose platform commit is still running (only
    // where nothing may wait), by name.
    std::vector<std::pair<std::string, std::shared_future<engine::FileWriteResult>>> committing_;
    engine::RoutineHandle routine_ = 0;
    int pauseListener_ = 0;
    std::set<std::string> damaged_;
    std::set<std::string> failed_;
    bool tell_ = false;  // a failure waits to be shown
    bool told_ = false;
    bool menusReady_ = false;  // the game scene's menus are built (Init was raised)
};

}  // namespace Internal
