/*
 * Drives one video ad widget: it loads an entry's video, plays it, reports an impression and
 * forwards a tap to HelvixAdManager. Init must set the entry before Show starts the playing
 * routine. The impression is reported either after one second or by an earlier tap, and
 * impressionComplete keeps the two from both reporting it. A tap uses up the entry, so the widget
 * needs another Init before it reacts again.
 */
#include "framework/cross_promotion/HelvixAd.h"

#include "engine/log/Log.h"
#include "engine/media/VideoPlayer.h"
#include "engine/ui/UiBasics.h"
#include "engine/ui/UiControls.h"
#include "engine/ui/UiText.h"
#include "framework/cross_promotion/HelvixAdManager.h"

void HelvixAd::OnFirstRun() {
    if (!Player())
        engine::Log::Error("HelvixAd at " + Obj()->GetPath() +
                           ": no VideoPlayer at \"VideoParent/Video\"");
    if (!Obj()->Find("Name") || !Obj()->Find("Name")->GetComponent<engine::Text>())
        engine::Log::Error("HelvixAd at " + Obj()->GetPath() + ": no Text at \"Name\"");
    if (auto* b = Obj()->GetComponent<engine::Button>()) {
        // The listener tests this reference before each use, so a click that arrives after the
        // component is gone does nothing.
        engine::Ref<HelvixAd> self(this);
        b->onClick.AddListener([self] {
            if (self) self->OnClick();
        });
    }
}

engine::VideoPlayer* HelvixAd::Player() const {
    auto* video = Obj()->Find("VideoParent/Video");
    return video ? video->GetComponent<engine::VideoPlayer>() : nullptr;
}

void HelvixAd::Init(std::shared_ptr<Helvix::AdData> entry) {
    helvixAdData = std::move(entry);
    auto* player = Player();
    if (!player) return;
    player->Stop();
    player->url = HelvixAdManager::GetAdFileLocation(helvixAdData ? helvixAdData->adId : "");
    // White until the first frame of this video, never a frame of the one before.
    player->ClearTarget(255, 255, 255, 255);
}

void HelvixAd::Show() {
    // A repeated Show cancels the earlier one-second wait, so two routines never count the same
    // showing.
    StopRoutine(showing_);
    showing_ = StartRoutine(Showing());
}

engine::Routine HelvixAd::Showing() {
    impressionComplete = false;
    if (auto* name = Obj()->Find("Name"); name && helvixAdData)
        if (auto* t = name->GetComponent<engine::Text>()) t->text = helvixAdData->gameName;
    if (auto* player = Player()) player->Play();
    // Real time, so a changed game time scale does not alter how long the ad must be up.
    co_await engine::RealSeconds(1.0);
    if (!impressionComplete && HelvixAdManager::instance) {
        HelvixAdManager::instance->OnImpression(helvixAdData);
        impressionComplete = true;
    }
}

void HelvixAd::SetShown(bool shown) {
    auto* g = Obj()->GetComponent<engine::OpacityGroup>();
    // The group is added on first need. Only opacity and input change here; the object stays
    // active, unlike when the manager switches it off.
    if (!g) g = Obj()->AddComponent<engine::OpacityGroup>();
    g->alpha = shown ? 1.0f : 0.0f;
    g->interactable = shown;
    g->blocksInput = shown;
}

void HelvixAd::OnClick() {
    if (!helvixAdData) return;
    // A transparent ad is not there for the player.
    if (auto* g = Obj()->GetComponent<engine::OpacityGroup>(); g && g->EffectiveAlpha() <= 0)
        return;
    // A tap proves the ad was seen, so one within the first second reports the impression before
    // the click.
    if (!impressionComplete && HelvixAdManager::instance) {
        HelvixAdManager::instance->OnImpression(helvixAdData);
        impressionComplete = true;
    }
    // The entry is moved out before the manager is called, so a second tap stops at the null check
    // above.
    auto entry = std::move(helvixAdData);
    helvixAdData.reset();
    if (HelvixAdManager::instance) HelvixAdManager::instance->OnClick(entry);
}
