/*
 * Drives the list of challenges, its two pop-ups, the home button of a running challenge and a
 * badge that points to unplayed challenges. Opening the menu binds the entries once, closes
 * leftover pop-ups, refreshes colours and icons and lets the entries appear one after another. A
 * click leads to the video box while an entry still needs an ad, otherwise to the challenge box; a
 * watched ad unlocks the entry and moves on from the first box to the second. Lock and finish
 * states come from ChallengesManager, so the menu keeps no copy of them and must redraw after a
 * change.
 */
#include "framework/common_ui/ChallengesMenu.h"

#include <cmath>
#include <string>

#include "engine/log/Log.h"
#include "engine/ui/UiControls.h"
#include "engine/ui/UiText.h"
#include "framework/common_ui/MenuCommon.h"
#include "framework/common_ui/MenuLinks.h"
#include "framework/core/SfxManager.h"
#include "framework/core/UI/AnimatedUiElement.h"
#include "framework/core/UI/ScrollRect.h"
#include "framework/core/UI/Ui.h"
#include "framework/core/UI/UiManagerBase.h"
#include "framework/core/UI/UiUtil.h"
#include "framework/progression/ChallengesManager.h"
#include "framework/progression/LevelManager.h"

using engine::Color;
using engine::OpacityGroup;
using engine::SceneObject;

namespace {
constexpr const char* LIST_PATH = "ScrollRect/ListParent/Challenges";

ChallengesManager* Manager() {
    return ChallengesManager::instance;
}

// Null while there is no manager or it is not yet initialized, so callers have to test the result.
Challenge* ChallengeAt(int index) {
    auto* m = Manager();
    return m && m->IsInitialized() ? m->GetChallenge(index) : nullptr;
}

bool IsFinished(int index) {
    return ChallengesManager::IsFinished(index);
}

// Alpha is scaled along with the colour, so a factor below 1 also lowers the opacity.
Color Scaled(Color c, float k) {
    return {c.r * k, c.g * k, c.b * k, c.a * k};
}

void InvokeUi(const char* method) {
    if (auto* ui = UiManagerBase::main.Get())
        ui->Invoke(method);
    else
        engine::Log::Error(std::string("No UI manager for \"") + method + "\"");
}

// Indexes count from 0 and titles from 1: index 0 gives "Challenge #1".
std::string ChallengeTitle(int index) {
    return "Challenge #" + std::to_string(index + 1);
}

// The box's start button gets exactly one action, bound by code.
void SetStartAction(SceneObject* box, std::function<void()> action) {
    auto* start = UiUtil::At<engine::Button>(box, "Box/Buttons/Start");
    if (!start) {
        engine::Log::Error("No button \"Box/Buttons/Start\" under " + box->GetPath());
        return;
    }
    // The box is reused for every challenge. Without clearing both the bindings and the listeners,
    // a press would also run the actions of earlier openings.
    start->onClickBindings.clear();
    start->onClick.RemoveAllListeners();
    start->onClick.AddListener(std::move(action));
}
}  // namespace

// ---- rules

bool ChallengesMenu::IsChallengeLocked(int index) {
    return ChallengesManager::IsChallengeLocked(index);
}

bool ChallengesMenu::IsVideoLocked(int index) {
    return ChallengesManager::IsVideoLocked(index);
}

bool ChallengesMenu::IsAnyChallengeVideoLocked() {
    return ChallengesManager::IsAnyChallengeVideoLocked();
}

float ChallengesMenu::GetChallengeBrightness(int index) {
    return IsFinished(index) ? FINISHED_BRIGHTNESS : 1.0f;
}

// Blends over the list position in three stretches: blue to green over the first 40%, green to
// yellow up to 60%, then yellow to red. With n = 10 the borders are 4 and 6: entry 2 is halfway
// from blue to green, 4 is green, 6 is yellow, and 9 is three quarters of the way to red, since
// pure red would need i = n.
Color ChallengesMenu::ButtonColor(int i, int n) {
    const int a = static_cast<int>(std::floor(0.4 * n));
    const int b = static_cast<int>(std::floor(0.6 * n));
    auto at = [](int k, int from, int to) {
        // An empty stretch gives 0 instead of dividing by zero, as happens for n = 0.
        return to > from ? static_cast<float>(k - from) / static_cast<float>(to - from) : 0.0f;
    };
    if (i < a) return Color::Lerp(BLUE, GREEN, at(i, 0, a));
    if (i < b) return Color::Lerp(GREEN, YELLOW, at(i, a, b));
    return Color::Lerp(YELLOW, RED, at(i, b, n));
}

