/*
 * Decides which menus and heads-up groups are on screen as a level waits, starts, is won or lost,
 * or is revived. Init subscribes to the event bus; OnInit then puts up the opening screens of each
 * level, and the other event handlers swap them, using routines where a menu must wait. Code
 * elsewhere can also call in by method name, through RegisterMethods. OnInit stores whether the
 * level is a bonus level or a challenge, and later handlers rely on those values. The static
 * functions at the end look at the current screen and answer with object paths or names.
 */
#include "game/UiManager.h"

#include "engine/content/Content.h"
#include "engine/input/Input.h"
#include "engine/log/Log.h"
#include "engine/tween/Tween.h"
#include "engine/ui/UiInput.h"
#include "engine/ui/UiText.h"
#include "engine/ui/UiTree.h"
#include "framework/ads/AdManager.h"
#include "framework/common_ui/ChallengesMenu.h"
#include "framework/common_ui/FailMenu.h"
#include "framework/common_ui/MenuLinks.h"
#include "framework/common_ui/SettingsMenu.h"
#include "framework/common_ui/StartMenu.h"
#include "framework/common_ui/WinMenu.h"
#include "framework/core/EventManager.h"
#include "framework/core/UI/LayoutWidgets.h"
#include "framework/core/UI/UiUtil.h"
#include "framework/core/Utils/OS.h"
#include "framework/hud/HudLinks.h"
#include "framework/hud/ScoreGroup.h"
#include "game/CloseCall.h"
#include "game/GameManager.h"
#include "game/SkinsMenu.h"

using namespace Events::Progression;

namespace {
// Widgets whose classes other modules own, shown and hidden by class name.
constexpr const char* LEVEL_NUMBER_INDICATOR = "LevelNumberIndicator";
constexpr const char* PROGRESS_BAR = "ProgressBar";
constexpr const char* SCORE_GROUP = "ScoreGroup";
constexpr const char* BONUS_LEVEL_GROUP = "BonusLevelGroup";
constexpr const char* BONUS_WIN_MENU = "BonusWinMenu";
constexpr const char* CHALLENGES_MENU = "ChallengesMenu";
constexpr const char* CHALLENGE_START_MENU = "ChallengeStartMenu";

// False when there is no GameManager, so neither "playing" nor "ready to play" holds before the
// game exists.
bool StateIs(GameManager::State s) {
    return GameManager::instance && GameManager::instance->state == s;
}
}  // namespace

// A group is shown only if its flag is set. For gems and keys the pointer found in OnInit is
// tested as well, since the flag does not prove that the layout holds the object.
void UiManager::Read(engine::FieldReader& r) {
    r.Optional("hasGemGroup", hasGemGroup);
    r.Optional("hasKeyGroup", hasKeyGroup);
    r.Optional("hasScoreGroup", hasScoreGroup);
    r.Optional("hasProgressBar", hasProgressBar);
}

void UiManager::OnCreated() {
    RegisterMethods();
    // Notices for the player (a store app that is not installed) go to the message box.
    Utils::OS::SetMessageSink([](const std::string& message) {
        // The manager is looked up at each message instead of being captured, so the sink holds no
        // pointer to this object. With no main manager the text goes to the log.
        if (auto* ui = UiManagerBase::main.Get())
            ui->Invoke("ShowMessage", {message});
        else
            engine::Log::Info(message);
    });
    // These hooks let the heads-up widgets ask for the game's state without knowing GameManager;
    // they capture nothing and read the state at each call.
    HudLinks::isPlaying = [] { return StateIs(GameManager::State::PLAYING); };
    HudLinks::isReadyToPlay = [] { return StateIs(GameManager::State::READY_TO_PLAY); };
}

// The sink and both hooks are global and would outlive this object, so everything OnCreated
// installed is taken out again here.
void UiManager::OnDestroyed() {
    Utils::OS::SetMessageSink({});
    HudLinks::isPlaying = nullptr;
    HudLinks::isReadyToPlay = nullptr;
}

