#pragma once

#include <cstdint>

#include "engine/math/Math.h"
#include "engine/ui/UiBasics.h"
#include "framework/core/UI/UiElement.h"

// The list of the fifteen challenges, coloured from blue through green and yellow to red,
// with locks, video badges and check marks, and the two pop-ups that start a challenge and
// unlock one with a rewarded video.
class ChallengesMenu : public UiElement {
public:
    static constexpr engine::Color BLUE{0, 167.0f / 255.0f, 1, 1};
    static constexpr engine::Color GREEN{0, 1, 0.3f, 1};
    static constexpr engine::Color YELLOW{1, 1, 0, 1};
    static constexpr engine::Color RED{1, 0, 0, 1};
    static constexpr float APPEAR_INTERVAL = 0.03f;
    static constexpr float APPEAR_INTERVAL_WITH_BOX = 0.015f;
    static constexpr float FINISHED_BRIGHTNESS = 0.75f;

    using UiElement::OnShow;
    void OnShow() override;
    // The back key closes an open pop-up, otherwise the menu; always handled.
    bool HandleBackButton() override;
    void OnBackButtonPressed();

    void ShowChallenge(int challengeIndex);
    void HideChallenge();
    void OnChallengeBoxCancelPressed() { HideChallenge(); }
    void ShowVideoBox(int challengeIndex);
    void HideVideoBox();
    void UpdateButtons() { InitButtonsAppearance(); }
    void OnChallengeClicked(int challengeIndex);

    static bool IsChallengeLocked(int index);
    static bool IsVideoLocked(int index);
    static bool IsAnyChallengeVideoLocked();
    static float GetChallengeBrightness(int index);
    // The colour of an unlocked button at `index` of `count`, before brightness.
    static engine::Color ButtonColor(int index, int count);
    // The grey of a locked button.
    static float LockedGrey(int index, int count);

    engine::Ref<engine::OpacityGroup> challengeBoxGroup, videoBoxGroup;
    engine::Ref<engine::SceneObject> challenges;
    bool initialized = false;

private:
    void Init();
    void InitButtonsAppearance();
    static bool CatchesTouches(const engine::OpacityGroup* group);
    static void ClosePopUp(engine::OpacityGroup* group);
    void OpenPopUp(engine::OpacityGroup* group);
    void HidePopUp(engine::OpacityGroup* group);
    engine::Routine AppearRoutine();
};

// The pop-up that tells what a challenge asks and starts it.
class ChallengesMenuChallengeBox : public engine::Component {
public:
    void OnOpen(int challengeIndex);
};

// The pop-up that unlocks a video-locked challenge with a rewarded ad.
class ChallengesMenuVideoLockBox : public engine::Component {
public:
    static constexpr const char* ZONE = "unlock-challenge";
    static constexpr const char* TRY_LATER = "Please try again later";
    void OnOpen(int challengeIndex);
    void OnClosePressed();

private:
    void OnStartPressed(int challengeIndex);
};

// Marks each entry of the list.
class ChallengesMenuListElement : public engine::Component {};

// The overlay of a challenge level before its first touch, with a button back home.
class ChallengeStartMenu : public UiElement {
public:
    void OnHomeButtonPressed();
};

// A badge that invites the player to try challenges: from level 20 until the first one is
// started.
class ChallengesNotificationController : public engine::Component {
public:
    static constexpr int32_t MIN_LEVEL = 20;

    void OnFirstRun() override;
    void OnFrame() override;
    static bool ShouldShow();

    bool showing = false;

private:
    static bool Wanted();
    engine::OpacityGroup* Group() const;
};