// Locked entries darken down the list: with n = 10 the first gets 0.70 and the last 0.295,
// approaching but not reaching 0.25.
float ChallengesMenu::LockedGrey(int i, int n) {
    return n > 0 ? 0.45f * static_cast<float>(n - i) / static_cast<float>(n) + 0.25f : 0.25f;
}

// ---- the list

void ChallengesMenu::Init() {
    // A missing group or list is logged and left null; the methods that use them return early or
    // skip the work in that case.
    challengeBoxGroup = UiUtil::GroupAt(Obj(), "ChallengeBox");
    videoBoxGroup = UiUtil::GroupAt(Obj(), "VideoBox");
    if (!challengeBoxGroup) engine::Log::Error("ChallengesMenu: no \"ChallengeBox\" group");
    if (!videoBoxGroup) engine::Log::Error("ChallengesMenu: no \"VideoBox\" group");
    challenges = Obj()->Find(LIST_PATH);
    if (!challenges) {
        engine::Log::Error(std::string("ChallengesMenu: no list \"") + LIST_PATH + "\" under " +
                           Obj()->GetPath());
    } else {
        for (size_t i = 0; i < challenges->ChildCount(); ++i) {
            UiUtil::SetText(challenges->GetChild(i), "NumberLayout/Number", std::to_string(i + 1));
            auto* button = challenges->GetChild(i)->GetComponent<engine::Button>();
            if (!button) {
                engine::Log::Error("ChallengesMenu: entry " + challenges->GetChild(i)->GetPath() +
                                   " has no button");
                continue;
            }
            const int index = static_cast<int>(i);
            // The listener keeps a Ref and tests it before the call, as the menu may be gone by
            // then. The index is copied for each entry.
            engine::Ref<ChallengesMenu> self(this);
            button->onClick.RemoveAllListeners();
            button->onClick.AddListener([self, index] {
                if (self) self->OnChallengeClicked(index);
            });
        }
    }
    // Set even when something was missing, so that the errors above are logged once and not at
    // every opening.
    initialized = true;
}

void ChallengesMenu::OnShow() {
    // Stops an appear sequence still running from the last opening before a new one starts below.
    StopAllRoutines();
    if (!initialized) Init();
    if (auto* scroll = UiUtil::At<ScrollRect>(Obj(), "ScrollRect"))
        scroll->SetNormalizedPosition({1, 1});
    // Closed at once rather than faded, so that a box left open last time does not show up with
    // the menu. This also lets AppearRoutine start at its normal pace.
    ClosePopUp(challengeBoxGroup.Get());
    ClosePopUp(videoBoxGroup.Get());
    InitButtonsAppearance();
    StartRoutine(AppearRoutine());
}

void ChallengesMenu::InitButtonsAppearance() {
    SceneObject* list = challenges.Get();
    if (!list) return;
    const int n = static_cast<int>(list->ChildCount());
    for (int i = 0; i < n; ++i) {
        SceneObject* entry = list->GetChild(static_cast<size_t>(i));
        const bool locked = IsChallengeLocked(i);
        // The lock wins over the video mark, so an entry never shows both icons.
        const bool video = !locked && IsVideoLocked(i);
        const bool finished = IsFinished(i);
        if (auto* image = UiUtil::ImageAt(entry, "Button")) {
            if (locked) {
                // Position and length go into the shade, so adding entries to the layout shifts
                // the colours of the existing ones.
                const float g = LockedGrey(i, n);
                image->color = {g, g, g, 1};
            } else {
                image->color = Scaled(ButtonColor(i, n), GetChallengeBrightness(i));
            }
        }
        UiUtil::SetActive(entry, "Lock", locked);
        UiUtil::SetActive(entry, "NumberLayout/Number", !locked);
        UiUtil::SetActive(entry, "NumberLayout/Video", video);
        if (video) Ui::PlayAppearAnimation(entry->Find("NumberLayout/Video"));
        UiUtil::SetActive(entry, "CheckMark", finished);
        if (finished) Ui::PlayAppearAnimation(entry->Find("CheckMark"));
    }
}

