/*
 * Walks the built-in player from the start menu into a challenge, one small action per call. Step
 * first carries on a drag in progress, then gives way to dialogs, then works the challenges menu,
 * and only after that tries to open it. There is no stored plan: Due and Target are worked out
 * anew on each call, so a counter reset or a challenge given up changes the next step at once.
 * OnLevelFinished feeds the counters that Due reads.
 */
#include "game/autoplay/AutoPlayerChallenges.h"

#include "engine/app/AppHooks.h"
#include "engine/input/Input.h"
#include "engine/log/Log.h"
#include "engine/ui/UiInput.h"
#include "engine/ui/UiTree.h"
#include "framework/common_ui/ChallengesMenu.h"
#include "framework/common_ui/MenuLinks.h"
#include "framework/progression/ChallengesManager.h"
#include "game/GameScreen.h"
#include "game/UiManager.h"

using engine::Input;
using engine::Vec2;

namespace {
// Differs from AutoPlayer::FINGER, which is 0, so a list drag is a touch of its own.
constexpr int FINGER = 1;
// A whole drag takes ten calls: touch down at frame 0, moves at frames 1 to 8, lift at frame 9.
constexpr int DRAG_FRAMES = 8;
constexpr int MAX_FAILED_TRIES = 3;
constexpr int BAR_PATIENCE_FRAMES = 90;
const std::string MENU = "ChallengesMenu";
const std::string LIST = "ChallengesMenu/ScrollRect/ListParent/Challenges/";

engine::SceneObject* At(const std::string& path) {
    UiManager* ui = UiManager::instance;
    return ui && ui->canvas ? ui->canvas->Obj()->Find(path) : nullptr;
}

bool Shown(const std::string& path) {
    engine::SceneObject* o = At(path);
    return o && engine::IsShownOnScreen(o);
}

bool Press(const std::string& path) {
    // An empty string from the hook counts as a successful press; with no hook installed the
    // answer is false.
    return engine::AppHooks::click && engine::AppHooks::click(path).empty();
}

// Open and taking touches (a closing pop-up fades out without them).
bool Open(const std::string& path) {
    engine::SceneObject* o = At(path);
    auto* g = o ? o->GetComponent<engine::OpacityGroup>() : nullptr;
    return g && engine::IsShownOnScreen(o) && g->blocksInput;
}

void Back() {
    Input::KeyDown(engine::Key::Escape);
    Input::KeyUp(engine::Key::Escape);
}
}  // namespace

bool AutoPlayerChallenges::Due() const {
    return commonWins_ >= every_;
}

int AutoPlayerChallenges::Target() const {
    auto* m = ChallengesManager::instance;
    if (!m || !m->IsInitialized()) return -1;
    // Only the first unfinished challenge counts. If it is locked or was given up, the answer is
    // -1 and later ones are not tried.
    for (int i = 0; i < m->GetChallengeCount(); ++i)
        if (!ChallengesManager::IsFinished(i))
            return ChallengesMenu::IsChallengeLocked(i) || i == givenUp_ ? -1 : i;
    return -1;
}

// Clearing commonWins_ makes Due false, so the player earns a full new round of wins before
// challenges come up again.
void AutoPlayerChallenges::GiveUp(int index, const std::string& why) {
    engine::Log::Warning("The built-in player leaves challenge " + std::to_string(index + 1) +
                         ": " + why);
    givenUp_ = index;
    commonWins_ = 0;
    failedTries_ = 0;
}

void AutoPlayerChallenges::OnLevelFinished(bool challenge, bool won) {
    if (!challenge) {
        if (won) ++commonWins_;
        return;
    }
    // A failed challenge leaves commonWins_ alone, so Due still holds and the same challenge is
    // tried again until the third failure.
    if (won) {
        commonWins_ = 0;
        failedTries_ = 0;
    } else if (++failedTries_ >= MAX_FAILED_TRIES) {
        GiveUp(lastTarget_, "it was failed " + std::to_string(MAX_FAILED_TRIES) + " times");
    }
}

