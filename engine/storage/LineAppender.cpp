/*
 * Appends lines through a descriptor that stays open between calls. Append drops a descriptor that
 * no longer fits the requested name, opens the file if none is held, then writes; path_ is set
 * only after a successful open.
 */
#include "engine/storage/LineAppender.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace engine {

// Compares device and inode, because a descriptor still accepts writes after its file is renamed
// or deleted, and those lines would not appear under path_.
bool LineAppender::StillThere() const {
    struct stat opened {};
    struct stat named {};
    return fstat(fd_, &opened) == 0 && ::stat(path_.c_str(), &named) == 0 &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

bool LineAppender::Append(const std::filesystem::path& file, std::string line) {
    if (fd_ >= 0 && (file != path_ || !StillThere())) Close();
    if (fd_ < 0) {
        std::error_code ec;
        if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
        fd_ = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
        if (fd_ < 0) return false;
        path_ = file;
    }
    // One write per line: appends from other processes never land inside it.
    line += '\n';
    const char* p = line.data();
    size_t left = line.size();
    while (left > 0) {
        ssize_t n = ::write(fd_, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

void LineAppender::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    path_.clear();
}

}  // namespace engine
