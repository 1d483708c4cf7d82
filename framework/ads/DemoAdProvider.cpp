/*
 * Plays house ads from a UI layout, with no ad network behind them. Loads and banner requests
 * succeed inside the call; a full-screen show records its kind, zone and start time, draws itself
 * and reports that it opened. From then on OnFrame compares the clock with the start time to pay
 * the reward and refresh the screen, and OnClosePressed ends the ad, whether the press came from
 * the panel's button or the back button. One full-screen ad can be up at a time, and the banner
 * hides behind it.
 */
#include "framework/ads/DemoAdProvider.h"

#include <cmath>

#include "engine/content/Content.h"
#include "engine/log/Log.h"
#include "engine/time/Time.h"
#include "engine/ui/UiActions.h"
#include "engine/ui/UiBasics.h"
#include "engine/ui/UiText.h"
#include "framework/ads/AdCatalogue.h"
#include "framework/ads/AdConfigBase.h"
#include "framework/core/UI/UiManagerBase.h"

namespace {
constexpr const char* LAYOUT = "UI/DemoAd";

void TraceDemo(const std::string& text) {
    if (engine::Trace::Enabled()) engine::Trace::Line("ad demo " + text);
}

double Now() {
    return engine::Time::RealTimeSinceStartup();
}
}  // namespace

// The second argument of RegisterProvider must match the component name registered above it. The
// close button reaches the provider through DemoAdPanel, which forwards to DemoAdProvider::active.
void RegisterDemoAdProvider() {
    engine::ComponentRegistry::Register<DemoAdProvider>("DemoAdProvider");
    AdConfigBase::RegisterProvider("demo", "DemoAdProvider");
    engine::ComponentRegistry::Register<DemoAdPanel>("DemoAdPanel");
    engine::UiActions::Register("DemoAdPanel", "OnClosePressed", &DemoAdPanel::OnClosePressed);
}

void DemoAdPanel::OnClosePressed() {
    if (DemoAdProvider::active) DemoAdProvider::active->OnClosePressed();
}

void DemoAdProvider::OnCreated() {
    AdProviderInterfaceBase::OnCreated();
    active = this;
    // Fails at start, not at the first ad, when the layout is missing or broken.
    try {
        engine::Resources::LoadTemplate(LAYOUT);
    } catch (const engine::ContentError& e) {
        engine::ReportFatalContentError(e.Line());
    }
}

void DemoAdProvider::OnDestroyed() {
    AdProviderInterfaceBase::OnDestroyed();
    // Cleared only if it still points here, so destroying an old provider does not disconnect a
    // newer one.
    if (active == this) active = nullptr;
}

// Creates the layout on first use and again whenever screen_ is empty. Returns null while there is
// no main UI or canvas, and Present then draws nothing.
engine::SceneObject* DemoAdProvider::Screen() {
    if (screen_) return screen_.Get();
    UiManagerBase* ui = UiManagerBase::main.Get();
    if (!ui || !ui->canvas) return nullptr;
    try {
        // Last child of the main UI root: drawn over every menu.
        screen_ = engine::Instantiate(*engine::Resources::LoadTemplate(LAYOUT), ui->canvas->Obj());
    } catch (const engine::ContentError& e) {
        engine::ReportFatalContentError(e.Line());
    }
    return screen_.Get();
}

// Brings the layout in line with the current state and can be called at any time, since it
// switches only objects whose active flag differs.
void DemoAdProvider::Present() {
    engine::SceneObject* s = Screen();
    if (!s) return;
    auto set = [s](const char* path, bool on) {
        if (engine::SceneObject* o = s->Find(path)) {
            if (o->ActiveSelf() != on) o->SetActive(on);
        } else {
            engine::Log::Error(std::string("Demo ad layout has no \"") + path + "\"");
        }
    };
    set("Banner", bannerWanted_ && showing_ == Showing::NONE);
    set("Interstitial", showing_ == Showing::INTERSTITIAL);
    set("Rewarded", showing_ == Showing::REWARDED);
    double elapsed = Now() - shownAt_;
    if (showing_ == Showing::INTERSTITIAL)
        set("Interstitial/CloseButton", elapsed >= INTERSTITIAL_CLOSE_DELAY);
    if (showing_ == Showing::REWARDED) {
        if (engine::SceneObject* c = s->Find("Rewarded/Countdown"))
            if (auto* text = c->GetComponent<engine::Text>()) {
                // Rounded up, so 2.4 seconds left reads "Reward in 3", and "Reward earned" appears
                // only once the full duration has passed.
                int left = static_cast<int>(std::ceil(REWARDED_DURATION - elapsed));
                text->SetText(left > 0 ? "Reward in " + std::to_string(left) : "Reward earned");
            }
    }
}

