/*
 * Collects save contents by file name and feeds them one at a time to a background file writer.
 * Save and SaveCopy fill the queue; a routine polls once a frame, ends the write in flight through
 * Finished, then starts the front element. Outcomes gather in two name sets: failed_ feeds
 * NotSaved, and damaged_ decides whether the next write keeps the old contents as backup. Going to
 * the background drains the same queue through FlushBlocking. The queue and sets have no lock
 * here, so calls belong on one thread.
 */
#include "framework/core/Internal/GameSaveManager.h"

#include "engine/storage/DataPaths.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "engine/log/Log.h"
#include "engine/services/Platform.h"
#include "framework/core/EventManager.h"
#include "framework/core/Internal/GameSave.h"
#include "framework/core/ResourceManager.h"
#include "framework/core/UI/UiManagerBase.h"

namespace Internal {

using engine::Log;

namespace {
std::string Quoted(std::string_view name) {
    std::string q;
    q.reserve(name.size() + 2);
    q.append(1, '"').append(name).append(1, '"');
    return q;
}
// Equal names, compared eight bytes at a time: a call to the library's compare costs more
// than copying a whole save, and this runs on every save.
bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    size_t i = 0;
    // Whole eight-byte blocks first, single bytes after: an 11-byte name takes one block and three
    // bytes. memcpy is used because the text may not be aligned for a 64-bit read.
    for (; i + 8 <= a.size(); i += 8) {
        uint64_t x, y;
        std::memcpy(&x, a.data() + i, 8);
        std::memcpy(&y, b.data() + i, 8);
        if (x != y) return false;
    }
    for (; i < a.size(); ++i)
        if (a[i] != b[i]) return false;
    return true;
}
}  // namespace

GameSaveManager::~GameSaveManager() {
    StopListening();
}

void GameSaveManager::OnFirstRun() {
    // The callbacks below can outlive this component, so they hold a Ref and test it before use.
    engine::Ref<GameSaveManager> self(this);
    // Going to the background may be the last chance the process gets to write.
    pauseListener_ = engine::Platform::Get().AddPauseListener([self](bool paused) {
        if (paused && self) self->FlushBlocking(self->pauseFlushSeconds);
    });
    auto init = [self] {
        if (self) self->Init();
    };
    if (EventManager::instance)
        EventManager::instance->AddListener<Events::Core::Init>(this,
                                                                [this] { menusReady_ = true; });
    if (ResourceManager::instance) {
        ResourceManager::instance->AddToLoadingQueue(init, "Internal.GameSaveManager");
    } else {
        Log::Error("There is no loading queue; the save queue starts at once");
        init();
    }
}

void GameSaveManager::OnDestroyed() {
    StopListening();
}

void GameSaveManager::StopListening() {
    // Zero means no listener is registered. OnDestroyed and the destructor both come here, and the
    // reset makes the second call harmless.
    if (pauseListener_ == 0) return;
    engine::Platform::Get().RemovePauseListener(pauseListener_);
    pauseListener_ = 0;
}

// The pointer is for immediate use: starting a write pops the front element and would leave a
// pointer to it dangling.
GameSaveManager::SaveQueueElement* GameSaveManager::QueueSlot(std::string_view name) {
    // A queued name was checked when it was queued.
    for (auto& element : saveQueue)
        if (SameName(element.name, name))
            return &element;  // keeps its place: only the newest count
    return NewQueueSlot(name);
}

GameSaveManager::SaveQueueElement* GameSaveManager::NewQueueSlot(std::string_view name) {
    if (!GameSave::IsValidName(name)) {
        Log::Error("Invalid save file name " + Quoted(name));
        return nullptr;
    }
    // Only new names meet this limit. With 50 files queued, a name already among them still gets
    // its newer contents.
    if (saveQueue.size() >= static_cast<size_t>(MAX_SAVE_QUEUE_SIZE)) {
        Log::Error("The save queue is full; " + Quoted(name) + " was not saved");
        NoteNotSaved(std::string(name));
        return nullptr;
    }
    saveQueue.push_back({std::string(name), {}});
    return &saveQueue.back();
}

void GameSaveManager::Save(const std::string& name, std::vector<uint8_t> data) {
    if (auto* slot = QueueSlot(name)) slot->data = std::move(data);
}

void GameSaveManager::SaveCopy(std::string_view name, std::span<const uint8_t> data) {
    // assign reuses the capacity the queued buffer already has, so saving a file of the same size
    // again does not allocate.
    if (auto* slot = QueueSlot(name)) slot->data.assign(data.begin(), data.end());
}

void GameSaveManager::Init() {
    // A second routine would poll the same writing_, so a repeated call does nothing.
    if (IsRunning()) return;
    // A process killed in the middle of a write leaves its temporary file behind.
    engine::RemoveStaleTemporaryFiles(engine::DataPaths::Persistent() / "Saves");
    routine_ = StartRoutine(WriteRoutine());
}

engine::Routine GameSaveManager::WriteRoutine() {
    while (true) {
        if (FinishWrite() && !saveQueue.empty()) StartNextWrite();
        // Runs every frame because a failure noted before the menus were ready has to be retried
        // until it can be shown.
        TellOnce();
        co_await engine::NextFrame();
    }
}

