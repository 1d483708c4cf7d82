/*
 * Runs the screen shown after a fail, and the restart and skip buttons available during play.
 * OnShow records whether a challenge or a bonus level failed, and the texts, the ad zone and the
 * decline path all depend on those flags. If a second chance is on offer, OnShow starts a
 * countdown that ends by fading it out; pressing the ad button stops the countdown, and the reward
 * sends the Revive event. That event raises reviveUseCount, which limits later offers until a
 * Start event clears it.
 */
#include "framework/common_ui/FailMenu.h"

#include "engine/log/Log.h"
#include "engine/time/Time.h"
#include "engine/ui/UiTree.h"
#include "framework/common_ui/CommonUi.h"
#include "framework/common_ui/MenuCommon.h"
#include "framework/common_ui/MenuLinks.h"
#include "framework/core/EventManager.h"
#include "framework/core/UI/Ui.h"
#include "framework/core/UI/UiManagerBase.h"
#include "framework/core/UI/UiUtil.h"

using Events::Progression::Fail;

void FailMenu::OnCreated() {
    UiElement::OnCreated();
    banner = Obj()->Find("Banner");
    bannerText = Obj()->Find("Banner/Texts");
}

// The event manager must exist by the first run, since it is used here without a check.
void FailMenu::OnFirstRun() {
    auto* bus = EventManager::instance;
    bus->AddListener<Events::Progression::Start>(this, [this] { OnStart(); });
    bus->AddListener<Events::Progression::Revive>(this, [this] { OnRevive(); });
}

// Relies on challengeActive, so the answer is right only after OnShow has set it.
const char* FailMenu::SecondChanceZone() const {
    return challengeActive ? "challenge-second-chance" : "second-chance";
}

bool FailMenu::ShouldShowSecondChance() const {
    // Counts 0 and 1 still allow an offer; at 2 the limit is reached.
    if (reviveUseCount > MAX_REVIVE_USE_COUNT - 1) return false;
    const char* zone = SecondChanceZone();
    return MenuLinks::AdZoneExists(zone) && MenuLinks::IsRewardedAdReady(zone);
}

void FailMenu::OnShow(const UiData& data) {
    // The pointer form of any_cast gives null on a wrong type instead of throwing, so the menu
    // still opens, with progress 0.
    const Fail* given = std::any_cast<Fail>(&data);
    if (!given) engine::Log::Error("FailMenu was shown without the Fail event's data");
    const int32_t progress = given ? given->progressPercent : 0;

    challengeActive = MenuLinks::IsAnyChallengeActive();
    // A challenge takes precedence, so at most one of the two flags is true.
    bonusActive = !challengeActive && MenuLinks::IsBonusLevel();
    if (bannerText) bannerText->SetActive(false);
    text = UiUtil::TextAt(Obj(), "ProgressInfo");
    if (challengeActive) {
        UiUtil::SetText(bannerText.Get(), "Text", "Challenge\nFailed");
        UiUtil::SetText(bannerText.Get(), "LevelNumber",
                        std::to_string(MenuLinks::GetActiveChallengeNumber()));
        if (text) text->SetText("");
    } else {
        UiUtil::SetText(bannerText.Get(), "Text", bonusActive ? "Bonus\nFailed" : "Level\nFailed");
        // The counters do not move on a fail: this is the level just failed.
        UiUtil::SetText(bannerText.Get(), "LevelNumber",
                        std::to_string(bonusActive ? MenuLinks::BonusLevelNumber()
                                                   : MenuLinks::CommonLevelNumber()));
        if (text) text->SetText(std::to_string(progress) + "% Completed");
    }

    // Ends what an earlier show left running. Without this, a menu shown again 4 s into its
    // countdown would lose the new offer after 6 s.
    KillCircleAnimation();
    StopAllRoutines();

    MenuCommon::PopBanner(banner.Get(), 0.25f);
    if (bannerText) bannerText->SetActive(true);

    secondChance = UiUtil::GroupAt(Obj(), "SecondChance");
    if (engine::OpacityGroup* g = secondChance.Get()) {
        // The previous countdown may have left the group transparent and deaf to input, so any
        // fade is stopped before both settings are restored.
        Ui::StopFade(g);
        bool offer = ShouldShowSecondChance();
        g->Obj()->SetActive(offer);
        g->blocksInput = true;
        g->alpha = 1;
        if (offer) StartRoutine(UpdateAdButtonTimeout());
    }

    bool record = !challengeActive && MenuLinks::IsHighscore();
    UiUtil::SetActive(Obj(), "NewRecordTitle", record);
    UiUtil::SetActive(Obj(), "NewRecordScore", record);
    if (record) UiUtil::SetText(Obj(), "NewRecordScore", std::to_string(MenuLinks::Highscore()));

    UiUtil::SetText(Obj(), "DeclineButton/Text",
                    challengeActive ? "Tap to go home"
                    : bonusActive   ? "Tap to continue"
                                    : "Tap to restart");
}

