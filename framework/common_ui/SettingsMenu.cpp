/*
 * Drives the settings switches, the star rating offer, a message box and the bar that keeps room
 * for a banner ad. Child objects are looked up when a layout is built, and the settings and rating
 * screens refresh their state each time they are shown. The switches write to Preferences first
 * and then react to the new value. Short waits run as routines, and screens close by asking
 * UiManagerBase.
 */
#include "framework/common_ui/SettingsMenu.h"

#include "engine/ui/UiRect.h"

#include "engine/log/Log.h"
#include "engine/ui/UiControls.h"
#include "engine/ui/UiText.h"
#include "framework/common_ui/MenuLinks.h"
#include "framework/core/App.h"
#include "framework/core/DebugConsole.h"
#include "framework/core/EventManager.h"
#include "framework/core/Preferences.h"
#include "framework/core/SfxManager.h"
#include "framework/core/UI/AnimatedUiElement.h"
#include "framework/core/UI/Ui.h"
#include "framework/core/UI/UiManagerBase.h"
#include "framework/core/UI/UiUtil.h"
#include "framework/core/Utils/OS.h"
#include "framework/core/VibrationManager.h"
#include "framework/progression/OfferManager.h"

// ---- SettingsMenu

void SettingsMenu::OnCreated() {
    UiElement::OnCreated();
    // Find throws a content error when the layout lacks the path, so these three are required; the
    // version label below may be missing.
    soundButton = Obj()->Find("Panel/Sound/SoundButton");
    vibrationButton = Obj()->Find("Panel/Vibration/VibrationButton");
    notificationsButton = Obj()->Find("Panel/Notifications/NotificationsButton");
    // The build's version where the layout has a place for it.
    if (auto* label = Obj()->FindOrNull("Panel/Version"); label && !App::GetVersion().empty())
        if (auto* text = label->GetComponent<engine::Text>())
            text->SetText("v" + App::GetVersion());
}

void SettingsMenu::OnShow() {
    // With no Preferences all three switches show off.
    Preferences* p = Preferences::instance;
    auto set = [](engine::SceneObject* o, bool on) {
        if (auto* t = o ? o->GetComponent<ToggleButton>() : nullptr) t->SetState(on);
    };
    set(soundButton.Get(), p && p->IsSoundOn());
    set(vibrationButton.Get(), p && p->IsVibrationOn());
    set(notificationsButton.Get(), p && p->AreNotificationsOn());
}

void SettingsMenu::OnSoundButtonPressed() {
    Preferences* p = Preferences::instance;
    if (!p) return;
    // The value is read again after the flip, so the click sounds only when sound was just turned
    // on.
    p->SetSound(!p->IsSoundOn());
    // The player hears the change.
    if (p->IsSoundOn() && SfxManager::instance) SfxManager::instance->Play("click");
}

void SettingsMenu::OnVibrationButtonPressed() {
    Preferences* p = Preferences::instance;
    if (!p) return;
    p->SetVibration(!p->IsVibrationOn());
    if (p->IsVibrationOn()) StartRoutine(VibrateAfterDelay());
}

engine::Routine SettingsMenu::VibrateAfterDelay() {
    co_await engine::Seconds(0.1);
    // Checked again after the wait, so switching vibration off within that 0.1 s stops the buzz.
    if (Preferences::instance && Preferences::instance->IsVibrationOn()) VibrationManager::Medium();
}

void SettingsMenu::OnNotificationsButtonPressed() {
    Preferences* p = Preferences::instance;
    if (!p) return;
    p->SetNotifications(!p->AreNotificationsOn());
    // Quick repeated taps reschedule once, after the last.
    StopAllRoutines();
    // Stopping the routines also drops a vibration still waiting. Two taps 0.1 s apart give one
    // call, 0.2 s after the second.
    StartRoutine(RescheduleNotifications(p->AreNotificationsOn()));
}

engine::Routine SettingsMenu::RescheduleNotifications(bool) {
    co_await engine::RealSeconds(0.2);
    MenuLinks::OnNotificationPreferenceChanged();
}

void SettingsMenu::Close() {
    if (auto* ui = UiManagerBase::main.Get()) ui->Invoke("HideSettingsMenu");
}

void SettingsMenu::OnCloseClicked() {
    Close();
}

void SettingsMenu::OnBackgroundPressed() {
    Close();
}

bool SettingsMenu::HandleBackButton() {
    Close();
    return true;
}

void SettingsMenu::OnConsoleButtonPressed() {
    ++consoleButtonPressCount;
    // Presses 1 to 4 only count. The count is not reset here, so from the fifth on each press
    // opens the console unless it is already visible.
    if (consoleButtonPressCount < CONSOLE_PRESSES || DebugConsole::IsVisible()) return;
    if (DebugConsole::openHook) {
        DebugConsole::openHook();
        engine::Log::Info("Log console opened from the settings menu");
    } else {
        engine::Log::Warning("This build has no log console to open");
    }
}