void DemoAdProvider::OnFrame() {
    // Watched to the end: the reward is earned when the countdown ends, whenever the player
    // closes the ad afterwards.
    if (showing_ == Showing::REWARDED && reward_ && Now() - shownAt_ >= REWARDED_DURATION) {
        ZoneCallback reward = std::move(reward_);
        // Clearing incomplete_ marks the ad as watched: OnClosePressed finds it empty and only
        // reports the close. Clearing all three before the call also keeps the reward from being
        // paid twice.
        reward_ = incomplete_ = failure_ = nullptr;
        TraceDemo("watched rewarded " + zone_);
        reward(zone_);
    }
    // Drawn again only when what it shows changes: a frame of the banner alone costs nothing.
    const double elapsed = Now() - shownAt_;
    // The countdown is held in whole seconds, so while it runs it changes the look about once a
    // second instead of on every frame.
    const Look look{showing_, bannerWanted_, elapsed >= INTERSTITIAL_CLOSE_DELAY,
                    static_cast<int>(std::ceil(REWARDED_DURATION - elapsed))};
    if (look == look_ && screen_) return;
    look_ = look;
    // An existing layout is updated even when nothing is showing, so that it gets hidden; without
    // one, nothing is created until an ad or banner needs it.
    if (showing_ != Showing::NONE || bannerWanted_ || screen_) Present();
}

// A rewarded ad can be closed at any moment, at the cost of the reward if it is early; an
// interstitial must first stay up for its delay.
bool DemoAdProvider::CanClose() const {
    return showing_ == Showing::REWARDED ||
           (showing_ == Showing::INTERSTITIAL && Now() - shownAt_ >= INTERSTITIAL_CLOSE_DELAY);
}

bool DemoAdProvider::HandleBackButton() {
    if (showing_ == Showing::NONE) return false;
    // The back button is the ad's close button, where the ad shows one.
    if (CanClose()) OnClosePressed();
    // The press is taken even when the interstitial cannot close yet, so it does not reach the
    // game behind the ad.
    return true;
}

void DemoAdProvider::OnClosePressed() {
    if (!CanClose()) return;
    Showing was = showing_;
    // Copied because a callback below may start another ad and overwrite zone_.
    const std::string zone = zone_;
    // Set before any callback or report runs, otherwise an ad started from one of them would be
    // refused as a second ad on screen.
    showing_ = Showing::NONE;
    Present();
    if (was == Showing::INTERSTITIAL) {
        TraceDemo("closed interstitial " + zone);
        ReportAdClosed(zone);
        return;
    }
    // The callbacks are taken first: a callback may start the next ad.
    ZoneCallback incomplete = std::move(incomplete_);
    reward_ = failure_ = nullptr;
    if (incomplete) {
        TraceDemo("closed early rewarded " + zone);
        incomplete(zone);
    } else {
        TraceDemo("closed rewarded " + zone);
    }
    ReportAdClosed(zone);
}

void DemoAdProvider::LoadRewardedAd(const std::string& zone, LoadSuccess successCallback,
                                    LoadFailure) {
    // Answers before returning, so the caller must be ready for its callback inside the call. The
    // handle is empty because the show methods here ignore it.
    successCallback(zone, Handle());
}

void DemoAdProvider::ShowRewardedAd(const std::string& zone, ZoneCallback rewardCallback,
                                    ZoneCallback failureCallback, ZoneCallback incompleteCallback,
                                    const Handle&) {
    if (showing_ != Showing::NONE) {
        // One ad on screen at a time.
        failureCallback(zone);
        return;
    }
    showing_ = Showing::REWARDED;
    zone_ = zone;
    // The start time and callbacks are in place before Present, which derives the countdown from
    // shownAt_.
    shownAt_ = Now();
    reward_ = std::move(rewardCallback);
    failure_ = std::move(failureCallback);
    incomplete_ = std::move(incompleteCallback);
    TraceDemo("show rewarded " + zone);
    Present();
    ReportAdOpened(zone);
}

void DemoAdProvider::LoadInterstitialAd(const std::string& zone, LoadSuccess successCallback,
                                        LoadFailure) {
    successCallback(zone, Handle());
}

void DemoAdProvider::ShowInterstitialAd(const std::string& zone, const Handle&) {
    // With another ad up, the request is dropped and no opening is reported.
    if (showing_ != Showing::NONE) return;
    showing_ = Showing::INTERSTITIAL;
    zone_ = zone;
    shownAt_ = Now();
    TraceDemo("show interstitial " + zone);
    Present();
    ReportAdOpened(zone);
}

void DemoAdProvider::ShowBannerAd(const std::string& zone, ZoneCallback successCallback,
                                  LoadFailure) {
    // Only the wish is stored: during a full-screen ad the banner stays hidden and appears once
    // that ad closes, though success is reported at once.
    bannerWanted_ = true;
    TraceDemo("show banner " + zone);
    Present();
    successCallback(zone);
}

void DemoAdProvider::HideBannerAd(const std::string&) {
    bannerWanted_ = false;
    Present();
}

std::string DemoAdProvider::GetZoneId(const std::string& zone) {
    AdCatalogue::Kind kind;
    // A zone in the catalogue gets its name with "house-" in front, so "x" gives "house-x".
    return AdCatalogue::Find(zone, kind) ? "house-" + zone : AdManager::AD_ZONE_ID_UNDEFINED;
}
