/*
 * Fills two name tables in a single call. ComponentRegistry ties a string to a component class,
 * and UiActions ties a pair of strings, component and handler, to a member function of that class.
 * The component string of each action is also registered as a component in the first half, so the
 * two halves must be kept in step. The call has to come before anything looks these names up.
 */
#include "framework/common_ui/CommonUiComponents.h"

#include "engine/content/Content.h"
#include "engine/ui/UiActions.h"
#include "framework/common_ui/BonusWinMenu.h"
#include "framework/common_ui/ChallengesMenu.h"
#include "framework/common_ui/CommonUi.h"
#include "framework/common_ui/FailMenu.h"
#include "framework/common_ui/SettingsMenu.h"
#include "framework/common_ui/StartMenu.h"
#include "framework/common_ui/SwitchToggle.h"
#include "framework/common_ui/WinMenu.h"

void RegisterCommonUiComponents() {
    using engine::ComponentRegistry;
    using engine::UiActions;
    // The string is the lookup key and is independent of the C++ name. Renaming a class alone
    // keeps existing data working, while changing the string breaks whatever refers to it.
    ComponentRegistry::Register<CommonUi>("CommonUi");
    ComponentRegistry::Register<StartMenu>("StartMenu");
    ComponentRegistry::Register<StartMenuBottomButton>("StartMenuBottomButton");
    ComponentRegistry::Register<StartOverlay>("StartOverlay");
    ComponentRegistry::Register<WinMenu>("WinMenu");
    ComponentRegistry::Register<BonusWinMenu>("BonusWinMenu");
    ComponentRegistry::Register<BonusLevelGroup>("BonusLevelGroup");
    ComponentRegistry::Register<FailMenu>("FailMenu");
    // InGameMenu and SkipLevelButton are declared in FailMenu.h, beside the menu for a lost level.
    ComponentRegistry::Register<InGameMenu>("InGameMenu");
    ComponentRegistry::Register<SkipLevelButton>("SkipLevelButton");
    ComponentRegistry::Register<SettingsMenu>("SettingsMenu");
    // RateOffer, MessageBox and AdBar are implemented together with SettingsMenu, so changes to
    // them belong in SettingsMenu.cpp.
    ComponentRegistry::Register<RateOffer>("RateOffer");
    ComponentRegistry::Register<MessageBox>("MessageBox");
    ComponentRegistry::Register<AdBar>("AdBar");
    ComponentRegistry::Register<SwitchToggle>("SwitchToggle");
    ComponentRegistry::Register<LinkText>("LinkText");
    ComponentRegistry::Register<ChallengesMenu>("ChallengesMenu");
    // The two pop-ups are components of their own beside ChallengesMenu, each with an OnOpen that
    // takes the challenge index.
    ComponentRegistry::Register<ChallengesMenuChallengeBox>("ChallengesMenuChallengeBox");
    ComponentRegistry::Register<ChallengesMenuVideoLockBox>("ChallengesMenuVideoLockBox");
    ComponentRegistry::Register<ChallengesMenuListElement>("ChallengesMenuListElement");
    ComponentRegistry::Register<ChallengeStartMenu>("ChallengeStartMenu");
    ComponentRegistry::Register<ChallengesNotificationController>(
        "ChallengesNotificationController");

    // A new button handler needs a line here as well as its method. The first string must equal
    // the component's registered name, and the second is the name a button binds to.
    UiActions::Register("StartMenu", "OnSettingsButtonPressed",
                        &StartMenu::OnSettingsButtonPressed);
    UiActions::Register("StartMenu", "OnChallengesButtonPressed",
                        &StartMenu::OnChallengesButtonPressed);
    UiActions::Register("StartMenu", "OnRateButtonPressed", &StartMenu::OnRateButtonPressed);
    UiActions::Register("StartMenu", "OnSkinsButtonPressed", &StartMenu::OnSkinsButtonPressed);
    UiActions::Register("StartMenu", "OnShareButtonPressed", &StartMenu::OnShareButtonPressed);
    UiActions::Register("StartMenu", "OnInstagramButtonClicked",
                        &StartMenu::OnInstagramButtonClicked);
    UiActions::Register("StartOverlay", "OnClick", &StartOverlay::OnClick);
    UiActions::Register("WinMenu", "OnGetRewardsPressed", &WinMenu::OnGetRewardsPressed);
    UiActions::Register("WinMenu", "OnNextPressed", &WinMenu::OnNextPressed);
    UiActions::Register("WinMenu", "OnInstagramOfferAccepted", &WinMenu::OnInstagramOfferAccepted);
    UiActions::Register("BonusWinMenu", "OnClaimPressed", &BonusWinMenu::OnClaimPressed);
    UiActions::Register("BonusWinMenu", "OnNoThanksPressed", &BonusWinMenu::OnNoThanksPressed);
    UiActions::Register("FailMenu", "OnRestartPressed", &FailMenu::OnRestartPressed);
    UiActions::Register("FailMenu", "OnAdButtonPressed", &FailMenu::OnAdButtonPressed);
    UiActions::Register("InGameMenu", "OnResetButtonPressed", &InGameMenu::OnResetButtonPressed);
    // The skip button's press is handled by its own component. InGameMenu only decides whether its
    // SkipButton child is visible.
    UiActions::Register("SkipLevelButton", "OnPressed", &SkipLevelButton::OnPressed);
    UiActions::Register("SettingsMenu", "OnSoundButtonPressed",
                        &SettingsMenu::OnSoundButtonPressed);
    UiActions::Register("SettingsMenu", "OnVibrationButtonPressed",
                        &SettingsMenu::OnVibrationButtonPressed);
    UiActions::Register("SettingsMenu", "OnNotificationsButtonPressed",
                        &SettingsMenu::OnNotificationsButtonPressed);
    // Both handlers end in the same private Close, so the close button and a tap on the background
    // behave alike.
    UiActions::Register("SettingsMenu", "OnCloseClicked", &SettingsMenu::OnCloseClicked);
    UiActions::Register("SettingsMenu", "OnBackgroundPressed", &SettingsMenu::OnBackgroundPressed);
    UiActions::Register("SettingsMenu", "OnConsoleButtonPressed",
                        &SettingsMenu::OnConsoleButtonPressed);
    // Unlike the RateOffer handlers below, this one takes an int, the zero-based star, so its
    // binding has to supply one: 3 for the fourth star.
    UiActions::Register("RateOffer", "OnStarClicked", &RateOffer::OnStarClicked);
    UiActions::Register("RateOffer", "OnRateClicked", &RateOffer::OnRateClicked);
    UiActions::Register("RateOffer", "OnCloseClicked", &RateOffer::OnCloseClicked);
    // Hide serves as the button handler and is also what the message box runs for the back key.
    UiActions::Register("MessageBox", "Hide", &MessageBox::Hide);
    UiActions::Register("ChallengesMenu", "OnBackButtonPressed",
                        &ChallengesMenu::OnBackButtonPressed);
    // Defined inline in the header, where it just forwards to HideChallenge.
    UiActions::Register("ChallengesMenu", "OnChallengeBoxCancelPressed",
                        &ChallengesMenu::OnChallengeBoxCancelPressed);
    UiActions::Register("ChallengesMenuVideoLockBox", "OnClosePressed",
                        &ChallengesMenuVideoLockBox::OnClosePressed);
    UiActions::Register("ChallengeStartMenu", "OnHomeButtonPressed",
                        &ChallengeStartMenu::OnHomeButtonPressed);
}
