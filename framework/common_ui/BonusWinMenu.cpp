/*
 * Reveals the result of a bonus level step by step and handles the choice between claiming extra
 * gems and declining. OnShow resets the state and starts OnBonusComplete, which hides the parts
 * and brings them in on a timer. A claim goes through a rewarded ad to the pay-out routine, a
 * refusal straight to the restart. Both paths clear showing_, which is what makes later presses do
 * nothing.
 */
#include "framework/common_ui/BonusWinMenu.h"

#include <string>

#include "engine/log/Log.h"

#include "framework/common_ui/MenuCommon.h"
#include "framework/common_ui/MenuLinks.h"
#include "framework/core/Analytics.h"
#include "framework/core/UI/Ui.h"
#include "framework/core/UI/UiUtil.h"
#include "framework/progression/GemManager.h"

namespace {
// Objects with an opacity group are hidden through it, others by deactivating them; null is
// ignored. ShowObject makes the same choice, so the two undo each other.
void HideObject(engine::SceneObject* o) {
    if (auto* g = o ? o->GetComponent<engine::OpacityGroup>() : nullptr)
        Ui::Hide(g, false, false);
    else if (o)
        o->SetActive(false);
}
void ShowObject(engine::SceneObject* o, bool fade, bool animated) {
    if (auto* g = o ? o->GetComponent<engine::OpacityGroup>() : nullptr)
        Ui::Show(g, fade, animated);
    else if (o) {
        o->SetActive(true);
        if (animated) Ui::PlayAppearAnimation(o);
    }
}
}  // namespace

void BonusWinMenu::OnDestroyed() {
    if (instance == this) instance = nullptr;
}

void BonusWinMenu::OnShow() {
    if (!instance) instance = this;
    showing_ = true;
    // Can be cleared here because an ad still running from an earlier show fails the showId_ test
    // and will not touch the flag again.
    claimPending_ = false;
    ++showId_;
    // A reveal left over from an earlier show would otherwise run interleaved with the new one.
    StopAllRoutines();
    StartRoutine(OnBonusComplete());
}

void BonusWinMenu::OnHide() {
    showing_ = false;
}

engine::Routine BonusWinMenu::OnBonusComplete() {
    banner = Obj()->Find("Banner");
    texts = Obj()->Find("Banner/Texts");
    claimButton = Obj()->Find("ClaimButton");
    noThanksButton = Obj()->Find("NoThanksButton");
    // Done before the first wait, so that no part is seen ahead of its turn.
    for (auto* o : {banner.Get(), texts.Get(), claimButton.Get(), noThanksButton.Get()})
        HideObject(o);
    collectedGems = GemManager::instance ? GemManager::instance->currentLevelGemsCollected : 0;
    if (engine::Trace::Enabled())
        engine::Trace::Line("bonus win menu " + std::to_string(collectedGems) + " gems");
    collectedGroup = Obj()->Find("CollectedGroup");
    UiUtil::SetText(collectedGroup.Get(), "GemGroup/Text", std::to_string(collectedGems));
    HideObject(collectedGroup.Get());
    co_await engine::RealSeconds(0.5);

    ShowObject(banner.Get(), false, true);
    ShowBanner();
    // Runs beside this routine. Counted from the start, the banner comes at about 0.5 s, its texts
    // at 1.0 s, the gems at 1.4 s, the claim button at 1.9 s and the no-thanks button at 4.9 s.
    StartRoutine(ShowBannerText());
    co_await engine::RealSeconds(0.6);
    co_await engine::RealSeconds(0.3);

    ShowObject(collectedGroup.Get(), false, true);
    co_await engine::RealSeconds(0.5);

    UiUtil::SetText(claimButton.Get(), "Text", "CLAIM x" + std::to_string(CLAIM_MULTIPLIER));
    ShowObject(claimButton.Get(), false, true);
    co_await engine::RealSeconds(3.0);

    ShowObject(noThanksButton.Get(), true, false);
}

void BonusWinMenu::ShowBanner() {
    MenuCommon::PopBanner(banner.Get(), 0.2f);
}

engine::Routine BonusWinMenu::ShowBannerText() {
    co_await engine::RealSeconds(0.5);
    if (engine::SceneObject* t = texts.Get()) {
        t->SetActive(true);
        Ui::PlayAppearAnimation(t);
    }
}

void BonusWinMenu::OnClaimPressed() {
    // Only while the offer stands, and one ad at a time: a press while one is fetched or
    // shown waits for its answer instead of asking for a second.
    if (!showing_ || claimPending_) return;
    claimPending_ = true;
    engine::Ref<BonusWinMenu> self(this);
    const uint32_t show = showId_;
    MenuLinks::ShowRewardedAd(
        AD_ZONE,
        [self, show] {
            if (!self || self->showId_ != show) return;
            self->claimPending_ = false;
            // Declined or hidden while the ad ran: the offer is gone.
            if (self->showing_) self->OnClaimSuccessful();
        },
        [self, show] {
            if (self && self->showId_ == show) self->claimPending_ = false;
        });
}

void BonusWinMenu::OnClaimSuccessful() {
    StartRoutine(OnClaimSuccessfulInternal());
}

engine::Routine BonusWinMenu::OnClaimSuccessfulInternal() {
    // Cleared before the wait below, so that neither button acts again during the pay-out.
    showing_ = false;
    // The collected gems were paid already, so only the difference is added: 20 gems at x5 add 80,
    // for 100 in all.
    const int32_t extra = collectedGems * (CLAIM_MULTIPLIER - 1);
    MenuCommon::AddGems(extra);
    Analytics::OnEarnGems(extra, Analytics::GemSource::BONUS_AD);
    MenuLinks::AddGemParticles(UiUtil::PositionOf(claimButton.Get()), CLAIM_PARTICLES);
    if (engine::SceneObject* b = claimButton.Get()) b->SetActive(false);
    if (engine::SceneObject* b = noThanksButton.Get()) b->SetActive(false);
    co_await engine::RealSeconds(2.1);
    MenuCommon::RestartGameScene();
}

void BonusWinMenu::OnNoThanksPressed() {
    // Also stops a refusal from restarting the scene a second time during the pay-out.
    if (!showing_) return;
    showing_ = false;
    MenuCommon::RestartGameScene();
}
