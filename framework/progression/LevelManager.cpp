/*
 * Decides which level a scene plays: the next common level, a bonus level after enough common
 * wins, or the active challenge. At PreInit the choice is made, mapped to a level that exists and
 * sent out as LoadLevel; Win and Fail then update the counters and save. The bonusActivated and
 * isChallengeActivated flags carry the choice from PreInit to those handlers. Common and bonus
 * numbers keep growing past the available content, and retargeting folds them back. Init has to
 * run before the first PreInit, because it loads the numbers and draws the bonus spacing.
 */
#include "framework/progression/LevelManager.h"

#include <algorithm>
#include <limits>

#include "engine/log/Log.h"
#include "framework/ads/AdManager.h"
#include "framework/core/DebugConsole.h"
#include "framework/core/EventManager.h"
#include "framework/core/SceneTransitionManager.h"
#include "framework/core/Utils/DRandom.h"
#include "framework/progression/ChallengesManager.h"
#include "framework/progression/ProgressionConfig.h"
#include "framework/progression/SaveFile.h"

using engine::Log;
using namespace Events::Progression;

namespace {
// Used only when the scene lacks its Progression component (logged once).
const ProgressionConfig& FallbackConfig() {
    static const ProgressionConfig config;
    return config;
}

// Stays at the maximum instead of overflowing.
int32_t Increment(int32_t v) {
    return v == std::numeric_limits<int32_t>::max() ? v : v + 1;
}
}  // namespace

bool LevelManager::IsAnyChallengeActive() {
    return ActiveChallengeIndex() >= 0;
}

int32_t LevelManager::ActiveChallengeIndex() {
    return ChallengesManager::ActiveIndex();
}

void LevelManager::OnFirstRun() {
    ProgressionSave::QueueInit(this, "LevelManager");
    auto* bus = EventManager::instance;
    bus->AddListener<Events::Core::PreInit>(this, [this] { OnPreInit(); });
    bus->AddListener<Win>(this, [this] { OnWin(); });
    bus->AddListener<Fail>(this,
                           std::function<void(const Fail&)>([this](const Fail& f) { OnFail(f); }));
}

const ProgressionConfig& LevelManager::Config() const {
    if (Progression::instance) return Progression::instance->config;
    // Config is called from many places, so the flag keeps the error to one line per process.
    static bool reported = false;
    if (!reported) {
        reported = true;
        Log::Error("LevelManager: no Progression component; a single level is assumed");
    }
    return FallbackConfig();
}

void LevelManager::Init() {
    const ProgressionConfig& config = Config();
    // Cleared first, so that running Init again does not double the list.
    levels.clear();
    for (int32_t i = 1; i <= config.CommonLevelCount(); ++i)
        levels.emplace_back(config.IsUnique(i));
    DrawLevelsPerBonus();
    commonLevelsPlayedInSequence = 0;
    // No playable level has the number -1, so the first PreInit finds a difference and computes
    // the retargeted level.
    loadedLevelNumber = -1;
    loadedRetargetedLevelNumber = -1;
    hasFailedLastLevel = false;
    // PreInit holds back a bonus level when initCount is one above this value. Counting up from 0,
    // it does not meet -999, so nothing is held back at the start.
    chestRoomLastCloseInitCount = -1000;
    initCount = 0;
    AdManager::AddRewardedZone("bonus-level", [this] { return WantsBonusLevelAd(); });
    InitConsoleCommands();
    Load();
    // The callbacks read the members when asked, so the messages follow the progress without being
    // registered again.
    MessageManager::instance->Listen("CommonLevel", [this] { return commonLevelNumber; });
    MessageManager::instance->Listen("IsBonusLevel", [this] { return bonusActivated; });
}

// Drawn at start-up and again whenever a bonus level is won or left. A minimum of 3 and a maximum
// of 5 call Range(3, 6), which gives 3, 4 or 5.
void LevelManager::DrawLevelsPerBonus() {
    const ProgressionConfig& config = Config();
    // Range's upper end is exclusive; the spacing's maximum is inclusive.
    currentLevelPerBonusCount =
        Utils::DRandom::Range(config.MinLevelsPerBonus(), config.MaxLevelsPerBonus() + 1);
}

void LevelManager::Load() {
    ProgressionSave::LoadOrInit(
        SAVE_FILE_NAME, SAVE_FILE_VERSION,
        [this](GameSave& save) {
            // The three reads must keep the order in which Save writes them: common level, best
            // percentage, bonus level.
            commonLevelNumber = save.ReadInt(1);
            currentLevelMaxProgressPercent = save.ReadInt(1);
            bonusLevelNumber = save.ReadInt(1);
            // A damaged file must not send the schedule to a level that cannot exist.
            if (commonLevelNumber < 1) {
                Log::Warning("progress.bin: common level " + std::to_string(commonLevelNumber) +
                             " is not valid; starting at level 1");
                commonLevelNumber = 1;
            }
            if (bonusLevelNumber < 1) {
                Log::Warning("progress.bin: bonus level " + std::to_string(bonusLevelNumber) +
                             " is not valid; starting at bonus level 1");
                bonusLevelNumber = 1;
            }
            currentLevelMaxProgressPercent = std::clamp(currentLevelMaxProgressPercent, 0, 100);
        },
        [this] {
            commonLevelNumber = 1;
            bonusLevelNumber = 1;
            Save();
        });
}