// The circle empties over the same ten unscaled seconds as the wait below, so it is half full
// after 5 s. The circle is only a display: without the image the offer still times out.
engine::Routine FailMenu::UpdateAdButtonTimeout() {
    if (auto* circle = UiUtil::ImageAt(Obj(), "SecondChance/HeartGroup/Circle")) {
        circle->fillAmount = 1;
        // The tween's functions hold a Ref and test it at each use, as the image may be gone
        // before the tween ends.
        engine::Ref<engine::Image> ref(circle);
        circleTweener = engine::Tweens::To<float>(
                            circle, [ref] { return ref ? ref->fillAmount : 0.0f; },
                            [ref](float v) {
                                if (ref) ref->fillAmount = v;
                            },
                            0.0f, SECOND_CHANCE_TIMEOUT)
                            .SetEase(engine::Ease::Linear)
                            .SetUnscaled();
    }
    co_await engine::RealSeconds(SECOND_CHANCE_TIMEOUT);
    if (reviveUseCount <= MAX_REVIVE_USE_COUNT - 1) {
        if (engine::OpacityGroup* g = secondChance.Get()) {
            // It stays active but can no longer be seen or touched.
            g->blocksInput = false;
            Ui::TweenAlpha(g, 0.0f, SECOND_CHANCE_FADE).SetEase(engine::Ease::OutQuad);
        }
    }
}

// The handle is replaced with an empty one, so calling this again, or with no tween started, does
// nothing.
void FailMenu::KillCircleAnimation() {
    if (circleTweener.IsActive()) circleTweener.Kill();
    circleTweener = engine::Tween();
}

void FailMenu::OnAdButtonPressed() {
    // The answer may come after the menu is gone, so the callback tests the reference before using
    // it.
    engine::Ref<FailMenu> self(this);
    MenuLinks::ShowRewardedAd(
        SecondChanceZone(),
        [self] {
            // A reward that comes late revives only the failed level still waiting for it.
            if (self && engine::IsShownOnScreen(self->Obj()))
                EventManager::instance->Call<Events::Progression::Revive>();
        },
        nullptr);
    // The offer no longer times out while the ad is under way.
    KillCircleAnimation();
    // Stopping the tween alone would not be enough: the waiting routine would still fade the offer
    // out.
    StopAllRoutines();
}

void FailMenu::OnRestartPressed() {
    // A failed bonus level is left for the next one due; replaying it would be the only way
    // on.
    if (bonusActive) MenuLinks::LeaveFailedBonusLevel();
    MenuCommon::RestartGameScene();
    // The number is one-based, so the challenge at index 4 is sent as 5, and -1 means there is
    // none.
    int n = MenuLinks::GetActiveChallengeNumber();
    if (MenuLinks::IsAnyChallengeActive() && n != -1)
        if (auto* ui = UiManagerBase::main.Get()) ui->Invoke("ShowChallengeAfterSceneLoad", {n});
}

bool FailMenu::HandleBackButton() {
    OnRestartPressed();
    return true;
}

void InGameMenu::OnShow() {
    auto* skip = UiUtil::GroupAt(Obj(), "SkipButton");
    // Readiness is asked once per show; an ad that becomes ready later does not bring the button
    // up by itself.
    if (CanShowSkipButton())
        Ui::MakeVisible(skip);
    else
        Ui::MakeInvisible(skip);
    // The setting only ever hides the button; when it is true the layout's own state stands.
    if (!CommonUi::Config().showRestartButton) UiUtil::SetActive(Obj(), "RestartButton", false);
}

void InGameMenu::OnResetButtonPressed() {
    EventManager::instance->Call<Events::Progression::Restart>();
}

bool InGameMenu::CanShowSkipButton() {
    return CommonUi::Config().showSkipLevelButton && MenuLinks::IsRewardedAdReady("skip-level");
}

void SkipLevelButton::OnPressed() {
    // Checked before the time scale is touched, so a press outside play changes nothing.
    if (!MessageManager::instance || !MessageManager::instance->AskBool("IsPlaying")) return;
    // The level practically freezes while the ad runs.
    engine::Time::SetTimeScale(AD_TIME_SCALE);
    MenuLinks::ShowRewardedAd(
        "skip-level",
        [] {
            // Restored before the check below, so that a reward which comes too late to skip still
            // gives the game its normal speed.
            engine::Time::SetTimeScale(1);
            // A reward that comes late skips only a level still in play.
            if (MessageManager::instance && MessageManager::instance->AskBool("IsPlaying"))
                EventManager::instance->Call<Events::Progression::SkipLevel>();
        },
        [] { engine::Time::SetTimeScale(1); });
}
