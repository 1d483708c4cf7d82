/*
 * Keeps a second process out of a data folder by holding a kernel lock on a file inside it. The
 * lock belongs to the open descriptor, so Acquire stores it in the object and the destructor gives
 * the lock up by closing it. The object must therefore live as long as the folder is in use.
 */
#include "engine/storage/DataFolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace engine {

DataFolderLock::~DataFolderLock() {
    if (fd_ >= 0) close(fd_);
}

bool DataFolderLock::Acquire(const std::filesystem::path& dataDir, std::string& error,
                             std::string& warning) {
    const auto path = dataDir / FILE_NAME;
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);  // a read-only folder
    // errno here comes from the second, read-only open. `fd_` stays -1 in this case, so the
    // destructor has nothing to close.
    if (fd < 0 && (errno == EACCES || errno == EROFS)) {
        // Nothing can be written there by anyone; the failed saves are reported at the end.
        warning = "the data folder " + dataDir.string() + " is read-only; nothing will be saved";
        return true;
    }
    if (fd < 0) {
        error = "the lock file " + path.string() + " cannot be opened: " + std::strerror(errno);
        return false;
    }
    // LOCK_NB makes a held lock fail at once with EWOULDBLOCK instead of waiting for its holder.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved first because close may change errno.
        int e = errno;
        close(fd);
        error = e == EWOULDBLOCK ? "another " + (owner_.empty() ? std::string() : owner_ + " ") +
                                       "process is using the data folder " + dataDir.string()
                                 : "the data folder " + dataDir.string() +
                                       " cannot be locked: " + std::strerror(e);
        return false;
    }
    fd_ = fd;
    return true;
}

}  // namespace engine
