/*
 * Replaces files while keeping the previous good contents as a backup, with checksums that tell
 * good contents from damaged ones. Submit queues a job for one background thread, or runs it at
 * once on the caller's thread when a commit hook is set; both ways end in Run and report through a
 * future. The queue and the stop flag are guarded by the mutex, which is released while a job
 * runs.
 */
#include "engine/storage/FileWriteWorker.h"

#include <system_error>

#include "engine/storage/DataPaths.h"
#include "engine/storage/FileSums.h"

namespace engine {

namespace fs = std::filesystem;

bool ReadExistingFile(const fs::path& path, std::string& out, bool& exists, std::string* error) {
    out.clear();
    std::error_code ec;
    fs::file_status st = fs::status(path, ec);
    exists = st.type() != fs::file_type::not_found;
    // Answered before `ec` is looked at, since a missing file is a normal result and not an error.
    if (!exists) return true;
    if (ec) {
        if (error) *error = ec.message();
        return false;
    }
    // Checked first: a folder opens as a stream on this platform and would read as empty.
    if (st.type() != fs::file_type::regular) {
        if (error) *error = "not a regular file";
        return false;
    }
    return ReadFile(path, out, error);
}

FileWriteResult FileWriteWorker::Run(const Job& job) {
    FileWriteResult r;
    std::string previous;
    bool hadPrevious = false;
    if (!job.backupPath.empty() || !job.sumsPath.empty()) {
        if (!ReadExistingFile(job.path, previous, hadPrevious, &r.backupError)) {
            // What cannot be read may still be the player's only copy: it is never replaced.
            r.backupOk = false;
            r.error = "the file in place cannot be read (" + r.backupError + "); it is kept";
            return r;
        }
    }
    const auto sums = job.sumsPath.empty() ? std::nullopt : FileSums::Read(job.sumsPath);
    // Only non-empty contents that were not reported damaged and that match the list may become
    // the backup.
    const bool keepPrevious = hadPrevious && !previous.empty() && !job.previousDamaged &&
                              FileSums::Matches(sums, previous);
    r.previousDropped = hadPrevious && !previous.empty() && !keepPrevious;
    std::error_code ec;
    // An error is not checked here: without the folder, the writes below fail and report why.
    if (job.path.has_parent_path()) fs::create_directories(job.path.parent_path(), ec);
    if (!job.sumsPath.empty()) {
        // Lists each content that a kill could leave in place. With A in the file, B in the backup
        // and C being written, the list is C, A, B: before the write the pair on disk is A and B,
        // after it C and B, and at the end C and A.
        std::vector<uint64_t> list{FileSums::Of(job.bytes.data(), job.bytes.size())};
        if (keepPrevious) list.push_back(FileSums::Of(previous));
        // The backup in place stays trusted until the previous contents replace it.
        std::string backup;
        bool hadBackup = false;
        if (!job.backupPath.empty() &&
            ReadExistingFile(job.backupPath, backup, hadBackup, nullptr) && hadBackup &&
            !backup.empty() && FileSums::Matches(sums, backup))
            list.push_back(FileSums::Of(backup));
        std::string why;
        if (!FileSums::Write(job.sumsPath, list, &why)) {
            r.error = "its checksum list cannot be written (" + why + ")";
            return r;
        }
    }
    // The previous version is only copied once the new one is in place, so a failed write
    // leaves the file and its backup exactly as they were.
    if (!WriteFileAtomic(job.path, job.bytes.data(), job.bytes.size(), &r.error)) return r;
    r.ok = true;
    if (keepPrevious && !job.backupPath.empty()) {
        std::string why;
        if (!WriteFileAtomic(job.backupPath, previous, &why)) {
            r.backupOk = false;
            r.backupError = why;
        }
    }
    return r;
}

FileWriteWorker::~FileWriteWorker() {
    {
        // Set under the mutex so the worker cannot miss it between testing its condition and going
        // to sleep.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    // No thread exists if nothing was ever queued.
    if (thread_.joinable()) thread_.join();
}

namespace {
// An exception leaving the worker thread would end the program, so it becomes a failed result
// instead.
FileWriteResult RunCaught(const FileWriteWorker::Job& job) {
    try {
        return FileWriteWorker::Run(job);
    } catch (const std::exception& e) {
        FileWriteResult r;
        r.error = e.what();
        return r;
    }
}
}  // namespace

std::shared_future<FileWriteResult> FileWriteWorker::Submit(Job job) {
    std::shared_future<FileWriteResult> future;
    if (commit) {
        // Shared because std::function needs a copyable callable, and a promise can only be moved.
        auto promise = std::make_shared<std::promise<FileWriteResult>>();
        future = promise->get_future().share();
        FileWriteResult r = RunCaught(job);
        // A failed job has nothing to keep, so its future is ready at once and the hook is not
        // called.
        if (!r.ok) {
            promise->set_value(std::move(r));
            return future;
        }
        commit([promise, r](const std::string& error) mutable {
            if (!error.empty()) {
                r.ok = false;
                r.error = "it was written but not kept (" + error + ")";
            }
            promise->set_value(std::move(r));
        });
        return future;
    }
    {
        std::lock_guard lock(mutex_);
        // Started before the job is queued, so if no thread can be made the exception leaves the
        // queue unchanged. The new thread waits for the mutex held here.
        if (!thread_.joinable()) thread_ = std::thread([this] { Loop(); });
        jobs_.push_back({std::move(job), {}});
        // Taken before the mutex is released, since the worker may remove the entry right
        // afterwards.
        future = jobs_.back().done.get_future().share();
    }
    wake_.notify_one();
    return future;
}

void FileWriteWorker::Loop() {
    std::unique_lock lock(mutex_);
    while (true) {
        // Stopping alone does not end the loop: jobs still queued are run first, so their futures
        // become ready.
        wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
        if (jobs_.empty()) return;  // stopping, and every job is done
        Pending p = std::move(jobs_.front());
        jobs_.pop_front();
        // Released during the disk work so that Submit does not wait for it.
        lock.unlock();
        p.done.set_value(RunCaught(p.job));
        lock.lock();
    }
}

}  // namespace engine