// The strings are the names that Invoke looks up, as the message sink does with "ShowMessage".
// Renaming a C++ method leaves its string as it was; changing a string breaks its callers at run
// time, not at compile time.
void UiManager::RegisterMethods() {
    AddMethod("ShowMessage", std::function<void(const std::string&)>(
                                 [this](const std::string& m) { ShowMessage(m); }));
    AddMethod("OnAdRequested", std::function<void()>([this] { OnAdRequested(); }));
    AddMethod("OnAdRequestOver", std::function<void()>([this] { OnAdRequestOver(); }));
    AddMethod("ShowSettingsMenu", std::function<void()>([this] { ShowSettingsMenu(); }));
    AddMethod("HideSettingsMenu", std::function<void()>([this] { HideSettingsMenu(); }));
    AddMethod("ShowChallengesMenu", std::function<void()>([this] { ShowChallengesMenu(); }));
    AddMethod("HideChallengesMenu", std::function<void()>([this] { HideChallengesMenu(); }));
    AddMethod("ShowSkinsMenu", std::function<void()>([this] { ShowSkinsMenu(); }));
    AddMethod("HideSkinsMenu", std::function<void()>([this] { HideSkinsMenu(); }));
    AddMethod("ShowChallengeAfterSceneLoad",
              std::function<void(int)>([this](int n) { ShowChallengeAfterSceneLoad(n); }));
    AddMethod("OnRoadMapHide", std::function<void()>([this] { OnRoadMapHide(); }));
    AddMethod("CanStartGame", std::function<void()>([this] { CanStartGame(); }));
    AddMethod("HandleBackButtonPress", std::function<void()>([this] { HandleBackButtonPress(); }));
    AddMethod("IsPointerOverSceneObject",
              std::function<void()>([] { IsPointerOverSceneObject(); }));
}

// Needs EventManager::instance to exist already, as it is used without a test. The subscriptions
// are made under `this`, and OnInit runs again at each Core::Init event.
void UiManager::Init() {
    auto* bus = EventManager::instance;
    bus->AddListener<Events::Core::Init>(this, [this] { OnInit(); });
    bus->AddListener<Start>(this, [this] { OnStart(); });
    bus->AddListener<Fail>(this,
                           std::function<void(const Fail&)>([this](const Fail& e) { OnFail(e); }));
    bus->AddListener<Win>(this,
                          std::function<void(const Win&)>([this](const Win& e) { OnWin(e); }));
    bus->AddListener<Revive>(this, [this] { OnRevive(); });
    // A close call is praised, and scored, by the score display.
    bus->AddListener<Events::Gameplay::CloseCall>(
        this, std::function<void(const Events::Gameplay::CloseCall&)>(
                  [this](const Events::Gameplay::CloseCall& e) {
                      if (hasScoreGroup && ScoreGroup::instance)
                          ScoreGroup::instance->ShowVerbalReward(e.tier);
                  }));
}

