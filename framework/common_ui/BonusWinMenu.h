#pragma once

#include <cstdint>

#include "engine/core/Component.h"
#include "framework/core/UI/UiElement.h"

// Shown when a bonus level is won: the gems collected in the level (already in the wallet)
// and an offer to multiply them by five for a rewarded ad; a no-thanks button fades in for
// those who decline. Either way the menu ends with a restart into the next level.
class BonusWinMenu : public UiElement {
public:
    static inline BonusWinMenu* instance = nullptr;
    static constexpr int32_t CLAIM_MULTIPLIER = 5;
    static constexpr int CLAIM_PARTICLES = 75;
    static constexpr const char* AD_ZONE = "bonus-level";

    void OnDestroyed() override;
    using UiElement::OnHide;
    using UiElement::OnShow;
    void OnShow() override;
    void OnHide() override;

    void OnClaimPressed();
    void OnNoThanksPressed();
    bool Showing() const { return showing_; }

    engine::Ref<engine::SceneObject> banner, texts, collectedGroup, claimButton, noThanksButton;
    int32_t collectedGems = 0;

private:
    engine::Routine OnBonusComplete();
    void ShowBanner();
    engine::Routine ShowBannerText();
    void OnClaimSuccessful();
    engine::Routine OnClaimSuccessfulInternal();

    bool showing_ = false;
    // A rewarded ad asked for and not answered yet: further presses wait for its answer.
    bool claimPending_ = false;
    // Bumped at every show, so that an answer to an earlier show's ad pays nothing.
    uint32_t showId_ = 0;
};

// The banner at the start of a bonus level; the game's UI manager times it.
class BonusLevelGroup : public UiElement {};
