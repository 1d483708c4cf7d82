/*
 * Turns events on the bus into screens going up and coming down. The listeners set in Init show
 * and hide the menus for start, win, fail and revive, and two coroutines add real-time pauses
 * before the in-game and fail menus. OnCreated publishes methods that other code invokes by name
 * and fills the probes in HudLinks; OnDestroyed empties what outlives the object. The state itself
 * belongs to LaneGame, which asks CanStartGame before a tap may start the level.
 */
#include "GameUi.h"

#include "LaneGame.h"
#include "engine/content/Content.h"
#include "engine/log/Log.h"
#include "framework/common_ui/CommonUiComponents.h"
#include "framework/common_ui/FailMenu.h"
#include "framework/common_ui/SettingsMenu.h"
#include "framework/common_ui/StartMenu.h"
#include "framework/common_ui/UiScriptHooks.h"
#include "framework/common_ui/WinMenu.h"
#include "framework/core/EventManager.h"
#include "framework/core/UI/LayoutWidgets.h"
#include "framework/core/UI/UiComponents.h"
#include "framework/core/UI/UiUtil.h"
#include "framework/core/Utils/OS.h"
#include "framework/hud/HudComponents.h"
#include "framework/hud/HudLinks.h"
#include "framework/progression/OfferManager.h"

using namespace Events::Progression;

namespace {
// Widgets of the heads-up display, by class name: they stay up while the level waits.
constexpr const char* LEVEL_NUMBER_INDICATOR = "LevelNumberIndicator";
constexpr const char* PROGRESS_BAR = "ProgressBar";

// Answers false while no LaneGame exists, so the HUD probes can be asked before the game component
// is there or after it has gone.
bool StateIs(LaneGame::State s) {
    return LaneGame::instance && LaneGame::instance->state == s;
}
}  // namespace

void GameUi::OnCreated() {
    AddMethod("ShowMessage", std::function<void(const std::string&)>([this](const std::string& m) {
                  if (MessageBox* box = Show<MessageBox>(false, true)) box->ShowMessage(m);
              }));
    AddMethod("OnAdRequested",
              std::function<void()>([this] { Show<WaitOverlay>(true, false, 2.5f); }));
    AddMethod("OnAdRequestOver",
              std::function<void()>([this] { Hide<WaitOverlay>(true, false, 2.5f); }));
    AddMethod("ShowSettingsMenu", std::function<void()>([this] {
                  Hide<StartMenu>(false, true);
                  Show<SettingsMenu>(false, true);
              }));
    AddMethod("HideSettingsMenu", std::function<void()>([this] {
                  Hide<SettingsMenu>(false, true);
                  ShowStart(0);
              }));
    // The sink captures nothing and looks up the current UI manager for each message, so a message
    // that comes while there is none is dropped.
    Utils::OS::SetMessageSink([](const std::string& message) {
        if (auto* ui = UiManagerBase::main.Get()) ui->Invoke("ShowMessage", {message});
    });
    HudLinks::isPlaying = [] { return StateIs(LaneGame::State::PLAYING); };
    HudLinks::isReadyToPlay = [] { return StateIs(LaneGame::State::READY_TO_PLAY); };
}

void GameUi::OnDestroyed() {
    // The sink and both probes are global and would stay set after this component; emptied here,
    // they no longer answer for a UI that has gone.
    Utils::OS::SetMessageSink({});
    HudLinks::isPlaying = nullptr;
    HudLinks::isReadyToPlay = nullptr;
}

void GameUi::Init() {
    auto* bus = EventManager::instance;
    bus->AddListener<Events::Core::Init>(this, [this] { OnInit(); });
    bus->AddListener<Start>(this, [this] {
        Hide<StartMenu>(false, true);
        StartRoutine(InGameMenuRoutine());
    });
    bus->AddListener<Win>(this, std::function<void(const Win&)>([this](const Win& e) {
                              Hide<InGameMenu>(true, false);
                              HideByClassName(PROGRESS_BAR, true, false);
                              Show<WinMenu>(true, true, 1.0f, UiData(e));
                          }));
    bus->AddListener<Fail>(this, std::function<void(const Fail&)>(
                                     [this](const Fail& e) { StartRoutine(FailRoutine(e)); }));
    bus->AddListener<Revive>(this, [this] {
        Show<InGameMenu>(true, false);
        Hide<FailMenu>(true, true);
    });
}

void GameUi::OnInit() {
    // The widgets are looked up under the canvas; without one the start menu is not shown either.
    if (!canvas) return;
    if (auto* gems = UiUtil::At<InventoryGroup>(canvas->Obj(), "Inventory/Gems")) {
        gems->Init();
        gems->Show();
    }
    ShowStart(START_MENU_DELAY);
    ShowByClassName(PROGRESS_BAR, false, false);
}

// The delay travels to the start menu as its data: START_MENU_DELAY at scene start, 0 on the way
// back from the settings.
void GameUi::ShowStart(float delay) {
    Show<StartMenu>(false, true, 1.0f, UiData(delay));
    ShowByClassName(LEVEL_NUMBER_INDICATOR, false, true);
}

engine::Routine GameUi::InGameMenuRoutine() {
    HideByClassName(LEVEL_NUMBER_INDICATOR, false, true);
    co_await engine::RealSeconds(0.5);
    // The level may have ended during the half second, so the state is asked again; otherwise the
    // in-game menu could come up over an end screen.
    if (StateIs(LaneGame::State::PLAYING)) Show<InGameMenu>(true, false);
}

// Takes the event by value: the coroutine resumes after its pause, when the listener's reference
// may no longer be valid.
engine::Routine GameUi::FailRoutine(Fail data) {
    Hide<InGameMenu>(true, false);
    co_await engine::RealSeconds(FAIL_MENU_DELAY);
    Show<FailMenu>(true, true, 1.0f, UiData(data));
}

// One element outside the three allowed kinds is enough to refuse, for example an open settings
// menu. An empty stack gives true.
bool GameUi::CanStartGame() {
    for (UiElement* e : StackSnapshot())
        if (!IsElementOfType<StartMenu>(e) && !IsElementOfClassName(e, LEVEL_NUMBER_INDICATOR) &&
            !IsElementOfClassName(e, PROGRESS_BAR))
            return false;
    return true;
}

void RegisterGameUiComponents() {
    RegisterUiToolkitComponents();
    RegisterCommonUiComponents();
    RegisterHudComponents();
    engine::ComponentRegistry::Register<OfferManager>("OfferManager");
    engine::ComponentRegistry::Register<GameUi>("GameUi");
    InstallUiScriptHooks();
}