// Chooses the opening screens in three ways: a challenge gets its own start menu, a bonus level
// gets a banner and no start menu, and any other level gets the same set as when the road map
// closes. Without a canvas nothing is set up.
void UiManager::OnInit() {
    if (!canvas) return;
    engine::SceneObject* root = canvas->Obj();
    engine::SceneObject* inventory = root->FindOrNull("Inventory");
    if (inventory) inventory->SetActive(true);
    if (engine::SceneObject* effects = root->FindOrNull("InventoryEffects"))
        effects->SetActive(true);
    // Looked up again at each Init; a layout without "Inventory" leaves both pointers null, which
    // every later use tests for.
    gemGroup = inventory ? UiUtil::At<InventoryGroup>(inventory, "Gems") : nullptr;
    keyGroup = inventory ? UiUtil::At<InventoryGroup>(inventory, "Keys") : nullptr;
    for (auto* g : {gemGroup.Get(), keyGroup.Get()})
        if (g) {
            // Both groups start hidden, so the branches below need only show the ones they want;
            // in a challenge the gems simply stay hidden.
            g->Init();
            g->Hide();
        }

    // Stored for the whole level, because OnWin marks the challenge try as over before ShowWinMenu
    // needs to know.
    wasChallenge = MenuLinks::IsAnyChallengeActive();
    if (wasChallenge) {
        // A challenge is never a bonus level, whatever the level before it was.
        wasBonusLevel = false;
        if (hasKeyGroup && keyGroup) keyGroup->Hide();
        if (hasProgressBar) ShowByClassName(PROGRESS_BAR, false, false);
        ShowChallengeStartMenu(START_MENU_DELAY);
        EventManager::instance->Call<Events::UI::WorldNoLongerOccluded>();
    } else {
        wasBonusLevel = MenuLinks::IsBonusLevel();
        if (wasBonusLevel) {
            StartRoutine(BonusBannerRoutine());
            if (hasGemGroup && gemGroup) gemGroup->Show();
            if (hasKeyGroup && keyGroup) keyGroup->Hide();
            if (hasScoreGroup) ShowByClassName(SCORE_GROUP, false, false);
        } else {
            OnRoadMapHide();
        }
    }

    // Comes after the branches above, since ShowChallengesMenu hides the start menu and level
    // number they may have put up. The stored number counts from 1 and the index from 0, so
    // challenge 3 becomes index 2. A finished challenge opens the menu without being picked in it.
    // Going back to -1, which means none, makes this happen once.
    if (challengeToShowAfterSceneLoad != -1) {
        ShowChallengesMenu();
        int index = challengeToShowAfterSceneLoad - 1;
        if (!MenuLinks::IsChallengeFinished(index))
            if (auto* menu = Get<ChallengesMenu>()) menu->ShowChallenge(index);
        challengeToShowAfterSceneLoad = -1;
    }
}

// Puts up everything an ordinary level shows while it waits for the player. OnInit uses it
// directly, and it can also be called by name.
void UiManager::OnRoadMapHide() {
    ShowStartMenu(START_MENU_DELAY);
    ShowByClassName(LEVEL_NUMBER_INDICATOR, false, true);
    if (hasProgressBar) ShowByClassName(PROGRESS_BAR, false, false);
    if (hasScoreGroup) ShowByClassName(SCORE_GROUP, false, false);
    if (hasGemGroup && gemGroup) gemGroup->Show();
    if (hasKeyGroup && keyGroup) keyGroup->Show();
}

// The delay travels to the menu as its data: START_MENU_DELAY when a level opens, 0 when the
// player comes back from another menu.
void UiManager::ShowStartMenu(float delay) {
    Show<StartMenu>(false, true, 1.0f, UiData(delay));
}

engine::Routine UiManager::BonusBannerRoutine() {
    bonusLevelIndicatorDisappeared = false;
    co_await engine::RealSeconds(0.2);
    ShowByClassName(BONUS_LEVEL_GROUP, false, true);
    co_await engine::RealSeconds(2.0);
    if (!bonusLevelIndicatorDisappeared) {
        HideByClassName(BONUS_LEVEL_GROUP, false, true);
        bonusLevelIndicatorDisappeared = true;
    }
}

void UiManager::ShowChallengeStartMenu(float delay) {
    StartRoutine(ChallengeStartMenuRoutine(delay));
}

engine::Routine UiManager::ChallengeStartMenuRoutine(float delay) {
    if (delay > 0) co_await engine::RealSeconds(delay);
    // Tested after the wait, because the player may have started the level in the meantime; the
    // menu would then appear over play.
    if (StateIs(GameManager::State::READY_TO_PLAY))
        ShowByClassName(CHALLENGE_START_MENU, false, true);
}

void UiManager::OnStart() {
    StartRoutine(StartRoutineBody());
}

// Takes down the menu the level opened with. Challenges and bonus levels leave early, so at the
// start only an ordinary level gets the in-game menu.
engine::Routine UiManager::StartRoutineBody() {
    if (MenuLinks::IsAnyChallengeActive()) {
        HideByClassName(CHALLENGE_START_MENU, false, true);
        co_return;
    }
    Hide<StartMenu>(false, true);
    if (MenuLinks::IsBonusLevel()) co_return;
    co_await engine::RealSeconds(IN_GAME_MENU_DELAY);
    // A level that already ended gets no in-game menu.
    if (StateIs(GameManager::State::PLAYING)) Show<InGameMenu>(true, false);
}

