#pragma once

#include <cstdint>

#include "engine/core/Component.h"
#include "framework/core/SingleInstance.h"

// Keys the player has picked up in levels, kept in "keys.bin". The key counter shows
// three slots, so no more than three are held.
class KeyManager : public SingleInstance<KeyManager> {
public:
    static constexpr const char* SAVE_FILE_NAME = "keys.bin";
    static constexpr int32_t SAVE_FILE_VERSION = 0;
    static constexpr int32_t MAX_KEY_COUNT = 3;

    void OnFirstRun() override;
    void Init() { Load(); }

    int32_t GetKeyCount() const { return keyCount; }
    // A key picked up in a level; saved at once. False when every slot is full.
    bool AddKey();
    // Three keys open a chest: the slots empty (saved at once). False with fewer keys.
    bool OpenChest();

    int32_t keyCount = 0;

private:
    void Load();
    void Save();
};
