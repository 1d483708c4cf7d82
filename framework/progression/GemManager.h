#pragma once

#include <cstdint>

#include "engine/core/Component.h"
#include "framework/core/Events.h"
#include "framework/core/SingleInstance.h"

// Owns the gem count, the game's only currency, kept in "gems.bin".
class GemManager : public SingleInstance<GemManager> {
public:
    static constexpr const char* SAVE_FILE_NAME = "gems.bin";
    static constexpr int32_t SAVE_FILE_VERSION = 0;

    void OnFirstRun() override;

    // Loading-queue step: console commands, then the file.
    void Init();

    int32_t GetGemCount() const { return gemCount; }
    // The count the save file holds (or has queued): gems picked up one at a time count only
    // once their level ends. Meaningful once IsLoaded.
    int32_t GetSavedGemCount() const { return savedGemCount_; }
    bool IsLoaded() const { return loaded_; }
    int32_t GetCurrentLevelCollectedGemCount() const { return currentLevelGemsCollected; }

    void OnAddGems(const Events::Progression::AddGems& e);
    void OnSpendGems(const Events::Progression::SpendGems& e);
    void OnStart() { currentLevelGemsCollected = 0; }
    void OnWin() { SaveAndAnnounce(); }
    void OnFail() { SaveAndAnnounce(); }

    // The console actions ("setgems", "addgems", "spendgems").
    static void SetGemsCommand(int32_t n);
    static void AddGemsCommand(int32_t n);
    static void SpendGemsCommand(int32_t n);

    int32_t gemCount = 0;
    int32_t currentLevelGemsCollected = 0;

private:
    int32_t savedGemCount_ = 0;
    bool loaded_ = false;
    void Load();
    void Save();
    void SaveAndAnnounce();
};
