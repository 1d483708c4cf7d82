#pragma once

#include <filesystem>
#include <string>

namespace engine {

// Where packaged read-only data and persistent player data live.
class DataPaths {
public:
    // The packaged content folder ("content/" as installed).
    static const std::filesystem::path& Content();
    static void SetContent(std::filesystem::path p);
    // The persistent data folder (--data-dir).
    static const std::filesystem::path& Persistent();
    static void SetPersistent(std::filesystem::path p);
    // Default persistent folder of an application: $XDG_DATA_HOME/<folder>, else
    // ~/.local/share/<folder>.
    static std::filesystem::path DefaultPersistent(const std::string& folder);
};

// Replaces `path` with `bytes` atomically: temporary file in the same folder, flush,
// fsync, rename over the file, fsync the folder. On failure the old file is untouched
// and the reason is returned in `error`.
bool WriteFileAtomic(const std::filesystem::path& path, const void* bytes, size_t size,
                     std::string* error = nullptr);
bool WriteFileAtomic(const std::filesystem::path& path, const std::string& bytes,
                     std::string* error = nullptr);
// Removes temporary files that a write killed half-way left in `dir` (only ever the
// ".<name>.tmp…" files WriteFileAtomic makes; finished files are never touched).
void RemoveStaleTemporaryFiles(const std::filesystem::path& dir);
// Moves a file that cannot be used out of the way without losing an earlier one: to
// `path` + `suffix` ("settings.json.bad"), or when that is taken to the first free
// numbered name ("settings.json.bad.2", ".3" …; the newest replaces number MAX_KEPT_ASIDE
// once all are taken). The name used, or empty with `error` set.
constexpr int MAX_KEPT_ASIDE = 100;
std::filesystem::path KeepAside(const std::filesystem::path& path, const std::string& suffix,
                                std::string& error);
// Whole file; false when it cannot be read (or is a folder).
bool ReadFile(const std::filesystem::path& path, std::string& out, std::string* error = nullptr);

}  // namespace engine
