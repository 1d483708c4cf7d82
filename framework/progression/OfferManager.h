#pragma once

#include <cstdint>

#include "engine/core/Component.h"
#include "engine/routine/Routine.h"
#include "framework/core/SingleInstance.h"

// When to ask for a store rating and when the win menu offers the Instagram reward: a first
// try at a fixed level, a second some levels later, then one every 50 levels; never again
// once accepted or once the first try came late. Kept in "offers.bin".
class OfferManager : public SingleInstance<OfferManager> {
public:
    static constexpr const char* SAVE_FILE_NAME = "offers.bin";
    static constexpr int32_t SAVE_FILE_VERSION = 2;
    static constexpr int32_t RATE_OFFER_FIRST_LEVEL = 4;
    static constexpr int32_t RATE_OFFER_SECOND_LEVEL = 25;
    static constexpr int32_t RATE_OFFER_LONG_TERM_INTERVAL = 50;
    static constexpr int32_t INSTAGRAM_OFFER_FIRST_LEVEL = 6;
    static constexpr int32_t INSTAGRAM_OFFER_SECOND_LEVEL = 21;
    static constexpr int32_t INSTAGRAM_OFFER_LONG_TERM_INTERVAL = 50;
    // A first rate offer this late is the only one.
    static constexpr int32_t RATE_OFFER_LATE_LEVEL = 20;
    // A first Instagram offer above this level is the only one.
    static constexpr int32_t INSTAGRAM_OFFER_LATE_LEVEL = 15;
    static constexpr float RATE_OFFER_DELAY = 0.3f;

    void OnFirstRun() override;

    // Loading-queue step: loads the file, or writes the first-launch values.
    void Init();
    void OnInit();

    bool ShouldShowRateOffer(int32_t currentLevel) const;
    void OnRateOfferShown();
    void OnRateOfferAccepted();
    bool ShouldShowInstagramOffer() const;
    void OnShowInstagramOffer();
    void OnInstagramOfferAccepted();
    // The win menu's skin offer is never made.
    bool ShouldShowSkinOffer() const { return false; }

    bool shouldTryToShowRateOffer = true;
    int32_t nextRateOfferTryLevel = RATE_OFFER_FIRST_LEVEL;
    bool shouldTryToShowInstagramOffer = true;
    int32_t nextInstagramOfferTryLevel = INSTAGRAM_OFFER_FIRST_LEVEL;

private:
    // One try of an offer: the next try level moves on, or the offer ends. `late` is whether
    // the first try came too late to try again.
    static void PacingStep(bool& offering, int32_t& nextTryLevel, int32_t firstLevel,
                           int32_t secondLevel, int32_t interval, bool late);
    void Load();
    void Save();
    void InitFirstTime();
    engine::Routine ShowRateOffer();
};
