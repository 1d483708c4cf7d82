#pragma once

#include <cstdint>

#include "engine/core/Component.h"
#include "framework/core/Events.h"
#include "framework/core/UI/UiElement.h"

// Shown after a common level or a challenge is won: the banner with the number, the
// "Perfect" badge, then the reward button (collects the level's gems) or the next button, and
// at times the Instagram offer. Leaving always goes to the next level through a restart.
class WinMenu : public UiElement {
public:
    static constexpr int32_t INSTAGRAM_REWARD_GEMS = 50;
    static constexpr int REWARD_PARTICLES = 30;
    static constexpr int PERFECT_PARTICLES = 5;
    static constexpr int INSTAGRAM_PARTICLES = 30;

    void OnFirstRun() override;
    void OnDestroyed() override;

    // The children it needs are looked up once, when the layout is built.
    void OnCreated() override;
    using UiElement::OnShow;
    void OnShow(const UiData& data) override;
    bool OnShowRequiresData() override { return true; }

    void OnGetRewardsPressed();
    void OnNextPressed();
    void OnInstagramOfferAccepted();
    void ShowInstagramOffer();
    void OnApplicationPause(bool pause);

    engine::Ref<engine::SceneObject> banner, texts, perfect, rewardButton, nextButton;
    engine::Ref<engine::OpacityGroup> perfectReward;
    bool rewardsButtonPressed = false;
    int32_t levelRewardGems = 0;
    engine::Ref<engine::OpacityGroup> instagramOffer;
    bool wasChallenge = false;
    bool wasPerfect = false;
    bool instagramOfferAcceptedOnce = false;
    bool gameLostFocus = false;

private:
    void ShowBanner();
    engine::Routine ShowBannerText();
    engine::Routine ShowPerfect(Events::Progression::Win winData);
    engine::Routine ShowReward(Events::Progression::Win data);
    engine::Routine OnChallengeFinishedAgain();
    engine::Routine OnRewardPressedInternal();
    engine::Routine OnInstagramOfferAcceptedInternal();
    engine::Routine OpenInstagram();
    int pauseListener_ = 0;
};
