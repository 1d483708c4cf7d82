#pragma once

#include <any>
#include <functional>
#include <string>
#include "framework/core/SingleInstance.h"

#include "engine/core/Component.h"
#include "framework/ads/AdManager.h"

// What AdManager talks to instead of an ad network. Every load request and banner request
// is answered by exactly one of its two callbacks; a rewarded show ends with one of reward,
// failure or incomplete. Callbacks run on the main thread, possibly inside the call.
class AdProviderInterfaceBase : public SingleInstance<AdProviderInterfaceBase> {
public:
    using AdError = AdManager::AdError;
    using Handle = std::any;
    using LoadSuccess = std::function<void(const std::string& zone, Handle handle)>;
    using LoadFailure = std::function<void(const std::string& zone, AdError error)>;
    using ZoneCallback = std::function<void(const std::string& zone)>;

    void OnCreated() override;
    void OnDestroyed() override;

    virtual void Init() {}
    virtual void LoadRewardedAd(const std::string& zone, LoadSuccess successCallback,
                                LoadFailure failureCallback) = 0;
    virtual void ShowRewardedAd(const std::string& zone, ZoneCallback rewardCallback,
                                ZoneCallback failureCallback, ZoneCallback incompleteCallback,
                                const Handle& data) = 0;
    virtual void LoadInterstitialAd(const std::string& zone, LoadSuccess successCallback,
                                    LoadFailure failureCallback) = 0;
    virtual void ShowInterstitialAd(const std::string& zone, const Handle& data) = 0;
    virtual void ShowBannerAd(const std::string& zone, ZoneCallback successCallback,
                              LoadFailure failureCallback) = 0;
    virtual void HideBannerAd(const std::string& zone) = 0;
    // The provider's own id for a zone, or AdManager::AD_ZONE_ID_UNDEFINED.
    virtual std::string GetZoneId(const std::string& zone) = 0;
    virtual bool HasMultipleInterstitialZones() { return false; }
    virtual bool IsAggressive() { return true; }
    virtual float GetNonAggressiveDelay() { return 180.0f; }
    virtual bool IsKillSwitchEnabled() { return true; }
    virtual bool RequiresManualBannerRefresh() { return false; }
    virtual float GetManualBannerRefreshInterval() { return 60.0f; }
    virtual bool IsUserWaitingForRewardedAdOk() { return false; }
    // False for a provider that never puts an interstitial on screen: none is then loaded,
    // counted or reported.
    virtual bool ShowsInterstitialAds() { return true; }
    // The back button while one of this provider's ads is on screen: true when the press
    // was the ad's (it closed the ad, or the ad cannot be closed yet).
    virtual bool HandleBackButton() { return false; }

protected:
    // A full-screen ad of the zone appeared on screen / went away. A rewarded ad that
    // opened is waited for as long as the player watches it, and its reward reaches the
    // game as it closes.
    void ReportAdOpened(const std::string& zone);
    void ReportAdClosed(const std::string& zone);
};