void GameSaveManager::StartNextWrite() {
    // The element leaves the queue before its write starts. A save of the same name made meanwhile
    // gets a new element at the back and is written later, instead of changing bytes already
    // handed over.
    SaveQueueElement element = std::move(saveQueue.front());
    saveQueue.pop_front();
    try {
        if (!worker_) worker_ = std::make_unique<engine::FileWriteWorker>();
        writing_ = GameSave::SaveAsync(*worker_, element.name, std::move(element.data),
                                       damaged_.count(element.name) > 0);
        writingName_ = element.name;
    } catch (const std::exception& e) {
        Log::Exception("Could not start writing " + Quoted(element.name) + ": " + e.what());
        // The element is no longer queued at this point, so failed_ is what keeps the name visible
        // to NotSaved.
        NoteNotSaved(element.name);
    }
}

bool GameSaveManager::FinishWrite() {
    FinishCommits();
    if (!writing_.valid()) return true;
    if (!engine::IsDone(writing_)) return false;
    // Finished takes the name by reference, so writingName_ may be cleared only after it returns.
    Finished(writingName_, writing_.get());
    writing_ = {};
    writingName_.clear();
    return true;
}

void GameSaveManager::Finished(const std::string& name, const engine::FileWriteResult& r) {
    if (!r.backupOk) Log::Error("Could not back up " + Quoted(name) + ": " + r.backupError);
    if (r.previousDropped)
        Log::Error("The damaged contents of " + Quoted(name) +
                   " were replaced without being kept as its backup");
    if (r.ok) {
        // Only a successful write lifts the damaged mark; after a failure the next attempt still
        // withholds the old contents from the backup.
        damaged_.erase(name);
        failed_.erase(name);
    } else {
        Log::Error("Could not write save " + Quoted(name) + ": " + r.error);
        NoteNotSaved(name);
    }
}

bool GameSaveManager::FinishCommits() {
    // In the order they were written, so a later write of a name has the last word.
    while (!committing_.empty() && engine::IsDone(committing_.front().second)) {
        Finished(committing_.front().first, committing_.front().second.get());
        committing_.erase(committing_.begin());
    }
    return committing_.empty();
}

// Moves an unfinished write to committing_ to free writing_ for the next file. With W in flight, A
// and B queued and none finishing at once, three passes leave W, A, B in committing_ and the
// result is false.
bool GameSaveManager::FlushWithoutWaiting() {
    while (true) {
        if (writing_.valid() && !engine::IsDone(writing_)) {
            committing_.emplace_back(std::move(writingName_), std::move(writing_));
            writing_ = {};
            // A moved-from string has no guaranteed value, and NotSaved reads a non-empty
            // writingName_ as a file in flight.
            writingName_.clear();
        }
        FinishWrite();
        if (saveQueue.empty()) break;
        StartNextWrite();
    }
    return FinishCommits() && !writing_.valid();
}

void GameSaveManager::NoteNotSaved(const std::string& name) {
    failed_.insert(name);
    // Once the player has been told, later failures are only recorded.
    if (!told_) tell_ = true;
    TellOnce();
}

void GameSaveManager::TellOnce() {
    // Failures at boot come before the menus exist; the player is told once they do.
    auto* ui = UiManagerBase::main.Get();
    if (!tell_ || !ui || !menusReady_) return;
    tell_ = false;
    told_ = true;
    ui->Invoke("ShowMessage", {std::string(SAVE_FAILED_MESSAGE)});
}

std::vector<std::string> GameSaveManager::NotSaved() const {
    // The set merges a name found in several places, such as one that failed and was queued again,
    // and gives the sorted order.
    std::set<std::string> names = failed_;
    for (auto& element : saveQueue) names.insert(element.name);
    for (auto& commit : committing_) names.insert(commit.first);
    if (!writingName_.empty()) names.insert(writingName_);
    return {names.begin(), names.end()};
}

bool GameSaveManager::FlushBlocking(double maxSeconds) {
    // The files reach the file system now; their commits end in the platform's own time.
    if (!engine::FileWriteWorker::CanWait()) return FlushWithoutWaiting();
    using Clock = std::chrono::steady_clock;
    // Clamped so the deadline cannot overflow the clock.
    const double seconds = maxSeconds > 0 ? std::min(maxSeconds, 86400.0) : 0.0;
    // One deadline covers all files together, not each one. A limit of zero or less waits for
    // nothing but still collects writes that are already done.
    const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                             std::chrono::duration<double>(seconds));
    while (true) {
        if (writing_.valid() && writing_.wait_until(deadline) != std::future_status::ready) {
            // The extra one is the file in flight, which has left the queue: three queued files
            // are reported as four.
            Log::Warning("Saving did not finish in time; " + std::to_string(saveQueue.size() + 1) +
                         " files still to write");
            // writing_ stays valid, so the routine or another flush can still collect this write.
            return false;
        }
        FinishWrite();
        if (saveQueue.empty()) return true;
        // If the write cannot start, writing_ stays invalid and the next pass goes on to the
        // following file.
        StartNextWrite();
    }
}

}  // namespace Internal
