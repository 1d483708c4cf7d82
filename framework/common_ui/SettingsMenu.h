#pragma once

#include <cstdint>

#include "engine/ui/UiControls.h"
#include "framework/core/UI/UiElement.h"

// Sound, vibration and notification switches, and a hidden tap target that opens the log
// console on its fifth press.
class SettingsMenu : public UiElement {
public:
    static constexpr int32_t CONSOLE_PRESSES = 5;

    // The children it needs are looked up once, when the layout is built.
    void OnCreated() override;
    using UiElement::OnShow;
    void OnShow() override;
    bool HandleBackButton() override;

    void OnSoundButtonPressed();
    void OnVibrationButtonPressed();
    void OnNotificationsButtonPressed();
    void OnCloseClicked();
    void OnBackgroundPressed();
    void OnConsoleButtonPressed();

    engine::Ref<engine::SceneObject> soundButton, vibrationButton, notificationsButton;
    // Counts for the whole process.
    int32_t consoleButtonPressCount = 0;

private:
    engine::Routine VibrateAfterDelay();
    engine::Routine RescheduleNotifications(bool on);
    void Close();
};

// Five stars and a rate button; a good rating leads to the store page.
class RateOffer : public UiElement {
public:
    static constexpr int STAR_COUNT = 5;
    static constexpr float CLOSE_BUTTON_DELAY = 3;

    // The children it needs are looked up once, when the layout is built.
    void OnCreated() override;
    using UiElement::OnShow;
    void OnShow() override;
    void OnStarClicked(int index);
    void OnRateClicked();
    void OnCloseClicked();
    void SetStarActive(int index, bool active);

    int32_t selectedRating = 0;
    engine::Ref<engine::SceneObject> box, starsParent;
    engine::Ref<engine::Button> rateButton;
    engine::Ref<engine::SceneObject> rateButtonLight;
    engine::Ref<engine::OpacityGroup> closeButton;

private:
    engine::Routine ShowCloseButton();
};

// A short notice with one button.
class MessageBox : public UiElement {
public:
    void ShowMessage(const std::string& message);
    void Hide();
    bool HandleBackButton() override;
};

// Reserves room for the banner ad; gone when banner ads are off.
class AdBar : public engine::Component {
public:
    void OnFirstRun() override;
    void Check();
};
