/*
 * Holds the state of one challenge and its current try. Event callbacks, which are gated by the
 * active flag, end the try through OnFail or complete it through SetProgress, and a first
 * completion is passed on to ChallengesManager.
 */
#include "framework/progression/Challenge.h"

#include "framework/progression/ChallengesManager.h"

Challenge::~Challenge() {
    if (EventManager::instance) EventManager::instance->RemoveListeners(Owner());
}

ListenerOwner Challenge::Owner() const {
    return ListenerOwner::Plain(this, "Challenge");
}

void Challenge::ListenToFail() {
    AddEventListener<Events::Progression::Fail>([this] { OnFail(); });
}

void Challenge::SetActive(bool active_) {
    // Just the change from inactive to active opens a new try; activating an active challenge
    // leaves an ended try ended.
    if (active_ && !active) tryOver = false;
    if (!active_) tryOver = true;
    active = active_;
}

void Challenge::SetProgress(int32_t progress_) {
    progress = progress_;
    if (progress < GetTargetProgress()) return;
    progress = GetTargetProgress();
    // Winning a finished challenge again ends the try but does not report it a second time.
    if (!finished) {
        finished = true;
        OnFinished();
    }
    tryOver = true;
}

void Challenge::OnFinished() {
    if (ChallengesManager::instance) ChallengesManager::instance->OnChallengeFinished();
}

ChallengeWinLevel::ChallengeWinLevel() {
    ListenToFail();
    AddEventListener<Events::Progression::Win>([this] { SetProgress(GetTargetProgress()); });
}
