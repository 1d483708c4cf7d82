/*
 * Keeps five settings in memory and mirrors them in the settings store. Load fills the fields when
 * the component is created; a setter changes its field and calls Save, which rewrites all five
 * keys and flushes. Loading must therefore come before a setter, or unloaded values are written
 * along with the changed one.
 */
#include "framework/core/Preferences.h"

#include "engine/storage/SettingsStore.h"
#include "framework/core/Analytics.h"
#include "framework/core/App.h"
#include "framework/core/Internal/GameSaveManager.h"

using engine::SettingsStore;

namespace {
constexpr const char* KEY_LANGUAGE = "language";
constexpr const char* KEY_SOUND = "sound";
constexpr const char* KEY_MUSIC = "music";
constexpr const char* KEY_NOTIFICATIONS = "notifications";
constexpr const char* KEY_VIBRATION = "vibration";

// A flag is on only when its key exists and holds exactly 1; a missing key or a stored 2 reads as
// off.
bool ReadFlag(const char* key) {
    return SettingsStore::HasKey(key) && SettingsStore::GetInt(key, 0) == 1;
}
}  // namespace

void Preferences::OnCreated() {
    Load();
}

void Preferences::Load() {
    // The language key marks a store already filled. Without it the defaults are saved first, and
    // the reads below fetch them back.
    if (!SettingsStore::HasKey(KEY_LANGUAGE)) {
        language = App::GetDefaultLanguage();
        sound = music = notifications = vibration = true;
        Save();
    }
    language = SettingsStore::GetString(KEY_LANGUAGE, "");
    sound = ReadFlag(KEY_SOUND);
    music = ReadFlag(KEY_MUSIC);
    notifications = ReadFlag(KEY_NOTIFICATIONS);
    vibration = ReadFlag(KEY_VIBRATION);
}

// With the language key now present, a later Load reads these values. Call Load before a setter,
// whose Save would write the old fields over them.
void Preferences::ResetData() {
    SettingsStore::SetString(KEY_LANGUAGE, App::GetDefaultLanguage());
    SettingsStore::SetInt(KEY_SOUND, 1);
    SettingsStore::SetInt(KEY_MUSIC, 1);
    SettingsStore::SetInt(KEY_NOTIFICATIONS, 1);
    SettingsStore::SetInt(KEY_VIBRATION, 1);
}

void Preferences::SetLanguage(const std::string& value) {
    if (value != language) Analytics::OnPreferenceChange("Language", value);
    language = value;
    Save();
}

void Preferences::SetFlag(bool& field, const char* analyticsName, bool on) {
    Analytics::OnPreferenceChange(analyticsName, on);
    field = on;
    Save();
}

void Preferences::SetSound(bool on) {
    SetFlag(sound, "Sound", on);
}
void Preferences::SetMusic(bool on) {
    SetFlag(music, "Music", on);
}
void Preferences::SetVibration(bool on) {
    SetFlag(vibration, "Vibration", on);
}
void Preferences::SetNotifications(bool on) {
    SetFlag(notifications, "Notifications", on);
}

void Preferences::Save() {
    SettingsStore::SetString(KEY_LANGUAGE, language);
    SettingsStore::SetInt(KEY_SOUND, sound ? 1 : 0);
    SettingsStore::SetInt(KEY_MUSIC, music ? 1 : 0);
    SettingsStore::SetInt(KEY_NOTIFICATIONS, notifications ? 1 : 0);
    SettingsStore::SetInt(KEY_VIBRATION, vibration ? 1 : 0);
    // A failed flush is noted only when a save manager exists; the fields keep their new values
    // either way.
    if (!SettingsStore::Save())
        if (auto* saves = Internal::GameSaveManager::instance) saves->NoteNotSaved("settings.json");
}