void LevelManager::Save() {
    // The spacing and the run of common wins are not stored, so both start anew with the process.
    ProgressionSave::SaveInts(SAVE_FILE_NAME, SAVE_FILE_VERSION, commonLevelNumber,
                              currentLevelMaxProgressPercent, bonusLevelNumber);
}

void LevelManager::InitConsoleCommands() {
    DebugConsole::AddCommand("level", "Loads the desired level",
                             std::function<void(int)>([](int n) {
                                 // The command outlives this call, so the manager is looked up
                                 // when the command runs.
                                 if (instance) instance->_OverrideLevel(LevelType::COMMON, n);
                             }),
                             "progression");
    DebugConsole::AddCommand("bonus", "Loads the desired bonus level",
                             std::function<void(int)>([](int n) {
                                 if (instance) instance->_OverrideLevel(LevelType::BONUS, n);
                             }),
                             "progression");
    DebugConsole::AddCommand("challenge", "Loads the desired challenge level",
                             std::function<void(int)>([](int n) {
                                 if (instance) instance->_OverrideLevel(LevelType::CHALLENGE, n);
                             }),
                             "progression");
    DebugConsole::AddCommand(
        "win", "Wins the current level",
        [] {
            SkipLevel skip;
            EventManager::instance->Call(skip);
        },
        "progression");
    DebugConsole::AddCommand(
        "fail", "Fails the current level", [] { EventManager::instance->Call(Fail(0)); },
        "progression");
    DebugConsole::AddCommand(
        "restart", "Restarts the current level",
        [] { EventManager::instance->Call<Events::Progression::Restart>(); }, "progression");
}

int32_t LevelManager::GetCommonLevelCount() const {
    return Config().CommonLevelCount();
}

int32_t LevelManager::GetBonusLevelCount() const {
    return Config().BonusLevelCount();
}

int32_t LevelManager::GetRepeatableCommonLevelCount() const {
    return Config().CommonLevelCount() - static_cast<int32_t>(Config().UniqueLevels().size());
}

void LevelManager::InitShuffledLevelNumbers() {
    // Built on first need and then kept, so a change to the configured levels would not reach a
    // list that is already filled.
    if (!shuffledLevelNumbers.empty()) return;
    const ProgressionConfig& config = Config();
    // Unique levels are left out, so they do not come back once the common levels have been played
    // through.
    for (int32_t i = 1; i <= config.CommonLevelCount(); ++i)
        if (!config.IsUnique(i)) shuffledLevelNumbers.push_back(i);
    // The save file holds a level number and not this order. A constant seed is what lets the same
    // number lead to the same level after a restart; changing it would move players to other
    // levels.
    Utils::DRandom::Shuffle(shuffledLevelNumbers, SHUFFLE_SEED);
}

// 0 during the first pass through the common levels, then 1 and up for each pass through the
// repeatable ones. With 10 levels, 8 of them repeatable, level 10 gives 0, levels 11 to 18 give 1
// and level 19 gives 2.
int32_t LevelManager::GetPlaythroughIndex() {
    const int32_t count = GetCommonLevelCount();
    if (commonLevelNumber <= count) return 0;
    InitShuffledLevelNumbers();
    const auto repeatable = static_cast<int32_t>(shuffledLevelNumbers.size());
    if (repeatable == 0) return 0;
    return (commonLevelNumber - count - 1) / repeatable + 1;
}

int32_t LevelManager::GetRetargetedLevelNumber(LevelType levelType, int32_t levelNumber) {
    switch (levelType) {
        case LevelType::COMMON: {
            if (levelNumber <= GetCommonLevelCount()) return levelNumber;
            InitShuffledLevelNumbers();
            const auto length = static_cast<int32_t>(shuffledLevelNumbers.size());
            // With no repeatable level the number goes back unchanged; the check also keeps the
            // remainder below from dividing by zero.
            if (length == 0) return levelNumber;
            // The same element as subtracting the list length while the index exceeds it,
            // without looping over huge level numbers.
            return shuffledLevelNumbers[static_cast<size_t>((levelNumber - 1) % length)];
        }
        case LevelType::BONUS: {
            const int32_t count = GetBonusLevelCount();
            if (count <= 0 || levelNumber <= count) return levelNumber;
            // Bonus levels repeat in order: with 5 of them, 5 stays 5, 6 becomes 1 and 11 becomes
            // 1.
            return (levelNumber - 1) % count + 1;
        }
        case LevelType::CHALLENGE:
            return levelNumber;
    }
    return levelNumber;
}

