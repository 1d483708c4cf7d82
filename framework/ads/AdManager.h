#pragma once

#include <any>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>
#include "framework/ads/AdConfigBase.h"
#include "framework/core/SingleInstance.h"

#include "engine/core/Component.h"

// The single owner of advertising: the zone registry, interstitial and banner pacing, the
// remote switch and rewarded ads. Every load and show goes through the provider
// (AdProviderInterfaceBase); results come back through callbacks. All times are seconds of
// real, unscaled time.
class AdManager : public SingleInstance<AdManager> {
public:
    static constexpr int DEFAULT_INTERSTITIAL_AD_VIDEO_INTERVAL = 2;
    static constexpr float INTERSTITIAL_AD_LOAD_TRY_INTERVAL = 5.0f;
    static constexpr float REWARDED_AD_LOAD_USER_TIMEOUT = 10.0f;
    static constexpr float REWARDED_AD_LOAD_TRY_INTERVAL = 5.5f;
    static constexpr float REWARDED_AD_LOAD_REQUEST_TIMEOUT = 20.0f;
    static constexpr float BANNER_AD_LOAD_TRY_INTERVAL = 5.0f;
    static constexpr float REWARDED_AD_INTERSTITIAL_DISABLE_EXTRA_DURATION = 0.0f;
    static constexpr float FIRST_INTERSTITIAL_AD_EXTRA_INTERVAL = 0.0f;
    static constexpr int MAX_INTERSTITIAL_AD_ZONE_TRY_COUNT = 4;
    static constexpr const char* AD_ZONE_ID_UNDEFINED = "undefined";
    // Waits of the interstitial show routine.
    static constexpr float INTERSTITIAL_AD_SHOW_DELAY = 0.3f;
    static constexpr float INTERSTITIAL_AD_AFTER_SHOW_DELAY = 0.5f;
    // Between a rewarded ad being shown and its zone loading the next one.
    static constexpr float REWARDED_AD_AFTER_SHOW_DELAY = 0.3f;
    // The installation's minutes of play, for the interstitial pacing.
    static constexpr const char* SAVE_FILE_NAME = "ads.bin";
    static constexpr int32_t SAVE_FILE_VERSION = 1;
    // Longest the remote switch waits for queued saves before quitting.
    static constexpr double KILL_SWITCH_SAVE_FLUSH_SECONDS = 3.0;

    enum class AdError : int { NO_INTERNET = 0, TRY_LATER = 1, WATCH_COMPLETELY = 2, CRITICAL = 3 };
    static const char* AdErrorName(AdError error);
    // The text shown to the player for an error; empty for CRITICAL and unknown values.
    static std::string AdErrorMessage(AdError error);

    using Callback = std::function<void()>;
    using Predicate = std::function<bool()>;

    // A named place where an ad can appear.
    class AdZone {
    public:
        explicit AdZone(std::string id, Predicate shouldAutoLoad = nullptr)
            : ShouldAutoLoad(std::move(shouldAutoLoad)), id_(std::move(id)) {}
        const std::string& Id() const { return id_; }
        Predicate ShouldAutoLoad;  // rewarded zones only

        static void Add(const std::string& id) { Add(id, nullptr); }
        // A repeated id keeps its first registration.
        static void Add(const std::string& id, Predicate shouldAutoLoad);
        static AdZone* Get(const std::string& id);
        static bool Exists(const std::string& id) { return Get(id) != nullptr; }

        static inline std::unique_ptr<std::vector<AdZone>> zones;

    private:
        std::string id_;
    };

    struct RewardedAdZoneState {
        enum class State : int { IDLE = 0, LOADING = 1, READY = 2 };
        State state = State::IDLE;
        std::any loadedAdHandle;
        float loadStartTime = 0;
        // Mends: one show at a time per zone; late answers of abandoned loads are dropped.
        bool showing = false;
        uint64_t loadRequest = 0;
    };
    static const char* StateName(RewardedAdZoneState::State state);

    static inline int interstitialAdVideoInterval = DEFAULT_INTERSTITIAL_AD_VIDEO_INTERVAL;
    static inline std::unique_ptr<std::map<std::string, RewardedAdZoneState>> rewardedAdZoneStates;