bool AutoPlayerChallenges::Drag() {
    if (dragFrame_ < 0) return false;
    if (dragFrame_ == 0)
        Input::FingerDown(FINGER, dragFrom_);
    else if (dragFrame_ <= DRAG_FRAMES)
        Input::FingerMove(FINGER, dragFrom_ + (dragTo_ - dragFrom_) *
                                                  (static_cast<float>(dragFrame_) / DRAG_FRAMES));
    else
        Input::FingerUp(FINGER);
    // The lift at frame 9 sets the counter to -1, which ends the drag; that call still reports
    // that it acted.
    dragFrame_ = dragFrame_ > DRAG_FRAMES ? -1 : dragFrame_ + 1;
    return true;
}

void AutoPlayerChallenges::Release() {
    // At frame 0 the finger has not touched down yet, so there is nothing to lift.
    if (dragFrame_ > 0) Input::FingerUp(FINGER);
    dragFrame_ = -1;
}

bool AutoPlayerChallenges::InMenu() {
    const int target = Target();
    const bool wanted = Due() && target >= 0;
    if (Open(MENU + "/ChallengeBox")) {
        if (wanted) {
            // Kept because OnLevelFinished hears only won or failed, not which challenge was
            // played.
            lastTarget_ = target;
            return Press(MENU + "/ChallengeBox/Box/Buttons/Start");
        }
        return Press(MENU + "/ChallengeBox/Box/Buttons/Cancel");
    }
    if (Open(MENU + "/VideoBox")) {
        if (wanted && MenuLinks::IsRewardedAdReady(ChallengesMenuVideoLockBox::ZONE))
            return Press(MENU + "/VideoBox/Box/Buttons/Start");
        // After this Target returns -1, so the next calls close what is open and go back out of
        // the menu.
        if (wanted) GiveUp(target, "its video lock needs a rewarded ad and none is ready");
        return Press(MENU + "/VideoBox/Box/CloseButton");
    }
    if (!wanted) {
        Back();
        return true;
    }
    // Challenge indices start at 0 and the entries' names at 1: target 4 is "Challenge5".
    const std::string entry = LIST + "Challenge" + std::to_string(target + 1);
    engine::SceneObject* o = At(entry);
    if (!o) {
        GiveUp(target, "the menu has no entry \"" + entry + "\"");
        return true;
    }
    // Pressed when a finger there would reach it; otherwise the list is dragged its way.
    const Vec2 centre = engine::ScreenRectOf(o).Center();
    if (engine::IsShownOnScreen(o) && engine::UiInput::PressTargetAt(centre) == o)
        return Press(entry);
    const Vec2 screen = GameScreenSize();
    // On a screen 1000 pixels high, an entry centred at y = 100 makes the finger go from 300 to
    // 600, and one at y = 900 from 600 to 300.
    const bool below = centre.y < screen.y * 0.5f;
    dragFrom_ = {screen.x * 0.5f, screen.y * (below ? 0.3f : 0.6f)};
    dragTo_ = {screen.x * 0.5f, screen.y * (below ? 0.6f : 0.3f)};
    dragFrame_ = 0;
    return Drag();
}

bool AutoPlayerChallenges::Step() {
    if (Drag()) return true;
    // A dialog over everything (an offer, a message) is closed first, as for any level.
    if (!UiManager::PathToCloseDialog().empty()) return false;
    if (Shown(MENU)) return InMenu();
    // A challenge level waits with its own overlay: it is played like any level.
    if (MenuLinks::IsAnyChallengeActive() || !Due() || Target() < 0) return false;
    if (Press("StartMenu/ButtonsBar/ChallengesButton")) {
        waited_ = 0;
        return true;
    }
    // The bottom bar slides in a moment after the start menu; without it the challenge
    // waits for a later level.
    if (++waited_ < BAR_PATIENCE_FRAMES) return true;
    // The 90th failed press ends the wait. With the wins cleared, Due turns false and the waiting
    // level can start.
    waited_ = 0;
    commonWins_ = 0;
    return false;
}