// ---- RateOffer

void RateOffer::OnCreated() {
    UiElement::OnCreated();
    box = Obj()->Find("Box");
    starsParent = box->Find("Stars");
    rateButtonLight = box->Find("RateButton/LightMask");
}

// Puts the offer back to its unrated state: no star lit, the rate button dead and the close button
// invisible until CLOSE_BUTTON_DELAY has passed. The rate button wakes in OnStarClicked, so a
// rating has to be picked first.
void RateOffer::OnShow() {
    selectedRating = 0;
    for (int i = 0; i < STAR_COUNT; ++i) SetStarActive(i, false);
    rateButton = UiUtil::At<engine::Button>(box.Get(), "RateButton");
    if (auto* a = UiUtil::At<AnimatedUiElement>(box.Get(), "RateButton"))
        a->SetImportance(AnimatedUiElement::Importance::NORMAL);
    if (rateButton) rateButton->interactable = false;
    if (rateButtonLight) rateButtonLight->SetActive(false);
    closeButton = UiUtil::GroupAt(box.Get(), "CloseButton");
    Ui::MakeInvisible(closeButton.Get());
    StartRoutine(ShowCloseButton());
}

engine::Routine RateOffer::ShowCloseButton() {
    co_await engine::RealSeconds(CLOSE_BUTTON_DELAY);
    Ui::FadeIn(closeButton.Get(), 1.0f);
}

void RateOffer::SetStarActive(int index, bool active) {
    engine::SceneObject* stars = starsParent.Get();
    // A layout with fewer stars than STAR_COUNT is accepted; the missing ones are skipped.
    if (!stars || index < 0 || static_cast<size_t>(index) >= stars->ChildCount()) return;
    engine::SceneObject* star = stars->GetChild(static_cast<size_t>(index));
    UiUtil::SetActive(star, "Active", active);
    UiUtil::SetActive(star, "Inactive", !active);
}

void RateOffer::OnStarClicked(int index) {
    if (index < 0 || index >= STAR_COUNT) {
        engine::Log::Error("RateOffer: no star " + std::to_string(index));
        return;
    }
    // Stars count from 0 and ratings from 1: a click on star 3 gives rating 4 and lights stars 0
    // to 3.
    selectedRating = index + 1;
    for (int i = 0; i < STAR_COUNT; ++i) SetStarActive(i, i <= index);
    // Only the first star after a show wakes the button; later clicks just change the rating.
    if (rateButton && !rateButton->interactable) {
        rateButton->interactable = true;
        if (auto* a = rateButton->Obj()->GetComponent<AnimatedUiElement>())
            a->SetImportance(AnimatedUiElement::Importance::HIGH);
        if (rateButtonLight) rateButtonLight->SetActive(true);
    }
}

void RateOffer::OnRateClicked() {
    // Acceptance is reported whatever the rating. A 4 or 5 then also opens the rate page.
    if (OfferManager::instance) OfferManager::instance->OnRateOfferAccepted();
    OnCloseClicked();
    // Ratings of 1 to 3 only close the offer.
    if (selectedRating > 3) Utils::OS::OpenRatePage();
}

void RateOffer::OnCloseClicked() {
    if (auto* ui = UiManagerBase::main.Get()) ui->Hide(this, false, true);
}

// ---- MessageBox

void MessageBox::ShowMessage(const std::string& message) {
    // Long messages wrap inside the box instead of running past its edges.
    if (auto* t = UiUtil::TextAt(Obj(), "Box/Text")) {
        // Without a UiRect, or with a width of 0 or less, there is nothing to wrap to and the
        // message is set as it is.
        auto* rect = t->Obj()->GetComponent<engine::UiRect>();
        float width = rect ? rect->sizeDelta.x : 0;
        t->SetText(width > 0 ? t->WrapToWidth(message, width) : message);
    }
}

void MessageBox::Hide() {
    if (auto* ui = UiManagerBase::main.Get()) ui->Hide(this, false, true);
}

bool MessageBox::HandleBackButton() {
    Hide();
    return true;
}

// ---- AdBar

void AdBar::OnFirstRun() {
    // The direct check below covers ads that are already off; the listener repeats it when Init is
    // raised.
    EventManager::instance->AddListener<Events::Core::Init>(this, [this] { Check(); });
    Check();
}

void AdBar::Check() {
    // Never switched back on here.
    if (Obj()->ActiveSelf() && (!MenuLinks::AreAdsEnabled() || !MenuLinks::AreBannerAdsEnabled()))
        Obj()->SetActive(false);
}
