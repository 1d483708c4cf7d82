/*
 * Plays the win screen and pays out its gems. OnShow resets the menu and starts separate routines
 * whose real-time waits set the order: the badge at 0.4 s, the banner text at 0.5 s, a possible
 * Instagram offer at 0.8 s and the reward or next button at 0.9 s. The fields wasChallenge,
 * wasPerfect and levelRewardGems carry the result from the show to the later button presses. The
 * menu leaves through MenuCommon::RestartGameScene, after a press or by itself for a repeated
 * challenge.
 */
#include "framework/common_ui/WinMenu.h"

#include <cstdio>

#include "engine/log/Log.h"
#include "engine/services/Platform.h"
#include "engine/tween/Tween.h"
#include "engine/ui/UiControls.h"
#include "framework/common_ui/MenuCommon.h"
#include "framework/common_ui/MenuLinks.h"
#include "framework/core/Analytics.h"
#include "framework/core/SocialManager.h"
#include "framework/core/UI/AnimatedUiElement.h"
#include "framework/core/UI/Ui.h"
#include "framework/core/UI/UiUtil.h"
#include "framework/core/Utils/OS.h"
#include "framework/progression/OfferManager.h"

using Events::Progression::Win;

namespace {
void Hide(engine::SceneObject* o) {
    if (o) o->SetActive(false);
}
void ShowAndAppear(engine::SceneObject* o) {
    if (!o) return;
    o->SetActive(true);
    Ui::PlayAppearAnimation(o);
}
}  // namespace

void WinMenu::OnCreated() {
    UiElement::OnCreated();
    banner = Obj()->Find("Banner");
    texts = Obj()->Find("Banner/Texts");
    perfect = Obj()->Find("Perfect");
    rewardButton = Obj()->Find("RewardButton");
    nextButton = Obj()->Find("NextButton");
}

void WinMenu::OnFirstRun() {
    // The platform's listener list may outlast this menu, so the callback tests a Ref and
    // OnDestroyed takes the listener out again by its number.
    engine::Ref<WinMenu> self(this);
    pauseListener_ = engine::Platform::Get().AddPauseListener([self](bool paused) {
        if (self) self->OnApplicationPause(paused);
    });
}

void WinMenu::OnDestroyed() {
    if (pauseListener_) engine::Platform::Get().RemovePauseListener(pauseListener_);
}

void WinMenu::OnApplicationPause(bool pause) {
    // Only set here and not cleared on return, so OpenInstagram still sees that the game was left
    // if the player comes back within its wait.
    if (pause) gameLostFocus = true;
}

void WinMenu::OnShow(const UiData& data) {
    const Win* given = std::any_cast<Win>(&data);
    if (!given) engine::Log::Error("WinMenu was shown without the Win event's data");
    // Without the event's data an all-zero win is used, so the menu still opens and the player is
    // not stuck.
    const Win win = given ? *given : Win(0, false, 0);
    // Routines left from an earlier show would otherwise reveal parts that are being hidden below.
    StopAllRoutines();
    wasChallenge = MenuLinks::IsAnyChallengeActive();

    Hide(texts.Get());
    UiUtil::SetText(texts.Get(), "Text", wasChallenge ? "Challenge\nComplete" : "Level\nComplete");
    // The level counter has already moved on to the next level.
    int number =
        wasChallenge ? MenuLinks::GetActiveChallengeNumber() : MenuLinks::CommonLevelNumber() - 1;
    UiUtil::SetText(texts.Get(), "LevelNumber", std::to_string(number));
    ShowBanner();
    StartRoutine(ShowBannerText());

    Hide(perfect.Get());
    wasPerfect = win.perfect;
    // The perfect badge belongs to common levels; a challenge goes without it.
    if (wasPerfect && !wasChallenge) StartRoutine(ShowPerfect(win));

    rewardsButtonPressed = false;
    Hide(rewardButton.Get());
    Hide(nextButton.Get());
    // OnNextPressed turns the button off, so it has to be made usable again for this show.
    if (auto* b = UiUtil::At<engine::Button>(Obj(), "NextButton")) b->interactable = true;

    instagramOffer = UiUtil::GroupAt(Obj(), "InstagramOffer");
    Ui::MakeInvisible(instagramOffer.Get());

    // A common level, or a challenge finished for the first time, leads to a button. A repeated
    // challenge has nothing to collect and takes the other path.
    if (!wasChallenge || MenuLinks::WasCurrentChallengeFinishedForFirstTime())
        StartRoutine(ShowReward(win));
    else
        StartRoutine(OnChallengeFinishedAgain());
}

void WinMenu::ShowBanner() {
    MenuCommon::PopBanner(banner.Get(), 0.25f);
}

engine::Routine WinMenu::ShowBannerText() {
    co_await engine::RealSeconds(0.5);
    ShowAndAppear(texts.Get());
}

// The win data is taken by value because the routine goes on after OnShow has returned and its
// local copy is gone.
engine::Routine WinMenu::ShowPerfect(Win winData) {
    co_await engine::RealSeconds(0.4);
    perfectReward = UiUtil::GroupAt(Obj(), "Perfect/Reward");
    if (engine::OpacityGroup* g = perfectReward.Get()) {
        g->Obj()->SetActive(true);
        // Room for the longest text, "+-2147483648", which takes 13 characters with the closing
        // zero.
        char reward[16];
        std::snprintf(reward, sizeof reward, "+%d", static_cast<int>(winData.perfectReward));
        UiUtil::SetText(g->Obj(), "Text", reward);
        // Made transparent before the badge appears, so the reward text stays unseen during the
        // tween's delay and then fades in.
        g->alpha = 0;
        // Game time, like the badge's other timings.
        Ui::TweenAlpha(g, 1.0f, 0.5f, true).SetEase(engine::Ease::OutQuad).SetDelay(0.3f);
    }
    ShowAndAppear(perfect.Get());
}

