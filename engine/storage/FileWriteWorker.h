#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace engine {

struct FileWriteResult {
    bool ok = false;  // the new contents are in place
    std::string error;
    bool backupOk = true;  // the previous contents were kept, or there was nothing to keep
    std::string backupError;
    bool previousDropped = false;  // the previous contents were damaged and not kept
};

// One background thread that writes files atomically, one job after the other. The main
// thread submits and polls the returned future once per frame; it only waits on the disk
// when it asks to (at quit or pause).
class FileWriteWorker {
public:
    struct Job {
        std::filesystem::path path;
        std::vector<uint8_t> bytes;
        // When set, the previous contents of `path` are written here after the new contents
        // are in place. An empty or missing previous file never replaces a backup.
        std::filesystem::path backupPath;
        // When set, the checksums of the new contents and of the whole ones kept (see
        // FileSums) are written here before the file itself, so whatever a kill leaves in
        // place matches the list.
        std::filesystem::path sumsPath{};
        // The previous contents were found damaged when read: they never become the backup.
        bool previousDamaged = false;
    };

    FileWriteWorker() = default;
    // Finishes the jobs already submitted, then stops the thread.
    ~FileWriteWorker();
    FileWriteWorker(const FileWriteWorker&) = delete;
    FileWriteWorker& operator=(const FileWriteWorker&) = delete;

    // Starts the thread on first use. Throws std::system_error when no thread can be made.
    std::shared_future<FileWriteResult> Submit(Job job);

    // The job itself, on the calling thread.
    static FileWriteResult Run(const Job& job);

    // Set by a platform whose written files are kept only after a step of its own (the
    // browser's storage sync): called after each job's files are in place, it calls `done`
    // with an empty text once they are kept, or with why not. Such a platform has no threads:
    // jobs then run on the calling thread and a job's result is ready only once `done` ran.
    using Commit = std::function<void(std::function<void(const std::string& error)> done)>;
    static inline Commit commit;
    // False where nothing may wait for a result (results come from the platform's own
    // event loop): callers then poll instead of waiting.
    static bool CanWait() { return !commit; }

private:
    struct Pending {
        Job job;
        std::promise<FileWriteResult> done;
    };
    void Loop();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Pending> jobs_;
    bool stopping_ = false;
    std::thread thread_;
};

// True once the write has finished; never blocks.
inline bool IsDone(const std::shared_future<FileWriteResult>& f) {
    return f.valid() && f.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

// Reads an existing regular file. Missing: true with `exists` false.
bool ReadExistingFile(const std::filesystem::path& path, std::string& out, bool& exists,
                      std::string* error);

}  // namespace engine
