/*
 * Answers each request synchronously, inside the call itself, so a caller must have its own state
 * ready before it asks. The failure and incomplete callbacks are not used.
 */
#include "game/AdProviderInterface.h"

void AdProviderInterface::LoadRewardedAd(const std::string& zone, LoadSuccess successCallback,
                                         LoadFailure) {
    successCallback(zone, Handle());
}

// The handle is ignored, so a show pays whether or not a load came first.
void AdProviderInterface::ShowRewardedAd(const std::string& zone, ZoneCallback rewardCallback,
                                         ZoneCallback, ZoneCallback, const Handle&) {
    rewardCallback(zone);
}

void AdProviderInterface::LoadInterstitialAd(const std::string& zone, LoadSuccess successCallback,
                                             LoadFailure) {
    successCallback(zone, Handle());
}

void AdProviderInterface::ShowInterstitialAd(const std::string&, const Handle&) {}

void AdProviderInterface::ShowBannerAd(const std::string& zone, ZoneCallback successCallback,
                                       LoadFailure) {
    successCallback(zone);
}

void AdProviderInterface::HideBannerAd(const std::string&) {}

// The argument is ignored, so known and unknown names get the same answer. AdManagerExtensions
// tests for it before it registers second-chance.
std::string AdProviderInterface::GetZoneId(const std::string&) {
    // It names interstitial, interstitial-video, banner, skip-level, roulette,
    // chest-room-extra-keys and skins-menu-extra-gems, but has no id for any of them yet.
    return AdManager::AD_ZONE_ID_UNDEFINED;
}
