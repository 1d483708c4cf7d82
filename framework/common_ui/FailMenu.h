#pragma once

#include <cstdint>

#include "engine/tween/Tween.h"
#include "engine/ui/UiText.h"
#include "framework/core/UI/UiElement.h"

// Shown when the villain is caught: a failed banner, how far the player got, a new-record
// line, and for ten seconds a second chance through a rewarded ad (twice per attempt). A
// failed bonus level is named as such and declining it goes on to the common level.
class FailMenu : public UiElement {
public:
    static constexpr int32_t MAX_REVIVE_USE_COUNT = 2;
    static constexpr float SECOND_CHANCE_TIMEOUT = 10;
    static constexpr float SECOND_CHANCE_FADE = 0.3f;

    void OnFirstRun() override;

    // The children it needs are looked up once, when the layout is built.
    void OnCreated() override;
    using UiElement::OnShow;
    void OnShow(const UiData& data) override;
    bool OnShowRequiresData() override { return true; }
    // The back key declines, like the decline button.
    bool HandleBackButton() override;

    void OnRestartPressed();
    void OnAdButtonPressed();
    void OnStart() { reviveUseCount = 0; }
    void OnRevive() { ++reviveUseCount; }
    bool ShouldShowSecondChance() const;
    void KillCircleAnimation();

    engine::Ref<engine::Text> text;
    engine::Ref<engine::OpacityGroup> secondChance;
    engine::Tween circleTweener;
    int32_t reviveUseCount = 0;
    bool challengeActive = false;
    // The failed level is a bonus level: the decline button leaves it.
    bool bonusActive = false;
    engine::Ref<engine::SceneObject> banner, bannerText;

private:
    const char* SecondChanceZone() const;
    engine::Routine UpdateAdButtonTimeout();
};

// Shown while the level is played: a restart button and, with a rewarded ad ready, a skip
// button.
class InGameMenu : public UiElement {
public:
    using UiElement::OnShow;
    void OnShow() override;
    void OnResetButtonPressed();
    static bool CanShowSkipButton();
};

// Skips the level in exchange for a rewarded ad.
class SkipLevelButton : public engine::Component {
public:
    static constexpr float AD_TIME_SCALE = 0.001f;
    void OnPressed();
};
