/*
 * Keeps named settings in one JSON object in memory, read from disk by the first call that needs a
 * value and written back only by Save(). Getters and setters take the store's mutex, make sure the
 * file has been loaded, then work on that object, so a change is lost unless Save() follows it. A
 * damaged file is moved aside and defaults take over. If the file can't be read or moved, saving
 * is refused until the store is loaded afresh, so its contents survive.
 */
#include "engine/storage/SettingsStore.h"

#include <mutex>

#include "engine/content/JsonParse.h"
#include "engine/core/Services.h"
#include "engine/log/Log.h"
#include "engine/storage/DataPaths.h"

namespace engine {

namespace {
struct Store {
    // Guards the fields below. It is not recursive, so code holding it must not call a public
    // method that locks it.
    std::mutex mutex;
    bool loaded = false;
    // The file is there but could not be read or moved aside: the player's values stay on
    // disk, so nothing replaces it this run.
    bool keepFile = false;
    bool saveFailed = false;
    nlohmann::json values = nlohmann::json::object();
};
// Owned by the current World: a new World reads settings.json afresh.
Store& S() {
    return WorldServices().Get<Store>();
}

// The caller must hold s.mutex.
void EnsureLoaded(Store& s) {
    if (s.loaded) return;
    // Set before reading, so a missing or bad file is tried once and not again on each access.
    s.loaded = true;
    s.values = nlohmann::json::object();
    auto path = SettingsStore::FilePath();
    std::error_code ec;
    // With no file, keepFile stays false and Save() may create one.
    if (!std::filesystem::exists(path, ec)) return;
    std::string text;
    std::string err;
    if (!ReadFile(path, text, &err)) {
        s.keepFile = true;
        Log::Error("Could not read " + path.string() + ": " + err +
                   "; starting with defaults, and the file is kept as it is");
        return;
    }
    auto j = ParseJson(text, err);
    // Text such as [1] parses as JSON but can't hold keys, so the reason for the log is supplied
    // here.
    if (j && !j->is_object()) err = "not a JSON object";
    if (j && j->is_object()) {
        s.values = std::move(*j);
        return;
    }
    // Keep the unreadable file for inspection instead of overwriting it.
    std::string why;
    // Once the file is moved, its old path is free and Save() may write a new one there.
    const auto aside = KeepAside(path, ".bad", why);
    if (aside.empty()) {
        s.keepFile = true;
        Log::Error("Settings file " + path.string() + " is unreadable (" + err +
                   ") and could not be moved aside (" + why +
                   "); starting with defaults, and the file is kept as it is");
        return;
    }
    Log::Error("Settings file " + path.string() + " is unreadable (" + err + "); kept as " +
               aside.string() + ", starting with defaults");
}
}  // namespace

std::filesystem::path SettingsStore::FilePath() {
    return DataPaths::Persistent() / "settings.json";
}

bool SettingsStore::HasKey(const std::string& key) {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    EnsureLoaded(s);
    return s.values.contains(key);
}

int SettingsStore::GetInt(const std::string& key, int fallback) {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    EnsureLoaded(s);
    auto it = s.values.find(key);
    // A value of another type counts as missing: a stored 2.0 gives the fallback, and so does
    // 3000000000, which does not fit an int.
    if (it == s.values.end() || !it->is_number_integer()) return fallback;
    auto v = it->get<int64_t>();
    return v < INT32_MIN || v > INT32_MAX ? fallback : static_cast<int>(v);
}

float SettingsStore::GetFloat(const std::string& key, float fallback) {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    EnsureLoaded(s);
    auto it = s.values.find(key);
    // Whole numbers are accepted too, so a value stored by SetInt can be read here.
    return it == s.values.end() || !it->is_number() ? fallback : it->get<float>();
}

std::string SettingsStore::GetString(const std::string& key, const std::string& fallback) {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    EnsureLoaded(s);
    auto it = s.values.find(key);
    return it == s.values.end() || !it->is_string() ? fallback : it->get<std::string>();
}

void SettingsStore::SetInt(const std::string& key, int value) {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    EnsureLoaded(s);
    s.values[key] = value;
}

void SettingsStore::SetFloat(const std::string& key, float value) {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    EnsureLoaded(s);
    s.values[key] = value;
}

void SettingsStore::SetString(const std::string& key, const std::string& value) {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    EnsureLoaded(s);
    s.values[key] = value;
}

void SettingsStore::DeleteKey(const std::string& key) {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    EnsureLoaded(s);
    s.values.erase(key);
}

bool SettingsStore::Save() {
    auto& s = S();
    std::string text;
    {
        std::lock_guard lock(s.mutex);
        EnsureLoaded(s);
        if (s.keepFile) {
            s.saveFailed = true;
            Log::Error("Settings not saved: " + FilePath().string() +
                       " could not be read at start and is kept as it is");
            return false;
        }
        // The text is a snapshot taken under the lock; the disk write comes after its release, so
        // other threads' reads don't wait for it.
        text = s.values.dump(2) + "\n";
    }
    auto path = FilePath();
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    std::string err;
    if (!WriteFileAtomic(path, text, &err)) {
        Log::Error("Could not save settings to " + path.string() + ": " + err);
        std::lock_guard lock(s.mutex);
        s.saveFailed = true;
        return false;
    }
    std::lock_guard lock(s.mutex);
    s.saveFailed = false;
    return true;
}

// Changes not yet saved are dropped, and clearing keepFile gives the file another try.
void SettingsStore::Unload() {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    s.loaded = false;
    s.keepFile = false;
    s.saveFailed = false;
    s.values = nlohmann::json::object();
}

bool SettingsStore::LastSaveFailed() {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    return s.saveFailed;
}

}  // namespace engine
