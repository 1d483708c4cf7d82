#pragma once

#include <cstdint>
#include <string>

#include "framework/core/Events.h"
#include "framework/core/SingleInstance.h"
#include "framework/core/UI/UiManagerBase.h"

// The game's UI manager: which screens are up at each moment of a level's cycle (start set
// while the level waits, in-game menu while playing, win or fail menu at the end, settings
// and challenges on request), the win flash, the wait overlay and the message box. The
// gameplay side asks it whether a touch may start the level and whether it took the back key.
class UiManager : public SingleInstance<UiManager, UiManagerBase> {
public:
    static constexpr float START_MENU_DELAY = 0.3f;
    static constexpr float IN_GAME_MENU_DELAY = 0.5f;
    static constexpr float FAIL_MENU_DELAY = 0.6f;
    static constexpr float FLASH_ALPHA = 0.75f;
    static constexpr float FLASH_DURATION = 0.3f;
    static constexpr float WAIT_OVERLAY_FADE_SPEED = 2.5f;

    void Read(engine::FieldReader& r) override;
    void OnCreated() override;
    void OnDestroyed() override;

    void ShowMessage(const std::string& message);
    void ShowSettingsMenu();
    void HideSettingsMenu();
    void ShowChallengesMenu();
    void HideChallengesMenu();
    // The skins shop, behind the start menu's SKINS button.
    void ShowSkinsMenu();
    void HideSkinsMenu();
    void OnAdRequested();
    void OnAdRequestOver();
    bool CanStartGame();
    // An ad on screen first, then the shown elements.
    bool HandleBackButtonPress() override;
    static bool IsPointerOverSceneObject();
    void ShowChallengeAfterSceneLoad(int challengeNumber);
    void OnRoadMapHide();

    // For the built-in player, the UI path a person would press now; empty when there is none.
    // A dialog in the way (message box, rate offer): its closing button.
    static std::string PathToCloseDialog();
    // A finished level: the win menu's reward or next button, or the fail menu's decline.
    static std::string PathToLeaveLevel();
    // A full-screen ad covers the screen (the house ads'), and the button a player closes
    // it with once it may be closed: a rewarded ad's after its countdown. Empty while none
    // can be pressed yet.
    static bool IsAdShown();
    static std::string PathToCloseAd();
    // The screens on show now, by name, comma-separated; "nothing" when none is.
    static std::string ShownScreens();

    bool hasGemGroup = false, hasKeyGroup = false, hasScoreGroup = false, hasProgressBar = false;
    engine::Ref<InventoryGroup> gemGroup, keyGroup;
    int32_t challengeToShowAfterSceneLoad = -1;
    bool wasBonusLevel = false;
    bool wasChallenge = false;
    bool bonusLevelIndicatorDisappeared = false;

protected:
    void Init() override;

private:
    void OnInit();
    void OnStart();
    void OnWin(const Events::Progression::Win& data);
    void OnFail(const Events::Progression::Fail& data);
    void OnRevive();
    void ShowWinMenu(const Events::Progression::Win& data);
    void ShowBonusWinMenu();
    void ShowFlash();
    void ShowStartMenu(float delay);
    void ShowChallengeStartMenu(float delay);
    engine::Routine StartRoutineBody();
    engine::Routine DeathRoutine(Events::Progression::Fail data);
    engine::Routine BonusBannerRoutine();
    engine::Routine ChallengeStartMenuRoutine(float delay);
    void RegisterMethods();
};
