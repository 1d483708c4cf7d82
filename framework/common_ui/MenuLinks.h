#pragma once

#include <functional>
#include <string>

#include "engine/core/Services.h"
#include "engine/math/Math.h"

// What the menus ask of progression, ads, cross-promotion and notifications, in one place.
// Ad questions go to AdManager, challenges to ChallengesManager. Parts that are not in the
// build yet answer neutrally here; a subsystem that lands plugs its real answer into the
// matching hook; the hooks belong to the World, so they end with the run that set them.
class MenuLinks {
public:
    // Challenges.
    static bool IsAnyChallengeActive();
    // 1-based number of the active challenge; -1 when none.
    static int GetActiveChallengeNumber();
    static bool WasCurrentChallengeFinishedForFirstTime();
    static bool IsChallengeFinished(int index);
    static void SetChallengeTryOver();
    // The challenges badge of the start menu's bottom bar.
    static bool ShouldShowChallengesNotification();

    // Levels and score.
    static int CommonLevelNumber();
    static bool IsBonusLevel();
    static int BonusLevelNumber();
    static void LeaveFailedBonusLevel();
    static bool IsHighscore();
    static int Highscore();

    // Ads, answered by AdManager. A rewarded request by zone name: onSuccess runs once when
    // the ad paid out, onFailure (may be empty) when it did not.
    static bool AdZoneExists(const std::string& zone);
    static bool IsRewardedAdReady(const std::string& zone);
    // A show of this zone can pay out at all (ads on and the provider serves the zone), even
    // if no ad is ready yet.
    static bool CanShowRewardedAd(const std::string& zone);
    static void ShowRewardedAd(const std::string& zone, std::function<void()> onSuccess,
                               std::function<void()> onFailure);
    static bool ShouldShowInterstitialAd();
    static bool AreAdsEnabled();
    static bool AreBannerAdsEnabled();

    // Cross-promotion ad and notifications.
    static inline engine::PerWorld<std::function<void()>> hideCrossPromotionAd,
        showCrossPromotionAd;
    static void HideCrossPromotionAd();
    static void ShowCrossPromotionAd();
    static inline engine::PerWorld<std::function<void()>> notificationPreferenceChanged;
    static void OnNotificationPreferenceChanged();

    // A burst of flying gems from a point of the UI layer.
    static void AddGemParticles(engine::Vec3 position, int particleCount);
};
