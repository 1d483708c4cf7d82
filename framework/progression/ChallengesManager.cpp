/*
 * Owns the challenges, stores which are finished or unlocked, and runs at most one at a time. Init
 * builds the objects before Load fills them from the file. StartChallenge activates one and
 * restarts the game scene; the challenge then reacts to events by itself until its try is over,
 * and the next End event releases it. The static queries work out which challenges are locked, and
 * the rewarded ad zones use them or the active state to decide whether they apply.
 */
#include "framework/progression/ChallengesManager.h"

#include <algorithm>

#include "engine/log/Log.h"
#include "framework/ads/AdManager.h"
#include "framework/core/EventManager.h"
#include "framework/core/SceneTransitionManager.h"
#include "framework/progression/SaveFile.h"

using engine::Log;

void ChallengesManager::OnDestroyed() {
    // activeChallenge is a plain pointer into the list, so it is dropped before the objects are
    // destroyed.
    activeChallenge = nullptr;
    challenges.clear();
}

void ChallengesManager::OnFirstRun() {
    EventManager::instance->AddListener<Events::Core::End>(this, [this] { OnGameSceneEnd(); });
    ProgressionSave::QueueInit(this, "ChallengesManager");
}

void ChallengesManager::Init() {
    activeChallenge = nullptr;
    // Destroying the old challenges also removes their event listeners, so a repeated Init does
    // not leave callbacks to dead objects.
    challenges.clear();
    for (int32_t i = 0; i < CHALLENGE_COUNT; ++i)
        challenges.push_back(std::make_unique<ChallengeWinLevel>());
    AdManager::AddRewardedZone(UNLOCK_ZONE, [] { return IsAnyChallengeVideoLocked(); });
    AdManager::AddRewardedZone(SECOND_CHANCE_ZONE,
                               [] { return instance && instance->IsAnyChallengeActive(); });
    Load();
    MessageManager::instance->Listen("IsChallengeLevel", [this] { return IsAnyChallengeActive(); });
}

void ChallengesManager::ResetProgress() {
    // Changes memory only; Load follows each call with Save to bring the file in line.
    hasPlayedAnyChallenge = false;
    for (auto& c : challenges) {
        c->SetFinished(false);
        c->SetSpecialUnlockConditionComplete(false);
    }
}

void ChallengesManager::Load() {
    if (!GameSave::Exists(SAVE_FILE_NAME)) {
        ResetProgress();
        Save();
        return;
    }
    GameSave save(GameSave::Type::READ, -1);
    save.Load(SAVE_FILE_NAME);
    if (save.GetVersion() == 0) {
        // Version 0 is also what an unreadable file gives.
        Log::Warning(std::string(SAVE_FILE_NAME) + " could not be used; challenges start afresh");
        ResetProgress();
        Save();
        return;
    }
    const SavedChallenges saved = ReadRecords(save);
    // Bounded by both lists, so a challenge without a saved entry keeps its initial state.
    for (size_t k = 0; k < challenges.size() && k < saved.finished.size(); ++k) {
        challenges[k]->SetFinished(saved.finished[k]);
        challenges[k]->SetSpecialUnlockConditionComplete(saved.unlocked[k]);
    }
    hasPlayedAnyChallenge = saved.played;
}

ChallengesManager::SavedChallenges ChallengesManager::ReadRecords(GameSave& save) {
    SavedChallenges out;
    const int32_t count = save.ReadInt(0);
    if (count < 0) {
        // A count that cannot be is a failed read: nothing after it is trusted.
        Log::Error(std::string(SAVE_FILE_NAME) + ": " + std::to_string(count) +
                   " challenge entries is not a count; every challenge reads as not finished");
        return out;
    }
    // A smaller count fills the leading entries and leaves the others at their defaults; a larger
    // one is cut to the array size.
    const int32_t taken = std::min(count, CHALLENGE_COUNT);
    for (int32_t k = 0; k < taken; ++k) {
        // Each entry is a finished flag followed by an unlocked flag, in the order Save writes
        // them.
        out.finished[static_cast<size_t>(k)] = save.ReadBool(false);
        out.unlocked[static_cast<size_t>(k)] = save.ReadBool(false);
    }
    if (count > CHALLENGE_COUNT) {
        Log::Warning(std::string(SAVE_FILE_NAME) + " holds " + std::to_string(count) +
                     " challenge entries; the first " + std::to_string(CHALLENGE_COUNT) +
                     " are used");
        // Skipped without reading past the end: a short file leaves the last value missing.
        const int64_t extra = (int64_t{count} - CHALLENGE_COUNT) * 2;
        // With 15 challenges, a count of 17 leaves 2 surplus entries of 2 flags, so extra is 4. If
        // just 3 remain, skip is 3 and the function returns before reading the played flag. The
        // 64-bit arithmetic keeps a huge count from overflowing when doubled.
        const auto skip = std::min<int64_t>(extra, static_cast<int64_t>(save.Remaining()));
        for (int64_t i = 0; i < skip; ++i) save.ReadBool(false);
        if (extra > skip) {
            Log::Error(std::string(SAVE_FILE_NAME) + " ends inside its challenge entries");
            return out;
        }
    }
    out.played = save.ReadBool(false);
    return out;
}

