#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/content/Content.h"
#include "engine/ui/UiControls.h"
#include "framework/core/UI/UiElement.h"

// The object templates of the start menu's bottom buttons, one per kind.
struct StartMenuConfig {
    std::string rateButtonTemplate, challengesButtonTemplate, skinsButtonTemplate,
        idleButtonTemplate, rouletteButtonTemplate, rewardButtonTemplate;

    void Read(engine::FieldReader& r);
};

// The screen shown while a common level waits for the first touch: settings, share and
// Instagram buttons and a bar of bottom buttons that slides up from the bottom edge.
class StartMenu : public UiElement {
public:
    static constexpr float BAR_HIDE_OFFSET = 50;
    static constexpr float BAR_SLIDE_DURATION = 0.2f;
    static constexpr float RATE_DELAY = 0.1f;

    enum class BottomButton : int32_t {
        RATE = 0,
        CHALLENGE = 1,
        SKINS = 2,
        IDLE = 3,
        ROULETTE = 4,
        REWARD = 5
    };
    struct BottomButtonData {
        BottomButton type = BottomButton::RATE;
        int32_t lockLevel = 0;
    };
    using BottomButtonList = std::vector<BottomButtonData>;
    static void ReadBottomButtons(engine::FieldReader& r, const char* field, BottomButtonList& out);

    void Read(engine::FieldReader& r) override;

    // The children it needs are looked up once, when the layout is built.
    void OnCreated() override;
    using UiElement::OnShow;
    void OnShow(const UiData& data) override;
    bool OnShowRequiresData() override { return true; }
    void OnHide() override;

    void OnSettingsButtonPressed();
    void OnChallengesButtonPressed();
    void OnRateButtonPressed();
    void OnSkinsButtonPressed();
    void OnShareButtonPressed();
    void OnInstagramButtonClicked();

    void CreateButtonsBar();
    void InitBottomButtonsNotifications();
    void InitBottomButtonsLocks();
    void AnimateButtonsBar(bool show, bool force);
    bool CanShowBottomButtons() const;
    std::string GetBottomButtonTemplate(BottomButton type) const;
    void SetButtonCallback(engine::SceneObject* button, BottomButton type);
    int GetNotificationsCount(BottomButton type) const;
    bool IsBottomButtonLocked(size_t index) const;

    StartMenuConfig config;
    std::string configAsset = "StartMenuConfig";
    bool rateInProgress = false;
    float buttonsBarInitialY = -1;
    float buttonsBarHeight = -1;
    bool buttonsBarCreated = false;

private:
    engine::Routine ShowButtonsOnStart(float delay);
    engine::Routine GoToRatePageInMarket();
    // Throws a content error when the layout has no "ButtonsBar".
    engine::SceneObject* Bar() const;
    const BottomButtonList& Buttons() const;
};

// A bottom button of the start menu, coloured with the application's signature colour.
class StartMenuBottomButton : public engine::Component {
public:
    void OnFirstRun() override { UpdateColor(); }
    void UpdateColor();
};

// A full-screen tap target over the start menu: any tap starts the level.
class StartOverlay : public engine::Component {
public:
    void OnClick();
};
