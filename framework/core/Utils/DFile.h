#pragma once

#include <string>

namespace Utils {

// The read-only data packaged with the application and the persistent data folder. Paths
// are relative, "/" between parts; a path that would leave its folder (absolute, or with a
// ".." part) is refused. Bytes travel as std::string.
class DFile {
public:
    static std::string GetStreamingDataPath(const std::string& path);
    // Whether reading that packaged file succeeds.
    static bool StreamingAssetExists(const std::string& path);
    // Its bytes, or empty when the read fails. Synchronous.
    static std::string ReadStreamingAsset(const std::string& path);

    static std::string GetPersistentDataPath(const std::string& persistentPath);
    // Creates the missing folders before the last part, then tells whether the file exists.
    static bool PersistentDataExists(const std::string& persistentPath);
    // Replaces the file atomically; does nothing for empty data. False when it failed.
    static bool WritePersistentData(const std::string& persistentPath, const std::string& data);
    static void DeletePersistentData(const std::string& persistentPath);
    // Copies a packaged file to the persistent folder unless a copy is already there.
    static void CopyFromStreamingToPersistent(const std::string& streamingPath,
                                              const std::string& persistentPath);

    // Relative and without ".." parts.
    static bool IsContainedPath(const std::string& path);
};

}  // namespace Utils