// Works in two passes: all animated entries are made invisible before the first wait, then they
// appear one by one. Refs are kept because an entry can be destroyed during a wait.
engine::Routine ChallengesMenu::AppearRoutine() {
    SceneObject* list = challenges.Get();
    if (!list) co_return;
    std::vector<engine::Ref<AnimatedUiElement>> elements;
    for (size_t i = 0; i < list->ChildCount(); ++i)
        if (auto* e = list->GetChild(i)->GetComponent<AnimatedUiElement>()) {
            e->SetInvisible(true);
            elements.emplace_back(e);
        }
    for (auto& e : elements) {
        if (e) e->Appear(true);
        // The interval is chosen anew at each step, so opening the challenge box halfway changes
        // the pace for the remaining entries.
        co_await engine::RealSeconds(
            CatchesTouches(challengeBoxGroup.Get()) ? APPEAR_INTERVAL_WITH_BOX : APPEAR_INTERVAL);
    }
}

void ChallengesMenu::OnChallengeClicked(int index) {
    // A locked entry opens nothing; this test comes first so that one which also needs a video
    // does not offer its ad too early.
    if (IsChallengeLocked(index)) return;
    if (IsVideoLocked(index))
        ShowVideoBox(index);
    else
        ShowChallenge(index);
}

// ---- pop-ups

bool ChallengesMenu::CatchesTouches(const OpacityGroup* group) {
    // Serves as the test for an open pop-up: the object has to be active and its group has to
    // block input.
    return group && Ui::IsActive(group->Obj()) && group->blocksInput;
}

// The immediate way to close, against the animated one in HidePopUp. The fade is stopped first, so
// that it cannot go on changing a group that is already closed.
void ChallengesMenu::ClosePopUp(OpacityGroup* group) {
    if (!group) return;
    Ui::StopFade(group);
    group->Obj()->SetActive(false);
    group->blocksInput = false;
}

void ChallengesMenu::OpenPopUp(OpacityGroup* group) {
    if (!group) return;
    Ui::FadeIn(group, 1.0f, false);
    Ui::PlayAppearAnimation(group->Obj());
}

void ChallengesMenu::HidePopUp(OpacityGroup* group) {
    if (!group) return;
    Ui::FadeOut(group, 1.0f);
    Ui::PlayDisappearAnimation(group->Obj());
}

void ChallengesMenu::ShowChallenge(int index) {
    // May be reached before the menu was ever shown, when the groups are not looked up yet.
    if (!initialized) Init();
    OpenPopUp(challengeBoxGroup.Get());
    // The box fills in its texts and rebinds its start button for this index at each opening.
    if (auto* g = challengeBoxGroup.Get())
        if (auto* box = g->Obj()->GetComponent<ChallengesMenuChallengeBox>()) box->OnOpen(index);
}

void ChallengesMenu::HideChallenge() {
    HidePopUp(challengeBoxGroup.Get());
}

void ChallengesMenu::ShowVideoBox(int index) {
    if (!initialized) Init();
    OpenPopUp(videoBoxGroup.Get());
    if (auto* g = videoBoxGroup.Get())
        if (auto* box = g->Obj()->GetComponent<ChallengesMenuVideoLockBox>()) box->OnOpen(index);
}

void ChallengesMenu::HideVideoBox() {
    HidePopUp(videoBoxGroup.Get());
}

// Closes one layer per press: the challenge box, else the video box, else the whole menu. Each
// path returns true, so the key counts as handled. The click sound is played only when the menu
// itself closes.
bool ChallengesMenu::HandleBackButton() {
    if (CatchesTouches(challengeBoxGroup.Get())) {
        HideChallenge();
        return true;
    }
    // The video box is a pop-up too: the back key closes it, not the whole menu.
    if (CatchesTouches(videoBoxGroup.Get())) {
        HideVideoBox();
        return true;
    }
    if (SfxManager::instance) SfxManager::instance->Play("click");
    InvokeUi("HideChallengesMenu");
    return true;
}

void ChallengesMenu::OnBackButtonPressed() {
    // Unlike the back key, this closes the menu without looking at open pop-ups.
    InvokeUi("HideChallengesMenu");
}

void ChallengesMenuChallengeBox::OnOpen(int index) {
    std::string description;
    if (auto* m = Manager()) description = m->GetChallengeDescription(index);
    if (auto* t = UiUtil::TextAt(Obj(), "Box/Description")) {
        auto* rect = t->Obj()->GetComponent<engine::UiRect>();
        // Wrapping needs a positive width; without a rect, or with a width of 0, the description
        // is set unwrapped.
        const float width = rect ? rect->sizeDelta.x : 0;
        t->SetText(width > 0 ? t->WrapToWidth(description, width) : description);
    }
    UiUtil::SetText(Obj(), "Box/TopBar/Title", ChallengeTitle(index));
    SetStartAction(Obj(), [index] {
        // The manager is looked up at the press and not kept from the opening, as it may have
        // changed or gone in between.
        auto* m = Manager();
        // A second press while the scene already restarts into the challenge does nothing.
        if (m && !m->IsAnyChallengeActive()) m->StartChallenge(index);
    });
}

