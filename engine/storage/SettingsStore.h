#pragma once

#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

namespace engine {

// The key-value settings store: <data-dir>/settings.json, written atomically on Save().
class SettingsStore {
public:
    static bool HasKey(const std::string& key);
    static int GetInt(const std::string& key, int fallback = 0);
    static std::string GetString(const std::string& key, const std::string& fallback = "");
    static float GetFloat(const std::string& key, float fallback = 0);
    static void SetInt(const std::string& key, int value);
    static void SetString(const std::string& key, const std::string& value);
    static void SetFloat(const std::string& key, float value);
    static void DeleteKey(const std::string& key);
    // Writes to permanent storage; false (logged) when the write failed.
    static bool Save();
    // The newest Save() of this run did not reach the disk.
    static bool LastSaveFailed();
    // Forgets the loaded values; the next access reads the file again.
    static void Unload();
    static std::filesystem::path FilePath();
};

}  // namespace engine
