#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "framework/core/SingleInstance.h"
#include "framework/progression/Challenge.h"

class GameSave;

// Keeps the fifteen challenges, knows which one is being played, releases an attempt at the
// scene change after it ended, and keeps which challenges are finished and which had their
// video unlock in "challenges.bin".
class ChallengesManager : public SingleInstance<ChallengesManager> {
public:
    static constexpr int32_t CHALLENGE_COUNT = 15;
    static constexpr int32_t SAVE_FILE_VERSION = 1;
    static constexpr const char* SAVE_FILE_NAME = "challenges.bin";
    static constexpr const char* UNLOCK_ZONE = "unlock-challenge";
    static constexpr const char* SECOND_CHANCE_ZONE = "challenge-second-chance";

    void OnFirstRun() override;
    void OnDestroyed() override;

    // Loading-queue step.
    void Init();

    // False, with a logged error, when `index` names no challenge or one is being played.
    bool StartChallenge(int32_t index);
    // Null outside 0..14 (logged).
    ChallengeWinLevel* GetChallenge(int32_t index) const;
    bool IsAnyChallengeActive() const { return activeChallenge != nullptr; }
    ChallengeWinLevel* GetActiveChallenge() const { return activeChallenge; }
    int32_t GetChallengeIndex(const Challenge* challenge) const;
    int32_t GetActiveChallengeNumber() const { return GetChallengeIndex(activeChallenge) + 1; }
    void SetTryOver();
    bool HasAnyChallengeBeenPlayed() const { return hasPlayedAnyChallenge; }
    bool WasCurrentChallengeFinishedForFirstTime() const;
    int32_t GetChallengeCount() const { return CHALLENGE_COUNT; }
    bool IsInitialized() const { return !challenges.empty(); }
    void SetChallengesData(std::vector<std::shared_ptr<ChallengeData>> data);
    // Empty when the game supplied no text for `index`.
    std::string GetChallengeDescription(int32_t index) const;
    void OnChallengeFinished() { Save(); }
    void OnChallengeVideoWatched() { Save(); }

    // The challenge at `index` is finished (false outside 0..14).
    static bool IsFinished(int32_t index);
    // The challenges menu's unlock rules: challenges open in order, each once the one
    // before it is finished; every third one also waits for a rewarded video.
    static bool IsChallengeLocked(int32_t index);
    static bool IsVideoLocked(int32_t index);
    // Some reachable challenge waits for its video (false before the list exists).
    static bool IsAnyChallengeVideoLocked();
    // 0-based index of the active challenge; -1 when none (or no manager).
    static int32_t ActiveIndex();

    void OnGameSceneEnd();

    // What "challenges.bin" holds after its version word.
    struct SavedChallenges {
        std::array<bool, CHALLENGE_COUNT> finished{}, unlocked{};
        bool played = false;
    };
    // Reads the records without going past the data: entries beyond the fifteenth are
    // skipped, a negative count is a failed read, and whatever is missing reads as false.
    static SavedChallenges ReadRecords(GameSave& save);

    std::vector<std::unique_ptr<ChallengeWinLevel>> challenges;
    ChallengeWinLevel* activeChallenge = nullptr;
    bool hasPlayedAnyChallenge = false;
    bool wasChallengeFinishedBeforeStart = false;
    std::vector<std::shared_ptr<ChallengeData>> challengesData;

private:
    void Load();
    void Save();
    void ResetProgress();
};
