/*
 * Gives the menus one place to ask about challenges, levels, scores and ads without handling the
 * managers themselves. Calls that need a manager's instance test it first and otherwise give a
 * neutral answer or do nothing; the rest go to static functions. The cross-promotion and
 * notification calls run hooks that may be unset, in which case they have no effect.
 */
#include "framework/common_ui/MenuLinks.h"

#include "engine/log/Log.h"
#include "framework/ads/AdManager.h"
#include "framework/common_ui/ChallengesMenu.h"
#include "framework/core/EventManager.h"
#include "framework/progression/ChallengesManager.h"
#include "framework/progression/LevelManager.h"
#include "framework/progression/ScoreManager.h"

bool MenuLinks::IsAnyChallengeActive() {
    return ChallengesManager::instance && ChallengesManager::instance->IsAnyChallengeActive();
}

// Turns the zero-based index into the number shown to the player: index 0 gives 1. Any negative
// index becomes -1, the value callers compare with.
int MenuLinks::GetActiveChallengeNumber() {
    int index = ChallengesManager::ActiveIndex();
    return index >= 0 ? index + 1 : -1;
}

bool MenuLinks::WasCurrentChallengeFinishedForFirstTime() {
    return ChallengesManager::instance &&
           ChallengesManager::instance->WasCurrentChallengeFinishedForFirstTime();
}

bool MenuLinks::IsChallengeFinished(int index) {
    return ChallengesManager::IsFinished(index);
}

void MenuLinks::SetChallengeTryOver() {
    if (ChallengesManager::instance) ChallengesManager::instance->SetTryOver();
}

bool MenuLinks::ShouldShowChallengesNotification() {
    return ChallengesNotificationController::ShouldShow();
}

int MenuLinks::CommonLevelNumber() {
    return LevelManager::CurrentCommonLevelNumber();
}

bool MenuLinks::IsBonusLevel() {
    return LevelManager::instance && LevelManager::instance->bonusActivated;
}

// Without a level manager the number is 1, as numbering starts there for display.
int MenuLinks::BonusLevelNumber() {
    return LevelManager::instance ? LevelManager::instance->bonusLevelNumber : 1;
}

void MenuLinks::LeaveFailedBonusLevel() {
    if (LevelManager::instance) LevelManager::instance->LeaveFailedBonusLevel();
}

bool MenuLinks::IsHighscore() {
    return ScoreManager::instance && ScoreManager::instance->IsHighscore();
}

int MenuLinks::Highscore() {
    return ScoreManager::instance ? ScoreManager::instance->highscore : 0;
}

bool MenuLinks::AdZoneExists(const std::string& zone) {
    return AdManager::AdZoneExists(zone);
}

bool MenuLinks::IsRewardedAdReady(const std::string& zone) {
    return AdManager::instance && AdManager::instance->IsRewardedAdReady(zone);
}

// Weaker than IsRewardedAdReady: it asks whether ads are enabled and the zone is tracked, not
// whether an ad is ready now.
bool MenuLinks::CanShowRewardedAd(const std::string& zone) {
    return AdManager::instance && AdManager::AreAdsEnabled() &&
           AdManager::IsRewardedZoneTracked(zone);
}

// The manager takes the success callback before the zone, unlike this function.
void MenuLinks::ShowRewardedAd(const std::string& zone, std::function<void()> onSuccess,
                               std::function<void()> onFailure) {
    if (AdManager::instance) {
        AdManager::instance->ShowRewardedAd(std::move(onSuccess), zone, std::move(onFailure));
        return;
    }
    engine::Log::Warning("No rewarded ad can be shown for zone \"" + zone + "\"");
    // Without a manager the failure callback runs before this returns, so a caller that changed
    // state for the ad, as SkipLevelButton does with the time scale, can undo it. It may be null;
    // the success callback is dropped.
    if (onFailure) onFailure();
}

bool MenuLinks::ShouldShowInterstitialAd() {
    return AdManager::instance && AdManager::instance->ShouldShowInterstitialAd();
}

bool MenuLinks::AreAdsEnabled() {
    return AdManager::AreAdsEnabled();
}

bool MenuLinks::AreBannerAdsEnabled() {
    return AdManager::AreBannerAdsEnabled();
}

void MenuLinks::HideCrossPromotionAd() {
    if (hideCrossPromotionAd) hideCrossPromotionAd();
}

void MenuLinks::ShowCrossPromotionAd() {
    if (showCrossPromotionAd) showCrossPromotionAd();
}

void MenuLinks::OnNotificationPreferenceChanged() {
    if (notificationPreferenceChanged) notificationPreferenceChanged();
}

void MenuLinks::AddGemParticles(engine::Vec3 position, int particleCount) {
    // The effects manager answers this event by launching the burst.
    if (EventManager::instance)
        EventManager::instance->Call(Events::UI::AddGemParticlesWorld(position, particleCount));
}
