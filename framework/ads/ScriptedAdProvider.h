#pragma once

#include <map>
#include <utility>

#include "framework/ads/AdProviderInterfaceBase.h"
#include "framework/ads/AdScript.h"

// Serves every zone as the file named by AdConfig.script says: answered at once or later,
// never, failed, thrown; rewarded shows ending in reward, incomplete or failure, with an
// optional second callback. A malformed file stops the game at start.
class ScriptedAdProvider : public AdProviderInterfaceBase {
public:
    void OnCreated() override;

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
    bool HasMultipleInterstitialZones() override;
    bool IsAggressive() override;
    float GetNonAggressiveDelay() override;
    bool IsKillSwitchEnabled() override;
    bool RequiresManualBannerRefresh() override;
    float GetManualBannerRefreshInterval() override;
    bool IsUserWaitingForRewardedAdOk() override;

private:
    const AdScript::Rule& Next(const std::string& zone, const char* request);
    bool Offline() const;
    // Runs `fn` now, or after `seconds` of real time.
    void Answer(double seconds, std::function<void()> fn);
    engine::Routine Later(double seconds, std::function<void()> fn);
    void Load(const std::string& zone, const char* what, LoadSuccess ok, LoadFailure failed);
    bool Policy(const char* name, bool fallback) const;
    float PolicySeconds(const char* name, float fallback) const;

    AdScript script_;
    std::map<std::pair<std::string, std::string>, size_t> used_;
};
