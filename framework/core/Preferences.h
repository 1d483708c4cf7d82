#pragma once

#include <string>

#include "engine/core/Component.h"
#include "framework/core/SingleInstance.h"

// The player's settings, kept in the engine's key-value settings store.
class Preferences : public SingleInstance<Preferences> {
public:
    void OnCreated() override;

    const std::string& GetLanguage() const { return language; }
    void SetLanguage(const std::string& value);
    bool IsSoundOn() const { return sound; }
    void SetSound(bool on);
    bool IsMusicOn() const { return music; }
    void SetMusic(bool on);
    bool IsVibrationOn() const { return vibration; }
    void SetVibration(bool on);
    bool AreNotificationsOn() const { return notifications; }
    void SetNotifications(bool on);

    // Writes the five defaults into the store without flushing it and without touching the
    // loaded values.
    static void ResetData();
    void Load();

    std::string language;
    bool sound = false, music = false, notifications = false, vibration = false;

private:
    void SetFlag(bool& field, const char* analyticsName, bool on);
    void Save();
};