void UiManager::OnWin(const Win& data) {
    Hide<InGameMenu>(true, false);
    if (wasBonusLevel && !bonusLevelIndicatorDisappeared) {
        HideByClassName(BONUS_LEVEL_GROUP, false, false);
        bonusLevelIndicatorDisappeared = true;
    }
    ShowFlash();
    if (MenuLinks::IsAnyChallengeActive()) {
        MenuLinks::SetChallengeTryOver();
        int n = MenuLinks::GetActiveChallengeNumber();
        // The challenges menu opens again after the next Init.
        if (n != -1) challengeToShowAfterSceneLoad = n;
    }
    // Uses the value stored by OnInit, so the win screen fits the level that was played even if
    // the current level has moved on since.
    if (wasBonusLevel)
        ShowBonusWinMenu();
    else
        ShowWinMenu(data);
}

// The progress bar, score and level number make way for the win menu. Gems and keys come back only
// outside challenges, and only if they are not showing already, so a visible group is not shown a
// second time.
void UiManager::ShowWinMenu(const Win& data) {
    if (hasProgressBar) HideByClassName(PROGRESS_BAR, true, false);
    if (hasScoreGroup) HideByClassName(SCORE_GROUP, true, false);
    Show<WinMenu>(true, true, 1.0f, UiData(data));
    HideByClassName(LEVEL_NUMBER_INDICATOR, false, true);
    if (!wasChallenge) {
        if (hasGemGroup && gemGroup && !gemGroup->IsShowing()) gemGroup->Show();
        if (hasKeyGroup && keyGroup && !keyGroup->IsShowing()) keyGroup->Show();
    }
}

void UiManager::ShowBonusWinMenu() {
    if (hasScoreGroup) HideByClassName(SCORE_GROUP, true, false);
    ShowByClassName(BONUS_WIN_MENU, true, true);
}

void UiManager::OnFail(const Fail& data) {
    StartRoutine(DeathRoutine(data));
}

// The event is taken by value on purpose: the routine sleeps before it uses the data, and by then
// the event passed to OnFail may be gone. A reference here would dangle.
engine::Routine UiManager::DeathRoutine(Fail data) {
    Hide<InGameMenu>(true, false);
    co_await engine::RealSeconds(FAIL_MENU_DELAY);
    Show<FailMenu>(true, true, 1.0f, UiData(data));
}

// Undoes what DeathRoutine did. A challenge had no in-game menu from StartRoutineBody, so none is
// brought back for it.
void UiManager::OnRevive() {
    if (!wasChallenge) Show<InGameMenu>(true, false);
    Hide<FailMenu>(true, true);
}

void UiManager::ShowFlash() {
    Flash* flash = Get<Flash>();
    engine::OpacityGroup* g = flash ? flash->Group() : nullptr;
    if (!g) return;
    // A fade still running from an earlier flash would go on changing the alpha that is set below.
    Ui::StopFade(g);
    g->Obj()->SetActive(true);
    g->alpha = FLASH_ALPHA;
    // The flash object may be destroyed before the fade ends, so the callback holds a Ref and
    // tests it before switching the object off.
    engine::Ref<engine::OpacityGroup> ref(g);
    Ui::TweenAlpha(g, 0.0f, FLASH_DURATION).OnComplete([ref] {
        if (ref) ref->Obj()->SetActive(false);
    });
}

// Forms a pair with HideSettingsMenu: whatever is hidden here, the start menu, the level number
// and the cross-promotion ad, has to be brought back there.
void UiManager::ShowSettingsMenu() {
    Hide<StartMenu>(false, true);
    HideByClassName(LEVEL_NUMBER_INDICATOR, false, true);
    Show<SettingsMenu>(false, true);
    MenuLinks::HideCrossPromotionAd();
}

void UiManager::HideSettingsMenu() {
    ShowStartMenu(0);
    ShowByClassName(LEVEL_NUMBER_INDICATOR, false, true);
    Hide<SettingsMenu>(false, true);
    MenuLinks::ShowCrossPromotionAd();
}

