/*
 * Holds a small, capped number of keys and writes the file on each accepted change.
 */
#include "framework/progression/KeyManager.h"

#include <algorithm>

#include "framework/progression/SaveFile.h"

void KeyManager::OnFirstRun() {
    ProgressionSave::QueueInit(this, "KeyManager");
}

// The stored count is forced into 0 to 3, so a 7 loads as 3.
void KeyManager::Load() {
    ProgressionSave::LoadOrInit(
        SAVE_FILE_NAME, SAVE_FILE_VERSION,
        [this](GameSave& save) { keyCount = std::clamp(save.ReadInt(0), 0, MAX_KEY_COUNT); },
        [this] {
            keyCount = 0;
            Save();
        });
}

void KeyManager::Save() {
    ProgressionSave::SaveInts(SAVE_FILE_NAME, SAVE_FILE_VERSION, keyCount);
}

bool KeyManager::AddKey() {
    if (keyCount >= MAX_KEY_COUNT) return false;
    ++keyCount;
    Save();
    return true;
}

bool KeyManager::OpenChest() {
    // Two keys are refused and kept; three drop to 0.
    if (keyCount < MAX_KEY_COUNT) return false;
    keyCount = 0;
    Save();
    return true;
}
