#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Services.h"
#include "framework/core/Events.h"
#include "framework/core/SingleInstance.h"

struct ProgressionConfig;

// Decides which level comes next and keeps the player's place in "progress.bin": common
// levels counted without end and mapped onto the shipped templates, a bonus level after a
// random number of common wins, and a challenge when one is active.
class LevelManager : public SingleInstance<LevelManager> {
public:
    using LevelType = ::LevelType;

    // One entry per common template.
    struct Level {
        explicit Level(bool isUnique_) : isUnique(isUnique_) {}
        bool isUnique;
    };

    static constexpr const char* SAVE_FILE_NAME = "progress.bin";
    static constexpr int32_t SAVE_FILE_VERSION = 0;
    // Every device replays the repeatable levels in the same order.
    static constexpr int32_t SHUFFLE_SEED = 1997;
    static constexpr int32_t CHALLENGE_COUNT = 15;

    // The 0-based index of the active challenge (-1 when none), from the challenges manager.
    static bool IsAnyChallengeActive();
    static int32_t ActiveChallengeIndex();

    void OnFirstRun() override;

    // Loading-queue step.
    void Init();

    bool IsBonusLevel() const { return bonusActivated; }
    int32_t GetLevelNumber() const { return commonLevelNumber; }
    int32_t GetCommonLevelNumber() const { return commonLevelNumber; }
    // The common level number of the single instance; 1 before there is one.
    static int32_t CurrentCommonLevelNumber() { return instance ? instance->commonLevelNumber : 1; }
    int32_t GetBonusLevelNumber() const { return bonusLevelNumber; }
    int32_t GetCommonLevelCount() const;
    int32_t GetBonusLevelCount() const;
    int32_t GetRepeatableCommonLevelCount() const;
    int32_t GetCurrentLevelMaxProgressPercent() const { return currentLevelMaxProgressPercent; }
    int32_t GetPlaythroughIndex();
    int32_t GetRetargetedLevelNumber(LevelType levelType, int32_t levelNumber);
    void OnChestRoomJustClosed() { chestRoomLastCloseInitCount = initCount; }
    // The player leaves a failed bonus level: the next load is the common level, and the
    // same bonus level comes back when the next one is due.
    void LeaveFailedBonusLevel();
    // The "bonus-level" rewarded zone keeps an ad loaded while this holds.
    bool WantsBonusLevelAd() const { return bonusActivated || wasBonusLevel; }
    // Jumps to a level (console). False, with a logged error, when `level` names none.
    bool _OverrideLevel(LevelType type, int32_t level);

    void OnPreInit();
    void OnWin();
    void OnFail(const Events::Progression::Fail& data);

    // Saved.
    int32_t commonLevelNumber = 1;
    int32_t bonusLevelNumber = 1;
    int32_t currentLevelMaxProgressPercent = 0;
    // Not saved.
    int32_t currentLevelPerBonusCount = 0;
    bool bonusActivated = false;
    bool wasBonusLevel = false;
    bool isChallengeActivated = false;
    bool hasFailedLastLevel = false;
    std::vector<Level> levels;
    std::vector<int32_t> shuffledLevelNumbers;
    int32_t commonLevelsPlayedInSequence = 0;
    int32_t loadedLevelNumber = -1;
    int32_t loadedRetargetedLevelNumber = -1;
    LevelType loadedLevelType = LevelType::COMMON;
    int32_t chestRoomLastCloseInitCount = -1000;
    int32_t initCount = 0;

private:
    const ProgressionConfig& Config() const;
    void InitShuffledLevelNumbers();
    void DrawLevelsPerBonus();
    void InitConsoleCommands();
    void Load();
    void Save();
};
