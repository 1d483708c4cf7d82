#pragma once

#include "engine/core/Object.h"
#include "framework/ads/AdProviderInterfaceBase.h"

// House ads for every zone, drawn through the UI (layout "UI/DemoAd", put on top of the main
// UI root) and timed in real time: an interstitial whose close button comes after 2 s, a
// rewarded ad with a 5 s countdown that earns the reward when it ends (closed earlier it is
// incomplete), a banner strip at the bottom. Without a window it behaves the same; nothing is
// drawn.
class DemoAdProvider : public AdProviderInterfaceBase {
public:
    static constexpr double INTERSTITIAL_CLOSE_DELAY = 2.0;
    static constexpr double REWARDED_DURATION = 5.0;

    static inline DemoAdProvider* active = nullptr;

    void OnCreated() override;
    void OnDestroyed() override;
    void OnFrame() override;

    void LoadRewardedAd(const std::string& zone, LoadSuccess successCallback,
                        LoadFailure failureCallback) override;
    void ShowRewardedAd(const std::string& zone, ZoneCallback rewardCallback,
                        ZoneCallback failureCallback, ZoneCallback incompleteCallback,
                        const Handle& data) override;
    void LoadInterstitialAd(const std::string& zone, LoadSuccess successCallback,
                            LoadFailure failureCallback) override;
    void ShowInterstitialAd(const std::string& zone, const Handle& data) override;
    void ShowBannerAd(const std::string& zone, ZoneCallback successCallback,
                      LoadFailure failureCallback) override;
    void HideBannerAd(const std::string& zone) override;
    std::string GetZoneId(const std::string& zone) override;
    bool HandleBackButton() override;

    // The close button of whichever ad is on screen.
    void OnClosePressed();

private:
    enum class Showing { NONE, INTERSTITIAL, REWARDED };
    engine::SceneObject* Screen();
    void Present();
    bool CanClose() const;

    // What the screen shows, to redraw it only when that changes.
    struct Look {
        Showing showing;
        bool banner, closable;
        int secondsLeft;
        bool operator==(const Look&) const = default;
    };
    Look look_{Showing::NONE, false, false, 0};
    engine::Ref<engine::SceneObject> screen_;
    Showing showing_ = Showing::NONE;
    std::string zone_;
    double shownAt_ = 0;
    bool bannerWanted_ = false;
    ZoneCallback reward_, failure_, incomplete_;
};

// The component on the demo ad layout that its buttons call.
class DemoAdPanel : public engine::Component {
public:
    void OnClosePressed();
};

void RegisterDemoAdProvider();
