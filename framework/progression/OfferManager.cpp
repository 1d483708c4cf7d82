/*
 * Paces two prompts, a store rating and a social reward, each by a flag that says whether it is
 * still on offer and the common level from which the next try is due. The Init event checks the
 * rating prompt and shows it after a short delay; the social one is only answered for when asked.
 * Showing a prompt moves its level on or ends it, accepting ends it, and the result is written to
 * the file.
 */
#include "framework/progression/OfferManager.h"

#include "framework/progression/SaveFile.h"

#include "framework/ads/AdManager.h"
#include "framework/core/EventManager.h"
#include "framework/core/Internal/GameSave.h"
#include "framework/core/ResourceManager.h"
#include "framework/core/UI/UiManagerBase.h"
#include "framework/progression/LevelManager.h"

void OfferManager::OnFirstRun() {
    // The queue runs the step later, so it holds a reference that can tell when the manager is
    // gone instead of a bare `this`.
    engine::Ref<OfferManager> self(this);
    ResourceManager::instance->AddToLoadingQueue(
        [self] {
            if (self) self->Init();
        },
        "OfferManager");
    EventManager::instance->AddListener<Events::Core::Init>(this, [this] { OnInit(); });
}

void OfferManager::Init() {
    Load();
}

void OfferManager::Load() {
    ProgressionSave::LoadOrInit(
        SAVE_FILE_NAME, SAVE_FILE_VERSION,
        [this](GameSave& save) {
            // Values come in the order Save writes them. A flag that cannot be read falls back to
            // false, which leaves that offer off.
            shouldTryToShowRateOffer = save.ReadBool(false);
            nextRateOfferTryLevel = save.ReadInt(0);
            if (save.GetVersion() >= 2) {
                shouldTryToShowInstagramOffer = save.ReadBool(false);
                nextInstagramOfferTryLevel = save.ReadInt(0);
            } else {
                // Files from before the social offer start it afresh.
                shouldTryToShowInstagramOffer = true;
                nextInstagramOfferTryLevel = INSTAGRAM_OFFER_FIRST_LEVEL;
            }
        },
        [this] { InitFirstTime(); });
}

void OfferManager::InitFirstTime() {
    shouldTryToShowRateOffer = true;
    nextRateOfferTryLevel = RATE_OFFER_FIRST_LEVEL;
    shouldTryToShowInstagramOffer = true;
    nextInstagramOfferTryLevel = INSTAGRAM_OFFER_FIRST_LEVEL;
    Save();
}

void OfferManager::Save() {
    GameSave save(GameSave::Type::WRITE, SAVE_FILE_VERSION);
    save.WriteBool(shouldTryToShowRateOffer);
    save.WriteInt(nextRateOfferTryLevel);
    save.WriteBool(shouldTryToShowInstagramOffer);
    save.WriteInt(nextInstagramOfferTryLevel);
    save.Save(SAVE_FILE_NAME);
}

bool OfferManager::ShouldShowRateOffer(int32_t currentLevel) const {
    return shouldTryToShowRateOffer && currentLevel >= nextRateOfferTryLevel;
}

void OfferManager::OnInit() {
    if (!ShouldShowRateOffer(LevelManager::CurrentCommonLevelNumber())) return;
    // The offer has this moment between levels; a due interstitial waits for the next one.
    if (AdManager::instance) AdManager::instance->HoldInterstitial();
    StartRoutine(ShowRateOffer());
}

engine::Routine OfferManager::ShowRateOffer() {
    co_await engine::RealSeconds(RATE_OFFER_DELAY);
    // A player who started the level meanwhile would have it covered while the villain walks
    // on: the try is not spent and the next scene start offers again.
    if (MessageManager::instance && MessageManager::instance->AskBool("IsPlaying")) co_return;
    // Counted and saved before the popup opens, so a try is spent by being shown, whatever the
    // player then does with it.
    OnRateOfferShown();
    if (auto* ui = UiManagerBase::main.Get()) ui->Show("RateOffer", false, true, 1.0f);
}

// The rating offer, first tried at 4, moves to 25, then 75, 125 and so on, counted from the
// planned level and not from the one reached. When the first try happens late, at level 20 or
// above, it is the last. A planned level below `second` that is not `first`, such as the 0 used
// when the value cannot be read, also ends the offer after one try.
void OfferManager::PacingStep(bool& offering, int32_t& next, int32_t first, int32_t second,
                              int32_t interval, bool late) {
    if (next == first) {
        if (late)
            offering = false;
        else
            next = second;
    } else if (next < second) {
        offering = false;
    } else {
        next += interval;
    }
}

void OfferManager::OnRateOfferShown() {
    if (!shouldTryToShowRateOffer) return;
    PacingStep(shouldTryToShowRateOffer, nextRateOfferTryLevel, RATE_OFFER_FIRST_LEVEL,
               RATE_OFFER_SECOND_LEVEL, RATE_OFFER_LONG_TERM_INTERVAL,
               LevelManager::CurrentCommonLevelNumber() >= RATE_OFFER_LATE_LEVEL);
    Save();
}

void OfferManager::OnRateOfferAccepted() {
    if (!shouldTryToShowRateOffer) return;
    shouldTryToShowRateOffer = false;
    Save();
}

bool OfferManager::ShouldShowInstagramOffer() const {
    return shouldTryToShowInstagramOffer &&
           LevelManager::CurrentCommonLevelNumber() >= nextInstagramOfferTryLevel;
}

void OfferManager::OnShowInstagramOffer() {
    // Once the offer has ended, a further show must not move the level or rewrite the file.
    if (!shouldTryToShowInstagramOffer) return;
    PacingStep(shouldTryToShowInstagramOffer, nextInstagramOfferTryLevel,
               INSTAGRAM_OFFER_FIRST_LEVEL, INSTAGRAM_OFFER_SECOND_LEVEL,
               INSTAGRAM_OFFER_LONG_TERM_INTERVAL,
               LevelManager::CurrentCommonLevelNumber() > INSTAGRAM_OFFER_LATE_LEVEL);
    Save();
}

void OfferManager::OnInstagramOfferAccepted() {
    shouldTryToShowInstagramOffer = false;
    Save();
}