void LevelManager::OnPreInit() {
    ++initCount;
    const ProgressionConfig& config = Config();
    // A bonus level is due once the run of common wins reaches the drawn spacing. A failure just
    // before postpones it, so the failed level can be retried first.
    if (config.BonusLevelCount() > 0 && !hasFailedLastLevel &&
        commonLevelsPlayedInSequence >= currentLevelPerBonusCount &&
        initCount != chestRoomLastCloseInitCount + 1) {
        // The flag stays set through a failure, so restarting plays the same bonus level until it
        // is won or left.
        bonusActivated = true;
        commonLevelsPlayedInSequence = 0;
    }
    const int32_t challenge = ActiveChallengeIndex();
    isChallengeActivated = challenge >= 0;
    wasBonusLevel = bonusActivated;

    LevelType type = LevelType::COMMON;
    int32_t number = commonLevelNumber;
    // A challenge comes before a bonus level, but bonusActivated is kept, so a bonus level that
    // was due is played once the challenge is over.
    if (isChallengeActivated) {
        type = LevelType::CHALLENGE;
        // Challenge indices start at 0 and level numbers at 1: index 4 loads challenge 5.
        number = challenge + 1;
    } else if (bonusActivated) {
        type = LevelType::BONUS;
        number = bonusLevelNumber;
    }
    // Replaying the same level reuses the earlier mapping.
    if (type != loadedLevelType || number != loadedLevelNumber) {
        loadedRetargetedLevelNumber = GetRetargetedLevelNumber(type, number);
        loadedLevelType = type;
        loadedLevelNumber = number;
    }
    EventManager::instance->Call(LoadLevel(type, loadedRetargetedLevelNumber));
}

void LevelManager::OnWin() {
    // The branches follow the same priority as OnPreInit, so a challenge win leaves the common and
    // bonus numbers alone. Expects one Win per scene: the flags are cleared here, and a second Win
    // would be counted as a common level.
    if (isChallengeActivated) {
        isChallengeActivated = false;
    } else if (bonusActivated) {
        bonusActivated = false;
        commonLevelsPlayedInSequence = 0;
        bonusLevelNumber = Increment(bonusLevelNumber);
        DrawLevelsPerBonus();
    } else {
        currentLevelMaxProgressPercent = 0;
        commonLevelNumber = Increment(commonLevelNumber);
        commonLevelsPlayedInSequence = Increment(commonLevelsPlayedInSequence);
    }
    Save();
    hasFailedLastLevel = false;
}

void LevelManager::OnFail(const Fail& data) {
    // Keeps the best attempt: a failure at 40 percent followed by one at 25 leaves 40.
    if (!bonusActivated)
        currentLevelMaxProgressPercent =
            std::max(currentLevelMaxProgressPercent, std::clamp(data.progressPercent, 0, 100));
    Save();
    hasFailedLastLevel = true;
}

// Gives up the bonus level without counting it as won: bonusLevelNumber stays, so the same one is
// offered next time, after a newly drawn number of common wins.
void LevelManager::LeaveFailedBonusLevel() {
    if (!bonusActivated) return;
    bonusActivated = false;
    commonLevelsPlayedInSequence = 0;
    DrawLevelsPerBonus();
}

// True means that a restart was requested; the level itself is chosen in the PreInit of the
// restarted scene.
bool LevelManager::_OverrideLevel(LevelType type, int32_t level) {
    auto* transitions = SceneTransitionManager::instance;
    // Refused while a scene is still loading.
    if (!transitions || transitions->GetSceneLoadProgress() < 1) return false;
    // A refused number is said once, in the player's numbering.
    auto refuse = [level](const std::string& kind, const std::string& from) {
        Log::Error("There is no " + kind + " " + std::to_string(level) + "; " + kind +
                   "s are numbered from " + from);
        return false;
    };
    switch (type) {
        case LevelType::BONUS:
        case LevelType::COMMON: {
            const bool bonus = type == LevelType::BONUS;
            if (bonus && GetBonusLevelCount() <= 0) {
                Log::Error("There are no bonus levels to load");
                return false;
            }
            // There is no upper limit, since numbers past the content are folded back when the
            // scene loads.
            if (level < 1) return refuse(bonus ? "bonus level" : "level", "1");
            (bonus ? bonusLevelNumber : commonLevelNumber) = level;
            // Asking for a common level also drops a bonus level that was under way.
            bonusActivated = bonus;
            transitions->RestartGameScene();
            return true;
        }
        case LevelType::CHALLENGE:
            // Unlike the other two commands, this one counts from 0.
            if (level < 0 || level >= CHALLENGE_COUNT)
                return refuse("challenge", "0 to " + std::to_string(CHALLENGE_COUNT - 1));
            if (!ChallengesManager::instance || !ChallengesManager::instance->IsInitialized()) {
                Log::Error("Challenges are not available yet");
                return false;
            }
            // The manager restarts the scene itself; a refused start changes nothing here.
            if (!ChallengesManager::instance->StartChallenge(level)) return false;
            // Cleared after the start has succeeded, so a refusal leaves a running bonus level as
            // it was.
            bonusActivated = false;
            return true;
    }
    return false;
}