    float interstitialAdInterval = 0;
    int sessionInterstitialAdCount = 0;
    int sessionInterstitialAdSkipCount = 0;
    int currentInterstitialAdZoneTryCount = 0;
    bool interstitialAdReady = false;
    bool interstitialAdLoading = false;
    std::any interstitialAdHandle;
    std::string currentInterstitialAdZone;
    float interstitialTimerStart = -1;
    bool bannerAdLoading = false;
    bool bannerAdVisible = false;
    bool rewardedAdInterstitialDisableActive = false;
    bool gameStarted = false;

    void OnCreated() override;
    void OnFirstRun() override;
    void OnDestroyed() override;

    static bool AreAdsEnabled();
    static bool AreBannerAdsEnabled();
    bool IsLessAggressiveAdsOn() const;
    bool IsLessAggressiveAdsDelayOver() const;
    static bool AdZoneExists(const std::string& id) { return AdZone::Exists(id); }
    bool ShouldShowInterstitialAd() const;
    // Why no interstitial may come now (for the trace); null when one is due.
    const char* InterstitialHoldReason() const;
    // Something else takes this moment between levels (the rate offer): a due interstitial
    // waits for the next one.
    void HoldInterstitial();
    // Seconds of play of this installation, over every run.
    double PlaySeconds() const;
    void ShowInterstitialAd();
    bool ShouldNextInterstitialAdBeVideo(int extraSkipCount) const;

    // Rewarded ads.
    static void AddRewardedZone(const std::string& id, Predicate shouldAutoLoad);
    bool IsRewardedAdReady(const std::string& zoneId) const;
    // The zone is registered and its provider serves it, so a show can end in a reward.
    static bool IsRewardedZoneTracked(const std::string& zoneId) {
        return ZoneState(zoneId) != nullptr;
    }
    // The result goes only to this request's callbacks; a press on a zone whose ad is already
    // under way is ignored.
    void ShowRewardedAd(Callback successCallback, const std::string& zoneId,
                        Callback failureCallback = nullptr);
    // "skip-level" -> "SkipLevel".
    static std::string GetAdZoneName(const std::string& zoneId);

    // From the provider: a full-screen ad appeared or went away. A rewarded ad earned while
    // on screen pays as it closes.
    void OnAdOpened(const std::string& zone);
    void OnAdClosed(const std::string& zone);
    bool IsAdOnScreen() const { return adsOnScreen_ > 0; }
    // The back button goes to an ad on screen first; true when it took the press.
    static bool HandleBackButton();

    // One line per piece of state, for `dump-ui`.
    std::vector<std::string> Describe() const;

private:
    struct RewardedRequest;

    void Init();
    void OnGameSceneStart();
    void OnRemoteConfigReceived();
    engine::Routine UpdateInterstitialAds();
    void LoadInterstitialAd(const std::string& zoneId);
    void OnInterstitialLoadFailed();
    engine::Routine ShowInterstitialAdInternal();
    engine::Routine UpdateBannerAds();
    void LoadBannerAd(const std::string& zoneId);
    void StartZoneRoutine(const std::string& zoneId);
    engine::Routine UpdateRewardedAdZone(std::string zoneId);
    void UpdateZone(const std::string& zoneId);
    void LoadRewardedAd(const std::string& zoneId);
    void SetZoneState(const std::string& zoneId, RewardedAdZoneState::State state);
    engine::Routine ShowRewardedAdInternal(std::string zoneId,
                                           std::shared_ptr<RewardedRequest> request);
    void ShowReadyRewardedAd(const std::string& zoneId,
                             const std::shared_ptr<RewardedRequest>& request);
    void OnAdError(AdError error);
    void LoadPlayTime();
    void SavePlayTime() const;
    bool InterstitialMomentTaken() const;
    static RewardedAdZoneState* ZoneState(const std::string& zoneId);
    static bool ZoneWantsAd(const std::string& zoneId);
    static float Now();
    static void InvokeUi(const std::string& method);

    uint64_t interstitialRequest_ = 0;
    float interstitialLoadStart_ = 0;
    uint64_t bannerRequest_ = 0;
    float bannerLoadStart_ = 0;
    AdConfigBase::InterstitialPacing pacing_;
    float lastRewardedAt_ = -1e9f;
    float sceneStartAt_ = -1;
    float heldAt_ = -2;
    // The last outcome was a failure of one of the first levels.
    bool earlyFail_ = false;
    int64_t playMsBefore_ = 0;
    mutable int64_t playMsSaved_ = 0;
    int adsOnScreen_ = 0;
    // The rewarded request each zone's ad on screen answers to.
    std::map<std::string, std::shared_ptr<RewardedRequest>> shown_;
};