void UiManager::ShowChallengesMenu() {
    Hide<StartMenu>(false, true);
    HideByClassName(LEVEL_NUMBER_INDICATOR, false, true);
    ShowByClassName(CHALLENGES_MENU, false, false);
    if (hasKeyGroup && keyGroup && keyGroup->IsShowing()) keyGroup->Hide();
    // Must be matched by WorldNoLongerOccluded. HideChallengesMenu sends it when the menu is
    // closed, and OnInit sends it when a level opens as a challenge, a path that does not pass
    // through HideChallengesMenu.
    EventManager::instance->Call<Events::UI::WorldOccluded>();
}

void UiManager::HideChallengesMenu() {
    // If the start menu is still active it only replays its appearing animation; otherwise it is
    // shown again without delay, together with the level number.
    if (IsActive<StartMenu>()) {
        Ui::PlayAppearAnimation(Get<StartMenu>()->Obj());
    } else {
        ShowStartMenu(0);
        ShowByClassName(LEVEL_NUMBER_INDICATOR, false, true);
    }
    HideByClassName(CHALLENGES_MENU, false, false);
    if (hasKeyGroup && keyGroup) keyGroup->Show();
    EventManager::instance->Call<Events::UI::WorldNoLongerOccluded>();
}

// Calls are ignored unless the start menu is up and the shop is not. The keys are put away but the
// gem group is left alone, as gems are what the shop spends.
void UiManager::ShowSkinsMenu() {
    // Only from the start menu: the level waits behind the shop.
    if (!IsActive<StartMenu>() || IsActive<SkinsMenu>()) return;
    Hide<StartMenu>(false, true);
    HideByClassName(LEVEL_NUMBER_INDICATOR, false, true);
    Show<SkinsMenu>(false, true);
    // The progress bar draws over every screen; the shop's preview sits where it is.
    if (hasProgressBar) HideByClassName(PROGRESS_BAR, false, false);
    if (hasKeyGroup && keyGroup && keyGroup->IsShowing()) keyGroup->Hide();
    MenuLinks::HideCrossPromotionAd();
}

void UiManager::HideSkinsMenu() {
    // Without this test a call while the shop is closed would put the start menu and the level
    // number over whatever is on screen.
    if (!IsActive<SkinsMenu>()) return;
    ShowStartMenu(0);
    ShowByClassName(LEVEL_NUMBER_INDICATOR, false, true);
    Hide<SkinsMenu>(false, true);
    if (hasProgressBar) ShowByClassName(PROGRESS_BAR, false, false);
    if (hasKeyGroup && keyGroup) keyGroup->Show();
    MenuLinks::ShowCrossPromotionAd();
}

// The overlay stays up until OnAdRequestOver, so each request has to end with that call, whatever
// its outcome.
void UiManager::OnAdRequested() {
    Show<WaitOverlay>(true, false, WAIT_OVERLAY_FADE_SPEED);
}

void UiManager::OnAdRequestOver() {
    Hide<WaitOverlay>(true, false, WAIT_OVERLAY_FADE_SPEED);
}

void UiManager::ShowMessage(const std::string& message) {
    if (MessageBox* box = Show<MessageBox>(false, true)) box->ShowMessage(message);
}

// Only stores the number; the menu opens at the end of the next OnInit.
void UiManager::ShowChallengeAfterSceneLoad(int challengeNumber) {
    challengeToShowAfterSceneLoad = challengeNumber;
}

// Works by a list of what is allowed: any other element on the stack, such as the settings menu or
// a message box, keeps the level from starting. A new element that sits on the stack while the
// level waits must be added here, or the level can't be started.
bool UiManager::CanStartGame() {
    for (UiElement* e : StackSnapshot()) {
        // The heads-up groups stay on the stack while the level waits; they never block it.
        bool allowed =
            IsElementOfType<StartMenu>(e) || IsElementOfClassName(e, CHALLENGE_START_MENU) ||
            IsElementOfClassName(e, LEVEL_NUMBER_INDICATOR) ||
            IsElementOfClassName(e, BONUS_LEVEL_GROUP) || IsElementOfClassName(e, SCORE_GROUP) ||
            IsElementOfClassName(e, PROGRESS_BAR);
        if (!allowed) return false;
    }
    return true;
}