void ChallengesMenuVideoLockBox::OnOpen(int index) {
    UiUtil::SetText(Obj(), "Box/TopBar/Title", ChallengeTitle(index));
    engine::Ref<ChallengesMenuVideoLockBox> self(this);
    SetStartAction(Obj(), [self, index] {
        if (self) self->OnStartPressed(index);
    });
}

void ChallengesMenuVideoLockBox::OnStartPressed(int index) {
    engine::Ref<ChallengesMenuVideoLockBox> self(this);
    if (!MenuLinks::CanShowRewardedAd(ZONE)) {
        // No ad can ever come for this zone (the game's own binding serves none): say so
        // rather than do nothing.
        if (auto* ui = UiManagerBase::main.Get())
            ui->Invoke("ShowMessage", {std::string(TRY_LATER)});
        return;
    }
    MenuLinks::ShowRewardedAd(
        ZONE,
        [self, index] {
            // Looked up after the ad, because the manager may have gone while it ran. Without a
            // challenge nothing is unlocked and the boxes stay as they are.
            Challenge* c = ChallengeAt(index);
            if (!c) return;
            c->SetSpecialUnlockConditionComplete(true);
            // The unlock above holds even if this box was destroyed during the ad; only the steps
            // on screen depend on it.
            if (self)
                if (auto* menu = self->Obj()->GetComponentInParent<ChallengesMenu>()) {
                    menu->HideVideoBox();
                    // The entries are refreshed after the unlock, so that the video mark is gone
                    // behind the challenge box opened next.
                    menu->UpdateButtons();
                    menu->ShowChallenge(index);
                }
            // Told last and outside the test for the box, so the manager hears of the watched
            // video even when the menu no longer exists.
            if (auto* m = Manager()) m->OnChallengeVideoWatched();
        },
        nullptr);
}

void ChallengesMenuVideoLockBox::OnClosePressed() {
    if (auto* menu = Obj()->GetComponentInParent<ChallengesMenu>()) menu->HideVideoBox();
}

// ---- challenge level overlay and badge

void ChallengeStartMenu::OnHomeButtonPressed() {
    MenuCommon::RestartGameScene();
    // The number is read before the try is marked over below. Only a number above 0 asks the UI
    // manager to show that challenge again after the scene load.
    const int n = MenuLinks::GetActiveChallengeNumber();
    if (n > 0)
        if (auto* ui = UiManagerBase::main.Get()) ui->Invoke("ShowChallengeAfterSceneLoad", {n});
    MenuLinks::SetChallengeTryOver();
}

// The badge is wanted until the first challenge has been played; without a manager it is not
// wanted at all.
bool ChallengesNotificationController::Wanted() {
    return Manager() && !Manager()->HasAnyChallengeBeenPlayed();
}

bool ChallengesNotificationController::ShouldShow() {
    return MenuLinks::CommonLevelNumber() >= MIN_LEVEL && Wanted();
}

OpacityGroup* ChallengesNotificationController::Group() const {
    return Obj()->GetComponent<OpacityGroup>();
}

void ChallengesNotificationController::OnFirstRun() {
    // Puts the badge into its hidden state and sets `showing` to match, so that OnFrame starts
    // from a known state.
    Ui::PlayDisappearAnimation(Obj());
    if (auto* g = Group()) g->alpha = 0;
    showing = false;
}

void ChallengesNotificationController::OnFrame() {
    const bool wanted = Wanted();
    // Checked every frame, but acts only when the state changes, so the animations are not
    // restarted each time. Hiding depends on Wanted alone: the level limit decides when the badge
    // appears, and a lower level number later does not remove it.
    if (showing && !wanted) {
        Ui::PlayDisappearAnimation(Obj());
        if (auto* g = Group()) g->alpha = 0;
        showing = false;
    } else if (!showing && wanted && MenuLinks::CommonLevelNumber() >= MIN_LEVEL) {
        if (auto* g = Group()) g->alpha = 1;
        Ui::PlayAppearAnimation(Obj());
        showing = true;
    }
}