void ChallengesManager::Save() {
    GameSave save(GameSave::Type::WRITE, SAVE_FILE_VERSION);
    save.WriteInt(CHALLENGE_COUNT);
    // The number of entries written matches the count above even when the list is shorter; missing
    // challenges are stored as two false flags.
    for (int32_t k = 0; k < CHALLENGE_COUNT; ++k) {
        const ChallengeWinLevel* c = k < static_cast<int32_t>(challenges.size())
                                         ? challenges[static_cast<size_t>(k)].get()
                                         : nullptr;
        save.WriteBool(c && c->IsFinishedOnce());
        save.WriteBool(c && c->IsSpecialUnlockConditionComplete());
    }
    save.WriteBool(hasPlayedAnyChallenge);
    save.Save(SAVE_FILE_NAME);
}

ChallengeWinLevel* ChallengesManager::GetChallenge(int32_t index) const {
    if (index < 0 || index >= static_cast<int32_t>(challenges.size())) {
        Log::Error("There is no challenge with index " + std::to_string(index) +
                   "; challenges are numbered from 0 to " + std::to_string(CHALLENGE_COUNT - 1));
        return nullptr;
    }
    return challenges[static_cast<size_t>(index)].get();
}

int32_t ChallengesManager::GetChallengeIndex(const Challenge* challenge) const {
    // A null pointer gives -1, which ActiveIndex relies on when nothing is being played.
    for (size_t i = 0; i < challenges.size(); ++i)
        if (challenges[i].get() == challenge && challenge) return static_cast<int32_t>(i);
    return -1;
}

bool ChallengesManager::StartChallenge(int32_t index) {
    ChallengeWinLevel* chosen = GetChallenge(index);
    if (!chosen) return false;
    if (activeChallenge) {
        Log::Error("Challenge " + std::to_string(GetActiveChallengeNumber()) +
                   " is being played; another one starts once it is over");
        return false;
    }
    // Deactivating all of them first ensures that the chosen one goes from inactive to active,
    // which is what clears its tryOver flag.
    for (auto& c : challenges) c->SetActive(false);
    chosen->SetActive(true);
    // Zero is below the target of 1, so this resets the progress without ending the try just
    // opened.
    chosen->SetProgress(0);
    activeChallenge = chosen;
    if (!hasPlayedAnyChallenge) {
        hasPlayedAnyChallenge = true;
        Save();
    }
    // Taken before the scene restarts, because a win sets the finished flag and a first finish
    // could then no longer be told from a repeat.
    wasChallengeFinishedBeforeStart = chosen->IsFinishedOnce();
    if (auto* transitions = SceneTransitionManager::instance)
        transitions->RestartGameScene();
    else
        Log::Error("No scene transition manager to start the challenge with");
    return true;
}

void ChallengesManager::SetTryOver() {
    if (activeChallenge) activeChallenge->SetTryOver();
}

bool ChallengesManager::WasCurrentChallengeFinishedForFirstTime() const {
    // True when the flag was clear at the start and is set now; a replay of a finished challenge
    // gives false.
    return activeChallenge && activeChallenge->IsFinishedOnce() && !wasChallengeFinishedBeforeStart;
}

void ChallengesManager::SetChallengesData(std::vector<std::shared_ptr<ChallengeData>> data) {
    if (data.size() != static_cast<size_t>(CHALLENGE_COUNT))
        Log::Error("Challenge data must have 15 elements");
    // A list of another length is kept after the error, so GetChallengeDescription checks its
    // index against the actual size.
    challengesData = std::move(data);
}

std::string ChallengesManager::GetChallengeDescription(int32_t index) const {
    if (index < 0 || index >= static_cast<int32_t>(challengesData.size()) ||
        !challengesData[static_cast<size_t>(index)])
        return "";
    return challengesData[static_cast<size_t>(index)]->GetDescription();
}

void ChallengesManager::OnGameSceneEnd() {
    // A scene that ends while the try is still open keeps the challenge active, so the restart in
    // StartChallenge does not drop it.
    if (!activeChallenge || !activeChallenge->IsTryOver()) return;
    activeChallenge = nullptr;
    for (auto& c : challenges) c->SetActive(false);
}

bool ChallengesManager::IsFinished(int32_t index) {
    // An index outside the list, or no manager, counts as not finished, which keeps the following
    // challenge locked.
    return instance && index >= 0 && index < static_cast<int32_t>(instance->challenges.size()) &&
           instance->challenges[static_cast<size_t>(index)]->IsFinishedOnce();
}

bool ChallengesManager::IsChallengeLocked(int32_t index) {
    if (index <= 0) return false;
    // Walks back to index 0, so a challenge opens once all earlier ones are finished: index 3
    // needs 0, 1 and 2. Index 0 is always open.
    return IsChallengeLocked(index - 1) || !IsFinished(index - 1);
}

bool ChallengesManager::IsVideoLocked(int32_t index) {
    // Every third challenge needs a video: index 2 gives 3 % 3 = 0, as do 5 and 8, while 0, 1, 3
    // and 4 return here.
    if ((index + 1) % 3 != 0) return false;
    const bool unlocked =
        instance && index >= 0 && index < static_cast<int32_t>(instance->challenges.size()) &&
        instance->challenges[static_cast<size_t>(index)]->IsSpecialUnlockConditionComplete();
    return !unlocked;
}

bool ChallengesManager::IsAnyChallengeVideoLocked() {
    if (!instance || !instance->IsInitialized()) return false;
    // Looks for a challenge that has been reached and is held back just by its video. With 0 and 1
    // finished and 2 not yet unlocked the answer is true; with 1 unfinished, 2 does not count.
    for (int32_t i = 0; i < CHALLENGE_COUNT; ++i)
        if (!IsChallengeLocked(i) && IsVideoLocked(i)) return true;
    return false;
}

int32_t ChallengesManager::ActiveIndex() {
    return instance ? instance->GetChallengeIndex(instance->activeChallenge) : -1;
}
