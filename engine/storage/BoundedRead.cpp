/*
 * Reads input whose size and timing are not under the program's control, with a fixed ceiling on
 * memory. Both readers ask for at most one byte more than allowed: if that byte arrives, the input
 * is too long, and if the end comes first, it fits. The file reader relies on the descriptor's
 * type and size, while the stream reader relies on a single deadline. Both set `out` only on
 * success.
 */
#include "engine/storage/BoundedRead.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace engine {

namespace {
// `atLeast` is for input that was cut off, whose full size is unknown. A file of 70000 bytes with
// a limit of 65536 gives "is 70000 bytes, over the limit of 64 KiB".
std::string OverLimit(size_t size, bool atLeast, size_t maxBytes) {
    return std::string(atLeast ? "is over " : "is ") + std::to_string(size) +
           " bytes, over the limit of " + ByteSizeText(maxBytes);
}

// Closes the descriptor on every way out of the reader.
struct Fd {
    int fd;
    ~Fd() {
        if (fd >= 0) close(fd);
    }
};
}  // namespace

// A unit is used only when it divides evenly, so no limit is rounded: 1048576 gives "1 MiB", but
// 1536 gives "1536 bytes".
std::string ByteSizeText(size_t bytes) {
    if (bytes >= (1u << 20) && bytes % (1u << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
    if (bytes >= 1024 && bytes % 1024 == 0) return std::to_string(bytes >> 10) + " KiB";
    return std::to_string(bytes) + " bytes";
}

bool ReadRegularFile(const std::filesystem::path& path, size_t maxBytes, std::string& out,
                     std::string& error, bool* missing) {
    if (missing) *missing = false;
    // Non-blocking so that a FIFO without a writer cannot hold the open.
    Fd f{open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
    if (f.fd < 0) {
        int e = errno;
        if (e == ENOENT && missing) *missing = true;
        error = e == EISDIR ? "is a folder, not a file" : std::strerror(e);
        return false;
    }
    struct stat st {};
    // Asked of the open descriptor, not the path, so the checks and the read concern the same file
    // even if the path is replaced meanwhile.
    if (fstat(f.fd, &st) != 0) {
        error = std::strerror(errno);
        return false;
    }
    if (S_ISDIR(st.st_mode)) {
        error = "is a folder, not a file";
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        error = "is not a regular file";
        return false;
    }
    // Refused before the buffer is allocated, since the buffer is sized from this number.
    if (static_cast<unsigned long long>(st.st_size) > maxBytes) {
        error = OverLimit(static_cast<size_t>(st.st_size), false, maxBytes);
        return false;
    }
    // The size may change while reading: one byte more than allowed is asked for.
    std::string bytes(static_cast<size_t>(st.st_size) + 1, '\0');
    size_t have = 0;
    for (;;) {
        // A full buffer means the file grew or reported too small a size. With a limit of 100 and
        // a reported size of 10, the buffer starts at 11 bytes and then grows to min(101, 11 * 2 +
        // 4096) = 101; filling that too is an error.
        if (have == bytes.size()) {
            if (have > maxBytes) {
                error = OverLimit(maxBytes, true, maxBytes);
                return false;
            }
            bytes.resize(std::min(maxBytes + 1, bytes.size() * 2 + 4096));
        }
        ssize_t n = read(f.fd, bytes.data() + have, bytes.size() - have);
        if (n < 0) {
            if (errno == EINTR) continue;
            error = std::strerror(errno);
            return false;
        }
        if (n == 0) break;
        have += static_cast<size_t>(n);
    }
    if (have > maxBytes) {
        error = OverLimit(maxBytes, true, maxBytes);
        return false;
    }
    bytes.resize(have);
    out = std::move(bytes);
    return true;
}

bool ReadStream(int fd, size_t maxBytes, double waitSeconds, std::string& out, std::string& error) {
    using Clock = std::chrono::steady_clock;
    // One deadline covers the whole read, so a writer sending a byte now and then cannot extend
    // it. The steady clock ignores changes to the system time.
    const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                             std::chrono::duration<double>(waitSeconds));
    std::string bytes;
    char buf[65536];
    auto late = [&] {
        error = "not complete within " + std::to_string(static_cast<int>(waitSeconds)) + " s (" +
                std::to_string(bytes.size()) + " bytes arrived)";
        return false;
    };
    for (;;) {
        // A regular file or a device never blocks; poll says so at once.
        if (Clock::now() > deadline) return late();
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() < 0) left = std::chrono::milliseconds(0);
        pollfd p{fd, POLLIN, 0};
        int ready = poll(&p, 1, static_cast<int>(left.count()));
        if (ready < 0) {
            if (errno == EINTR) continue;
            error = std::strerror(errno);
            return false;
        }
        if (ready == 0) return late();
        // Never zero, because at this point `bytes` holds at most `maxBytes`. With a limit of 10
        // and 10 bytes received, one more is asked for: a read of 0 then means an exact fit.
        size_t want = std::min(sizeof buf, maxBytes + 1 - bytes.size());
        ssize_t n = read(fd, buf, want);
        if (n < 0) {
            // Both cases go back to poll, where the deadline is checked again.
            if (errno == EINTR || errno == EAGAIN) continue;
            error = std::strerror(errno);
            return false;
        }
        if (n == 0) break;
        bytes.append(buf, static_cast<size_t>(n));
        if (bytes.size() > maxBytes) {
            error = OverLimit(maxBytes, true, maxBytes);
            return false;
        }
    }
    out = std::move(bytes);
    return true;
}

}  // namespace engine
