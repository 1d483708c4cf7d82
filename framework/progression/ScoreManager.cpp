/*
 * Keeps score by reacting to progression events. A start sets the multiplier from the common level
 * number, added points are scaled by it, and a win or fail raises the highscore and saves. A fail
 * parks the score in scoreBeforeFail, where IsHighscore tests it and a revive takes it back.
 * During a challenge only the start handler acts.
 */
#include "framework/progression/ScoreManager.h"

#include <algorithm>

#include "framework/core/EventManager.h"
#include "framework/progression/LevelManager.h"
#include "framework/progression/SaveFile.h"

using namespace Events::Progression;

void ScoreManager::OnFirstRun() {
    auto* bus = EventManager::instance;
    bus->AddListener<AddScore>(
        this, std::function<void(const AddScore&)>([this](const AddScore& e) { OnAddScore(e); }));
    bus->AddListener<Start>(this, [this] { OnStart(); });
    bus->AddListener<Win>(this, [this] { OnWin(); });
    bus->AddListener<Fail>(this, [this] { OnFail(); });
    bus->AddListener<Revive>(this, [this] { OnRevive(); });
    ProgressionSave::QueueInit(this, "ScoreManager");
}

void ScoreManager::Load() {
    ProgressionSave::LoadOrInit(
        SAVE_FILE_NAME, SAVE_FILE_VERSION,
        [this](GameSave& save) {
            // Same order as in Save: the records carry no names.
            score = save.ReadInt(0);
            highscore = save.ReadInt(0);
        },
        [this] {
            score = 0;
            highscore = 0;
            Save();
        });
}

void ScoreManager::Save() {
    ProgressionSave::SaveInts(SAVE_FILE_NAME, SAVE_FILE_VERSION, score, highscore);
}

void ScoreManager::UpdateHighscore() {
    highscore = std::max(highscore, score);
}

int32_t ScoreManager::GetAddedScoreMultiplierForRange(int32_t n, int32_t rangeStart,
                                                      int32_t rangeEnd, int32_t interval) {
    if (n < rangeStart || interval <= 0) return 0;
    const int64_t last = std::min<int64_t>(rangeEnd, n);
    if (last < rangeStart) return 0;
    // Multiples of interval in [rangeStart, last], counted without a loop.
    auto multiplesUpTo = [interval](int64_t v) {
        // Division rounded down, also below zero, where C++ would round towards zero: -3 by 2
        // gives -2. For n = 15 in 11..30 by 2, 7 - 5 = 2 multiples (12 and 14).
        return v >= 0 ? v / interval : -((-v + interval - 1) / interval);
    };
    return static_cast<int32_t>(multiplesUpTo(last) - multiplesUpTo(int64_t{rangeStart} - 1));
}

int32_t ScoreManager::CalculateScoreMultiplier(int32_t n) {
    // Growth slows band by band: level 35 gives 10 + 10 + 1 = 21. The last band's end is never
    // below n, so growth has no cap.
    return GetAddedScoreMultiplierForRange(n, 1, 10, 1) +
           GetAddedScoreMultiplierForRange(n, 11, 30, 2) +
           GetAddedScoreMultiplierForRange(n, 31, 60, 3) +
           GetAddedScoreMultiplierForRange(n, 61, 100, 4) +
           GetAddedScoreMultiplierForRange(n, 101, 200, 5) +
           GetAddedScoreMultiplierForRange(n, 201, std::max(1000, n), 10);
}

void ScoreManager::OnStart() {
    scoreBeforeFail = 0;
    const int32_t level = LevelManager::instance ? LevelManager::instance->commonLevelNumber : 1;
    scoreMultiplier = CalculateScoreMultiplier(level);
}

void ScoreManager::OnAddScore(const AddScore& e) {
    if (LevelManager::IsAnyChallengeActive()) return;
    // The 64-bit sum cannot overflow before it is clamped. Nothing is saved here.
    score = ProgressionSave::ClampToInt32(int64_t{score} + int64_t{e.count} * scoreMultiplier);
    EventManager::instance->Call(ScoreChanged(score));
}

void ScoreManager::OnWin() {
    if (LevelManager::IsAnyChallengeActive()) return;
    UpdateHighscore();
    Save();
}

void ScoreManager::OnFail() {
    if (LevelManager::IsAnyChallengeActive()) return;
    UpdateHighscore();
    // Copied before the reset; only the zero score reaches the file.
    scoreBeforeFail = score;
    score = 0;
    Save();
}

void ScoreManager::OnRevive() {
    if (LevelManager::IsAnyChallengeActive()) return;
    score = scoreBeforeFail;
    scoreBeforeFail = 0;
    Save();
}
