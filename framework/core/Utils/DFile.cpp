/*
 * Reads files from the content folder and reads, writes and deletes files in the persistent
 * folder, both addressed by relative paths. Functions that touch the disk pass the path through
 * IsContainedPath first and log a refusal; the two path getters only join strings and check
 * nothing.
 */
#include "framework/core/Utils/DFile.h"

#include <filesystem>
#include <system_error>

#include "engine/log/Log.h"
#include "engine/storage/DataPaths.h"
#include "engine/storage/FileWriteWorker.h"

namespace Utils {

namespace fs = std::filesystem;
using engine::Log;

namespace {
// Returns false so that a bool caller can log and fail in one statement.
bool Refuse(const std::string& path) {
    Log::Error("Refused the path \"" + path + "\": it leaves its data folder");
    return false;
}

std::string Join(const fs::path& folder, const std::string& path) {
    return folder.string() + "/" + path;
}
}  // namespace

bool DFile::IsContainedPath(const std::string& path) {
    // An embedded NUL would end the path early in system calls that take C strings, so the file
    // opened could differ from the path checked.
    if (path.empty() || path.find('\0') != std::string::npos) return false;
    fs::path p(path);
    if (p.is_absolute() || p.has_root_name() || p.has_root_directory()) return false;
    // Compares whole path parts: "a/../b" is refused although it stays inside, while a name such
    // as "a..b" passes.
    for (const auto& part : p)
        if (part == "..") return false;
    return true;
}

std::string DFile::GetStreamingDataPath(const std::string& path) {
    return Join(engine::DataPaths::Content(), path);
}

bool DFile::StreamingAssetExists(const std::string& path) {
    std::string bytes;
    bool exists = false;
    if (!IsContainedPath(path)) return Refuse(path);
    return engine::ReadExistingFile(GetStreamingDataPath(path), bytes, exists, nullptr) && exists;
}

std::string DFile::ReadStreamingAsset(const std::string& path) {
    std::string bytes;
    bool exists = false;
    if (!IsContainedPath(path)) {
        Refuse(path);
        return {};
    }
    // A refused path, a failed read and an empty file all give the caller an empty string.
    if (!engine::ReadExistingFile(GetStreamingDataPath(path), bytes, exists, nullptr)) return {};
    return bytes;
}

std::string DFile::GetPersistentDataPath(const std::string& persistentPath) {
    return Join(engine::DataPaths::Persistent(), persistentPath);
}

bool DFile::PersistentDataExists(const std::string& persistentPath) {
    if (!IsContainedPath(persistentPath)) return Refuse(persistentPath);
    fs::path full(GetPersistentDataPath(persistentPath));
    std::error_code ec;
    // Even this query creates the parent folder. The error_code overloads report failure without
    // throwing, and a failed check counts as not existing.
    fs::create_directories(full.parent_path(), ec);
    return fs::exists(full, ec);
}

bool DFile::WritePersistentData(const std::string& persistentPath, const std::string& data) {
    // Empty data counts as success before the path is looked at: nothing is written, and an
    // existing file keeps its contents.
    if (data.empty()) return true;
    if (!IsContainedPath(persistentPath)) return Refuse(persistentPath);
    fs::path full(GetPersistentDataPath(persistentPath));
    std::error_code ec;
    fs::create_directories(full.parent_path(), ec);
    std::string why;
    if (engine::WriteFileAtomic(full, data, &why)) return true;
    Log::Error("Could not write \"" + persistentPath + "\": " + why);
    return false;
}

void DFile::DeletePersistentData(const std::string& persistentPath) {
    if (!IsContainedPath(persistentPath)) {
        Refuse(persistentPath);
        return;
    }
    std::error_code ec;
    // The outcome is ignored, so deleting a file that does not exist is no error.
    fs::remove(GetPersistentDataPath(persistentPath), ec);
}

void DFile::CopyFromStreamingToPersistent(const std::string& streamingPath,
                                          const std::string& persistentPath) {
    // An existing persistent file is kept, so the content copy only supplies the first version.
    if (PersistentDataExists(persistentPath)) return;
    std::string bytes = ReadStreamingAsset(streamingPath);
    if (!bytes.empty()) WritePersistentData(persistentPath, bytes);
}

}  // namespace Utils
