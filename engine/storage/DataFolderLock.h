#pragma once

#include <filesystem>
#include <string>

namespace engine {

// An advisory lock on a file in the data folder, held for the life of the process. Two
// processes writing one folder would each overwrite the other's saves; the kernel drops the
// lock when its holder dies, so a killed run never leaves the folder locked.
class DataFolderLock {
public:
    static constexpr const char* FILE_NAME = ".lock";

    DataFolderLock() = default;
    // `owner` names the program in the error a second process gets.
    explicit DataFolderLock(std::string owner) : owner_(std::move(owner)) {}
    ~DataFolderLock();
    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;

    // False with `error` set when another process holds the folder or the lock file cannot
    // be opened. A folder nobody can write is not locked: true, with `warning` set.
    bool Acquire(const std::filesystem::path& dataDir, std::string& error, std::string& warning);

private:
    std::string owner_;
    int fd_ = -1;
};

}  // namespace engine