engine::Routine WinMenu::ShowReward(Win data) {
    co_await engine::RealSeconds(0.8);
    if (!wasChallenge && OfferManager::instance &&
        OfferManager::instance->ShouldShowInstagramOffer())
        ShowInstagramOffer();
    co_await engine::RealSeconds(0.1);
    if (data.reward > 0) {
        // The sum is kept for OnRewardPressedInternal. With a reward of 20 and a perfect bonus of
        // 5 it is 25, while the button shows 20 and the badge of a common level shows +5.
        levelRewardGems = data.reward + (data.perfect ? data.perfectReward : 0);
        UiUtil::SetText(rewardButton.Get(), "Text", std::to_string(data.reward));
        ShowAndAppear(rewardButton.Get());
    } else {
        ShowAndAppear(nextButton.Get());
    }
}

engine::Routine WinMenu::OnChallengeFinishedAgain() {
    // A challenge finished again gives nothing; the menu leaves by itself.
    co_await engine::RealSeconds(1.7);
    MenuCommon::RestartGameScene();
}

void WinMenu::OnGetRewardsPressed() {
    if (rewardsButtonPressed) return;
    // The button stays on screen while it animates out, so this flag keeps a second press from
    // paying twice. The next OnShow clears it.
    rewardsButtonPressed = true;
    StartRoutine(OnRewardPressedInternal());
}

engine::Routine WinMenu::OnRewardPressedInternal() {
    // The gems are added before the wait, so they do not depend on the player staying for the
    // animation. The 1.6 s that follow leave time for the particles.
    MenuCommon::AddGems(levelRewardGems);
    Analytics::OnEarnGems(levelRewardGems, wasChallenge ? Analytics::GemSource::CHALLENGE_REWARD
                                                        : Analytics::GemSource::LEVEL_REWARD);
    // Particle counts are the look only; the wallet gets exactly levelRewardGems.
    MenuLinks::AddGemParticles(UiUtil::PositionOf(rewardButton.Get()), REWARD_PARTICLES);
    if (wasPerfect && !wasChallenge) {
        if (engine::OpacityGroup* g = perfectReward.Get()) {
            MenuLinks::AddGemParticles(UiUtil::PositionOf(g->Obj()), PERFECT_PARTICLES);
            Ui::TweenAlpha(g, 0.0f, 0.5f, true).SetEase(engine::Ease::OutQuad);
        }
    }
    Ui::PlayDisappearAnimation(rewardButton.Get());
    co_await engine::RealSeconds(1.6);
    MenuCommon::RestartGameScene();
}

void WinMenu::OnNextPressed() {
    // A second press does nothing.
    if (auto* b = UiUtil::At<engine::Button>(Obj(), "NextButton")) b->interactable = false;
    MenuCommon::RestartGameScene();
}

void WinMenu::ShowInstagramOffer() {
    if (OfferManager::instance) OfferManager::instance->OnShowInstagramOffer();
    Ui::Show(instagramOffer.Get(), false, true);
}

void WinMenu::OnInstagramOfferAccepted() {
    // OnShow does not reset this flag, so the offer pays at most once in the life of this menu
    // object.
    if (instagramOfferAcceptedOnce) return;
    instagramOfferAcceptedOnce = true;
    StartRoutine(OnInstagramOfferAcceptedInternal());
}

engine::Routine WinMenu::OnInstagramOfferAcceptedInternal() {
    Analytics::OnInstagram();
    if (OfferManager::instance) OfferManager::instance->OnInstagramOfferAccepted();
    // Runs beside this routine, so the gems come after 0.3 s without waiting for the 1 s check in
    // OpenInstagram.
    StartRoutine(OpenInstagram());
    co_await engine::RealSeconds(0.3);
    MenuCommon::AddGems(INSTAGRAM_REWARD_GEMS);
    engine::SceneObject* offer = instagramOffer ? instagramOffer->Obj() : nullptr;
    // The offer's first child is the visible part: the particles start from it and it plays the
    // disappearing animation.
    engine::SceneObject* first = offer && offer->ChildCount() > 0 ? offer->GetChild(0) : nullptr;
    MenuLinks::AddGemParticles(UiUtil::PositionOf(first), INSTAGRAM_PARTICLES);
    if (auto* a = first ? first->GetComponent<AnimatedUiElement>() : nullptr) a->Disappear();
    Analytics::OnEarnGems(INSTAGRAM_REWARD_GEMS, Analytics::GemSource::SOCIAL);
}

engine::Routine WinMenu::OpenInstagram() {
    // Cleared before the intent is sent; a pause from earlier in the session would otherwise look
    // like the app opening and suppress the web page.
    gameLostFocus = false;
    engine::Platform::Get().StartIntent({Utils::OS::ACTION_VIEW,
                                         SocialManager::GetInstagramAppLink(),
                                         SocialManager::INSTAGRAM_PACKAGE});
    co_await engine::RealSeconds(1.0);
    // The app link did not take the player out of the game: the web profile instead.
    if (!gameLostFocus) engine::Platform::Get().OpenUrl(SocialManager::GetInstagramWebLink());
}
