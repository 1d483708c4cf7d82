#pragma once

#include <cstdint>

#include "engine/core/Component.h"
#include "framework/core/Events.h"
#include "framework/core/SingleInstance.h"

// Keeps the running score of a run of levels, its multiplier and the highscore
// ("score.bin").
class ScoreManager : public SingleInstance<ScoreManager> {
public:
    static constexpr const char* SAVE_FILE_NAME = "score.bin";
    static constexpr int32_t SAVE_FILE_VERSION = 0;

    void OnFirstRun() override;

    // Loading-queue step: only loads.
    void Init() { Load(); }

    int32_t GetScore() const { return score; }
    int32_t GetHighscore() const { return highscore; }
    int32_t GetScoreMultiplier() const { return scoreMultiplier; }
    // The run that a fail just ended reached the highscore.
    bool IsHighscore() const { return scoreBeforeFail > 0 && scoreBeforeFail >= highscore; }
    void UpdateHighscore();

    static int32_t CalculateScoreMultiplier(int32_t levelNumber);
    static int32_t GetAddedScoreMultiplierForRange(int32_t levelNumber, int32_t rangeStart,
                                                   int32_t rangeEnd, int32_t interval);

    void OnAddScore(const Events::Progression::AddScore& e);
    void OnStart();
    void OnWin();
    void OnFail();
    void OnRevive();

    int32_t score = 0;
    int32_t highscore = 0;
    int32_t scoreBeforeFail = 0;
    int32_t scoreMultiplier = 1;

private:
    void Load();
    void Save();
};
