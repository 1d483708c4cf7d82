/*
 * Holds the two folders the program reads from and writes to, and provides the whole-file
 * operations used on them. Writing goes through a temporary file and a rename, so a reader of the
 * path finds either the old contents or the new, never a part. Files left by interrupted writes
 * are recognised later by their names, so the naming in the writer and the pattern in the cleanup
 * must change together.
 */
#include "engine/storage/DataPaths.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>

namespace engine {

namespace fs = std::filesystem;

namespace {
// Shared by the getter and the setter. The getter hands out a reference to this same object, so a
// reference kept by a caller shows later changes.
fs::path& ContentPath() {
    // An application sets its own (SetContent) before it reads any.
    static fs::path p = "content";
    return p;
}
fs::path& PersistentPath() {
    // An application names its own folder (SetPersistent) before it writes anything.
    static fs::path p = DataPaths::DefaultPersistent("engine");
    return p;
}
std::string ErrnoText(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}
}  // namespace

const fs::path& DataPaths::Content() {
    return ContentPath();
}
void DataPaths::SetContent(fs::path p) {
    ContentPath() = std::move(p);
}
const fs::path& DataPaths::Persistent() {
    return PersistentPath();
}
void DataPaths::SetPersistent(fs::path p) {
    PersistentPath() = std::move(p);
}

fs::path DataPaths::DefaultPersistent(const std::string& folder) {
    // A variable that is set but empty counts as unset. For the folder "engine",
    // XDG_DATA_HOME=/data gives /data/engine; with neither variable set, the result is ".engine"
    // under the working directory.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return fs::path(xdg) / folder;
    if (const char* home = std::getenv("HOME"); home && *home)
        return fs::path(home) / ".local/share" / folder;
    return fs::path("." + folder);
}

bool WriteFileAtomic(const fs::path& path, const void* bytes, size_t size, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    fs::path dir = path.parent_path().empty() ? fs::path(".") : path.parent_path();
    // A unique temporary name in the same folder, so the rename stays on one file system.
    static thread_local std::mt19937_64 rng(std::random_device{}());
    std::ostringstream tmpName;
    // For "settings.json" the name is ".settings.json.tmp" followed by random hex digits.
    tmpName << "." << path.filename().string() << ".tmp" << std::hex << rng();
    fs::path tmp = dir / tmpName.str();
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return fail(ErrnoText("cannot create temporary file"));
    const char* p = static_cast<const char*>(bytes);
    size_t left = size;
    // write may take fewer bytes than offered, so the rest is offered again. With size 0 the loop
    // is skipped and an empty file is put in place.
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            // The reason is built before close and unlink, which may change errno.
            std::string why = ErrnoText("write failed");
            ::close(fd);
            ::unlink(tmp.c_str());
            return fail(why);
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    // The contents must reach the disk before the rename; otherwise a power loss could leave the
    // final name on an incomplete file.
    if (::fsync(fd) != 0) {
        std::string why = ErrnoText("fsync failed");
        ::close(fd);
        ::unlink(tmp.c_str());
        return fail(why);
    }
    if (::close(fd) != 0) {
        std::string why = ErrnoText("close failed");
        ::unlink(tmp.c_str());
        return fail(why);
    }
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        std::string why = ErrnoText("rename failed");
        ::unlink(tmp.c_str());
        return fail(why);
    }
    // Makes the rename itself durable. The new file is already in place, so a failure here is not
    // reported.
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

void RemoveStaleTemporaryFiles(const fs::path& dir) {
    std::error_code ec;
    // The increment sets `ec` anew before it is tested, so a file that cannot be removed does not
    // end the scan. A folder that cannot be opened ends it at once.
    for (auto it = fs::directory_iterator(dir, ec); !ec && it != fs::directory_iterator();
         it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (name.size() > 1 && name[0] == '.' && name.find(".tmp") != std::string::npos &&
            it->is_regular_file(ec))
            fs::remove(it->path(), ec);
    }
}

bool WriteFileAtomic(const fs::path& path, const std::string& bytes, std::string* error) {
    return WriteFileAtomic(path, bytes.data(), bytes.size(), error);
}

// For "a.json" and ".bad", the names tried are a.json.bad, a.json.bad.2 and so on up to
// a.json.bad.100. The last is taken without checking, and rename replaces what is there.
fs::path KeepAside(const fs::path& path, const std::string& suffix, std::string& error) {
    for (int n = 1; n <= MAX_KEPT_ASIDE; ++n) {
        fs::path aside = path;
        aside += suffix;
        if (n > 1) aside += "." + std::to_string(n);
        // symlink_status does not follow links, so a dangling link also counts as a taken name.
        std::error_code ec;
        // The data folder is held by one process, so a free name stays free until the rename.
        // The last name is reused, so a file damaged again and again cannot fill the disk.
        if (n < MAX_KEPT_ASIDE && fs::symlink_status(aside, ec).type() != fs::file_type::not_found)
            continue;
        fs::rename(path, aside, ec);
        if (!ec) return aside;
        error = ec.message();
        return {};
    }
    return {};
}

bool ReadFile(const fs::path& path, std::string& out, std::string* error) {
    std::error_code ec;
    if (fs::is_directory(path, ec)) {
        if (error) *error = "is a folder, not a file";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error) *error = ErrnoText("cannot open");
        return false;
    }
    std::ostringstream ss;
    // An empty file sets the fail bit on `ss`, not on `in`, so it still reads successfully as
    // empty text.
    ss << in.rdbuf();
    if (in.bad()) {
        if (error) *error = "read failed";
        return false;
    }
    out = ss.str();
    return true;
}

}  // namespace engine
