#pragma once

#include "framework/ads/AdProviderInterfaceBase.h"

// The game's binding: it calls no ad service. Loads and banner requests succeed at once,
// rewarded shows pay at once, and no zone has a provider id, so no rewarded zone is tracked.
// It puts nothing on screen, so no interstitial is loaded, shown or reported with it.
class AdProviderInterface : public AdProviderInterfaceBase {
public:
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
    // Nothing it shows reaches the screen.
    bool ShowsInterstitialAds() override { return false; }
};