bool UiManager::HandleBackButtonPress() {
    // An ad on screen is above every menu.
    if (AdManager::HandleBackButton()) return true;
    return UiManagerBase::HandleBackButtonPress();
}

// Without touches the pointer's position alone decides. With touches only the first one counts,
// and it must be over the UI while some UI object is selected; a touch on a part that selects
// nothing is reported as not over the UI.
bool UiManager::IsPointerOverSceneObject() {
    using engine::Input;
    if (Input::TouchCount() == 0)
        return engine::UiInput::IsPointerOverUiObject(Input::PointerPosition());
    return engine::UiInput::IsPointerOverUiObject(Input::GetTouch(0).position) &&
           engine::UiInput::SelectedObject() != nullptr;
}

namespace {
// The main manager's; none before it is loaded.
std::string Pressable(std::initializer_list<const char*> paths) {
    // An empty string is the answer for "nothing to press", here and in the path functions below.
    return UiManager::instance ? UiManager::instance->FirstPressable(paths) : "";
}
}  // namespace

std::string UiManager::PathToCloseDialog() {
    // A player who does not want to rate gives one star and presses rate: the offer closes
    // without the store.
    return Pressable(
        {"MessageBox/Box/OkButton", "RateOffer/Box/RateButton", "RateOffer/Box/Stars/Star1"});
}

namespace {
constexpr const char* AD_LAYER = "DemoAd";
const char* const AD_SCREENS[] = {"Interstitial", "Rewarded"};
// Compared letter for letter with the countdown's label in PathToCloseAd. If the label's wording
// changes and this does not, no close button is offered while the countdown is visible.
constexpr const char* REWARD_EARNED = "Reward earned";
}  // namespace

bool UiManager::IsAdShown() {
    UiManager* ui = UiManager::instance;
    if (!ui || !ui->canvas) return false;
    // Asked every frame: the ad layer is looked up among the canvas's children once.
    engine::SceneObject* layer = ui->canvas->Obj()->FindOrNull(AD_LAYER);
    if (!layer) return false;
    for (const char* path : AD_SCREENS) {
        engine::SceneObject* o = layer->FindOrNull(path);
        if (o && engine::IsShownOnScreen(o)) return true;
    }
    return false;
}

// As long as the rewarded ad's countdown is visible and does not yet say that the reward is
// earned, the answer is empty, so the ad is not closed too early. With no countdown on screen the
// close buttons of both kinds of ad are considered.
std::string UiManager::PathToCloseAd() {
    UiManager* ui = UiManager::instance;
    if (!ui || !ui->canvas) return "";
    if (engine::SceneObject* countdown = ui->canvas->Obj()->FindOrNull("DemoAd/Rewarded/Countdown"))
        if (engine::IsShownOnScreen(countdown)) {
            auto* text = countdown->GetComponent<engine::Text>();
            if (!text || text->ShownText() != REWARD_EARNED) return "";
        }
    return Pressable({"DemoAd/Rewarded/CloseButton", "DemoAd/Interstitial/CloseButton"});
}

// Covers the endings of a level: won, failed and bonus. These are names of layout objects, so
// renaming a button there needs the same change here.
std::string UiManager::PathToLeaveLevel() {
    return Pressable({"WinMenu/RewardButton", "WinMenu/NextButton", "FailMenu/DeclineButton",
                      "BonusWinMenu/NoThanksButton"});
}

// Looks only at the canvas's direct children and joins the visible ones with commas in child
// order, for example "Inventory,StartMenu". With no manager, no canvas or nothing visible the
// answer is "nothing", never an empty string.
std::string UiManager::ShownScreens() {
    std::string shown;
    UiManager* ui = UiManager::instance;
    engine::SceneObject* root = ui && ui->canvas ? ui->canvas->Obj() : nullptr;
    for (size_t i = 0; root && i < root->ChildCount(); ++i) {
        engine::SceneObject* o = root->GetChild(i);
        if (!engine::IsShownOnScreen(o)) continue;
        if (!shown.empty()) shown += ",";
        shown += o->GetName();
    }
    return shown.empty() ? "nothing" : shown;
}
