/*
 * Loads and shows interstitials, a banner and rewarded ads through the current provider, and
 * decides when an interstitial may appear. Init, queued by OnFirstRun, registers the zones and
 * starts polling routines that keep ads loaded. A scene start after a played level asks
 * InterstitialHoldReason and, if nothing holds the ad, starts the show routine. Load callbacks
 * remember their request number, so outdated answers can be told from current ones. A rewarded
 * press runs as a routine that shares a RewardedRequest with the provider's callbacks, while
 * OnAdOpened and OnAdClosed settle when the reward is paid.
 */
#include "framework/ads/AdManager.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <exception>

#include "engine/app/AppHooks.h"
#include "engine/content/Content.h"
#include "engine/log/Log.h"
#include "engine/time/Time.h"
#include "framework/ads/AdConfigBase.h"
#include "framework/ads/AdManagerExtensionsBase.h"
#include "framework/ads/AdProviderInterfaceBase.h"
#include "framework/core/Analytics.h"
#include "framework/core/App.h"
#include "framework/core/EventManager.h"
#include "framework/core/Internal/GameSave.h"
#include "framework/core/Internal/GameSaveManager.h"
#include "framework/core/RemoteConfigManager.h"
#include "framework/core/ResourceManager.h"
#include "framework/core/UI/UiManagerBase.h"

using State = AdManager::RewardedAdZoneState::State;

namespace {
void TraceAd(const std::string& text) {
    if (engine::Trace::Enabled()) engine::Trace::Line("ad " + text);
}

AdProviderInterfaceBase* Provider() {
    return AdProviderInterfaceBase::instance;
}

// Every provider call is guarded: an exception is logged and ignored. False when it threw.
template <class F>
bool Guarded(const char* what, const std::string& zone, F&& call) {
    // The provider may already have answered through a callback before it throws. A false result
    // therefore does not prove that nothing happened, and the load methods check that their
    // request is still current before undoing it.
    try {
        call();
        return true;
    } catch (const std::exception& e) {
        engine::Log::Warning(std::string("Ad provider ") + what + " for zone \"" + zone +
                             "\" failed: " + e.what());
    } catch (...) {
        engine::Log::Warning(std::string("Ad provider ") + what + " for zone \"" + zone +
                             "\" failed");
    }
    TraceAd(std::string("threw ") + what + " " + zone);
    return false;
}

}  // namespace

// What one press of a rewarded button is waiting for. The first result wins; anything the
// provider reports after it is ignored.
struct AdManager::RewardedRequest {
    // Both can run for one request: after a timeout failure is called first, and a reward that
    // comes later still calls success.
    Callback success, failure;
    // Set by the first result, and also when the wait for a load or for a result is given up.
    bool resolved = false;
    // The ad appeared on screen: it is waited for however long the player watches it.
    bool opened = false;
    // Below zero means not closed yet; OnAdClosed stores the time, from which the wait for a
    // missing result is counted.
    float closedAt = -1;
    // Given up on before it opened; a reward that still comes is paid once.
    bool timedOut = false;
    bool latePaid = false;
    // Earned while the ad is still on screen: paid as the player closes it.
    bool payOnClose = false;
};

const char* AdManager::AdErrorName(AdError error) {
    switch (error) {
        case AdError::NO_INTERNET:
            return "NO_INTERNET";
        case AdError::TRY_LATER:
            return "TRY_LATER";
        case AdError::WATCH_COMPLETELY:
            return "WATCH_COMPLETELY";
        case AdError::CRITICAL:
            return "CRITICAL";
    }
    return "CRITICAL";
}

std::string AdManager::AdErrorMessage(AdError error) {
    // CRITICAL has no text of its own and falls to the default, which gives an empty string.
    switch (error) {
        case AdError::NO_INTERNET:
            return "No Internet connection";
        case AdError::TRY_LATER:
            return "Please try again later";
        case AdError::WATCH_COMPLETELY:
            return "Please watch the ad completely";
        default:
            return "";
    }
}

const char* AdManager::StateName(State state) {
    switch (state) {
        case State::IDLE:
            return "IDLE";
        case State::LOADING:
            return "LOADING";
        case State::READY:
            return "READY";
    }
    return "IDLE";
}

// ---- zones

void AdManager::AdZone::Add(const std::string& id, Predicate shouldAutoLoad) {
    if (!zones) zones = std::make_unique<std::vector<AdZone>>();
    // A repeated id is ignored and the first predicate stays. A new zone may make the vector move
    // its elements, so a pointer from Get must not be kept across an Add.
    if (Get(id)) return;
    zones->emplace_back(id, std::move(shouldAutoLoad));
}

AdManager::AdZone* AdManager::AdZone::Get(const std::string& id) {
    if (!zones) return nullptr;
    for (auto& z : *zones)
        if (z.Id() == id) return &z;
    return nullptr;
}

std::string AdManager::GetAdZoneName(const std::string& zoneId) {
    std::string out;
    bool upper = true;
    for (char c : zoneId) {
        // A hyphen is dropped and raises the next letter, while the other letters are lowered:
        // "interstitial-video" becomes "InterstitialVideo".
        if (c == '-') {
            upper = true;
            continue;
        }
        // toupper and tolower are undefined for negative values, which a plain char can hold for
        // non-ASCII bytes.
        unsigned char u = static_cast<unsigned char>(c);
        out += static_cast<char>(upper ? std::toupper(u) : std::tolower(u));
        upper = false;
    }
    return out;
}

// ---- life cycle

void AdManager::OnCreated() {}

void AdManager::OnDestroyed() {
    // The zone tables are static and belong to the current instance, so another manager going away
    // must leave them alone.
    if (instance != this) return;
    // The registry lives as long as the manager: a new manager starts from nothing.
    AdZone::zones.reset();
    // From here ZoneState answers null, which is how a load callback arriving late finds out that
    // its zone is gone.
    rewardedAdZoneStates.reset();
}

void AdManager::OnFirstRun() {
    // The queue may run the step after this manager is destroyed; the reference then tests false
    // and Init is skipped.
    engine::Ref<AdManager> self(this);
    ResourceManager::instance->AddToLoadingQueue(
        [self] {
            if (self) self->Init();
        },
        "AdManager");
}

float AdManager::Now() {
    return static_cast<float>(engine::Time::RealTimeSinceStartup());
}

// The order matters: zones are registered and the play time is loaded before the event listeners
// can ask about either, and the provider is initialised before the interstitial and banner
// routines call it. Without a provider the zones and listeners are still set up, but those two
// routines are not started.
void AdManager::Init() {
    AdProviderInterfaceBase* provider = Provider();
    if (!provider) engine::Log::Error("AdManager: no ad provider; no ad will be loaded or shown");
    AdZone::Add("interstitial");
    if (provider && provider->HasMultipleInterstitialZones()) AdZone::Add("interstitial-video");
    AdZone::Add("banner");
    if (AdManagerExtensionsBase::instance)
        AdManagerExtensionsBase::instance->RegisterAdZones();
    else
        engine::Log::Error(
            "AdManager: no AdManagerExtensions component; the game's zones are "
            "not registered");
    interstitialAdInterval = AdConfigBase::instance
                                 ? AdConfigBase::instance->GetInterstitialAdInterval()
                                 : AdConfigBase::INTERSTITIAL_AD_INTERVAL;
    // A copy of the asset's pacing, used wherever no configuration object exists at the time of
    // the question; remote values are not in it.
    if (AdConfigBase::instance) pacing_ = AdConfigBase::instance->pacing;
    LoadPlayTime();
    // A provider that throws here is logged, and the routines below start all the same.
    if (provider) Guarded("Init", "", [&] { provider->Init(); });
    if (provider) {
        StartRoutine(UpdateInterstitialAds());
        StartRoutine(UpdateBannerAds());
    }
    auto* bus = EventManager::instance;
    bus->AddListener<Events::Core::Init>(this, [this] { OnGameSceneStart(); });
    // Set while a level is under way; OnGameSceneStart reads it to learn that a level was played
    // and then clears it.
    bus->AddListener<Events::Progression::Start>(this, [this] { gameStarted = true; });
    bus->AddListener<Events::Progression::Fail>(this, [this] {
        auto* q = MessageManager::instance;
        const AdConfigBase::InterstitialPacing p =
            AdConfigBase::instance ? AdConfigBase::instance->CurrentPacing() : pacing_;
        // With a limit of 10, failing common level 8 holds the next interstitial and failing level
        // 11 does not. Challenge levels do not count, and without a message manager the flag is
        // false. A win or a revive clears it.
        earlyFail_ =
            q && !q->AskBool("IsChallengeLevel") && q->AskInt("CommonLevel") <= p.noneAfterFailUpTo;
    });
    bus->AddListener<Events::Progression::Win>(this, [this] { earlyFail_ = false; });
    bus->AddListener<Events::Progression::Revive>(this, [this] { earlyFail_ = false; });
    bus->AddListener<Events::Analytics::RemoteConfigReceived>(this,
                                                              [this] { OnRemoteConfigReceived(); });
}

// ---- questions

bool AdManager::AreAdsEnabled() {
    return App::AreAdsEnabled();
}

bool AdManager::AreBannerAdsEnabled() {
    return App::AreBannerAdsEnabled();
}

// Having no provider counts as aggressive. When this is true, UpdateInterstitialAds ends at once,
// InterstitialHoldReason holds the ad and the banner waits for the provider's delay.
bool AdManager::IsLessAggressiveAdsOn() const {
    return Provider() && !Provider()->IsAggressive();
}

bool AdManager::IsLessAggressiveAdsDelayOver() const {
    return !IsLessAggressiveAdsOn() || Now() > Provider()->GetNonAggressiveDelay();
}

bool AdManager::ShouldNextInterstitialAdBeVideo(int extraSkipCount) const {
    if (!Provider() || !Provider()->HasMultipleInterstitialZones()) return false;
    // Shown and skipped ads together give the position in the cycle, whose last place is the
    // video. With an interval of 4, positions 0 to 2 are ordinary, 3 is a video, and so is 7. An
    // interval of zero or less gives no videos and avoids dividing by zero.
    int n = sessionInterstitialAdCount + extraSkipCount + sessionInterstitialAdSkipCount;
    int v = interstitialAdVideoInterval;
    return v > 0 && n % v == v - 1;
}

bool AdManager::ShouldShowInterstitialAd() const {
    return InterstitialHoldReason() == nullptr;
}

// Returns the first rule that holds the ad back, as text for the trace, or null when it may be
// shown. The pacing is read anew on each call, so remote values that arrive during the session
// take effect at the next question.
const char* AdManager::InterstitialHoldReason() const {
    if (!AreAdsEnabled()) return "ads off";
    if (IsLessAggressiveAdsOn()) return "less aggressive";
    if (Provider() && !Provider()->ShowsInterstitialAds()) return "provider shows none";
    auto* q = MessageManager::instance;
    if (q && q->AskBool("IsBonusLevel")) return "bonus level";
    if (!interstitialAdReady) return "none loaded";
    const AdConfigBase::InterstitialPacing p =
        AdConfigBase::instance ? AdConfigBase::instance->CurrentPacing() : pacing_;
    // The level about to be played: the ones before it are behind the player.
    if (q && q->AskInt("CommonLevel") <= p.firstLevels) return "first levels";
    // The setting is in minutes and PlaySeconds in seconds: 5 gives 300 seconds, counted across
    // sessions.
    if (PlaySeconds() < p.firstMinutes * 60.0) return "first minutes";
    if (earlyFail_) return "after a failure of a first level";
    if (Now() - lastRewardedAt_ < p.afterRewarded) return "after a rewarded ad";
    float interval = p.interval;
    // At most one extra is added. The one after a rewarded ad goes first and stays until an
    // interstitial is shown; the other applies while this session has shown none.
    if (rewardedAdInterstitialDisableActive)
        interval += REWARDED_AD_INTERSTITIAL_DISABLE_EXTRA_DURATION;
    else if (sessionInterstitialAdCount == 0)
        interval += FIRST_INTERSTITIAL_AD_EXTRA_INTERVAL;
    if (Now() - interstitialTimerStart < interval) return "spacing";
    return nullptr;
}

void AdManager::HoldInterstitial() {
    // The mark lasts until the next scene start. Held at 101 in a scene that began at 100, the
    // moment is taken; once a scene begins at 160, 101 lies before it and the mark no longer
    // counts.
    heldAt_ = Now();
}

bool AdManager::InterstitialMomentTaken() const {
    // A level started since this scene began, or this moment went to something else.
    return gameStarted || heldAt_ >= sceneStartAt_;
}

double AdManager::PlaySeconds() const {
    // Time from earlier sessions plus the whole of this one. playMsBefore_ must stay as loaded,
    // because raising it after a save would count this session twice.
    return static_cast<double>(playMsBefore_) / 1000.0 + engine::Time::RealTimeSinceStartup();
}

void AdManager::LoadPlayTime() {
    if (!GameSave::Exists(SAVE_FILE_NAME)) return;
    GameSave::LoadChecked(SAVE_FILE_NAME, SAVE_FILE_VERSION, [this](GameSave& save) {
        // A negative stored value is taken as zero, so it cannot lengthen the first minutes.
        playMsBefore_ = std::max<int64_t>(0, save.ReadLong(0));
        playMsSaved_ = playMsBefore_;
    });
}

void AdManager::SavePlayTime() const {
    // Only the first minutes count: past them the file stays as it is.
    const AdConfigBase::InterstitialPacing p =
        AdConfigBase::instance ? AdConfigBase::instance->CurrentPacing() : pacing_;
    // Compares the total last written, not the current one. With 5 minutes, a stored 299 seconds
    // still allows one more write, perhaps of 420; after that the file is left alone and later
    // sessions start past the limit.
    if (static_cast<double>(playMsSaved_) / 1000.0 >= p.firstMinutes * 60.0) return;
    playMsSaved_ = static_cast<int64_t>(PlaySeconds() * 1000.0);
    GameSave save(GameSave::Type::WRITE, SAVE_FILE_VERSION);
    save.WriteLong(playMsSaved_);
    save.Save(SAVE_FILE_NAME);
}

// ---- interstitials

void AdManager::OnGameSceneStart() {
    sceneStartAt_ = Now();
    SavePlayTime();
    // A timer still at -1 is started here and no ad is asked for, so the spacing has a point to
    // count from.
    if (interstitialTimerStart == -1) {
        interstitialTimerStart = Now();
    } else if (gameStarted) {
        if (const char* reason = InterstitialHoldReason())
            TraceAd(std::string("hold interstitial: ") + reason);
        else
            StartRoutine(ShowInterstitialAdInternal());
    }
    // Cleared after the test above and before the show routine ends its delay. If the flag is set
    // again by then, a new level has begun and the ad must wait.
    gameStarted = false;
}

void AdManager::ShowInterstitialAd() {
    // Skips the pacing rules of InterstitialHoldReason, but the routine still needs a loaded ad
    // and a free moment.
    StartRoutine(ShowInterstitialAdInternal());
}

engine::Routine AdManager::UpdateInterstitialAds() {
    if (!AreAdsEnabled() || IsLessAggressiveAdsOn()) co_return;
    // Nothing is loaded that nobody could ever see.
    if (!Provider()->ShowsInterstitialAds()) {
        TraceAd("interstitials off: the provider shows none");
        co_return;
    }
    while (true) {
        if (interstitialAdReady || interstitialAdLoading) {
            // A load that never answers must not stop interstitials for good.
            if (interstitialAdLoading &&
                Now() - interstitialLoadStart_ > REWARDED_AD_LOAD_REQUEST_TIMEOUT) {
                TraceAd("timeout interstitial " + currentInterstitialAdZone);
                interstitialAdLoading = false;
                // Moving the number on makes a late answer to the abandoned request be ignored.
                // The loop then finds neither flag set and loads again without a pause.
                ++interstitialRequest_;
                continue;
            }
            co_await engine::NextFrame();
            continue;
        }
        LoadInterstitialAd(ShouldNextInterstitialAdBeVideo(0) ? "interstitial-video"
                                                              : "interstitial");
        // Also the shortest pause between two requests when the provider fails at once.
        co_await engine::RealSeconds(INTERSTITIAL_AD_LOAD_TRY_INTERVAL);
    }
}

void AdManager::LoadInterstitialAd(const std::string& zoneId) {
    Analytics::OnInterstitialAdRequest();
    interstitialAdReady = false;
    // Set before the provider is called, because it may answer inside the call; setting it
    // afterwards would overwrite that answer.
    interstitialAdLoading = true;
    interstitialLoadStart_ = Now();
    currentInterstitialAdZone = zoneId;
    const uint64_t request = ++interstitialRequest_;
    TraceAd("load interstitial " + zoneId);
    engine::Ref<AdManager> self(this);
    // True while the manager is alive and no newer request or timeout has moved the number on.
    // Both callbacks test it before touching any state.
    auto current = [self, request] { return self && self->interstitialRequest_ == request; };
    bool called = Guarded("LoadInterstitialAd", zoneId, [&] {
        Provider()->LoadInterstitialAd(
            zoneId,
            [self, current](const std::string& zone, std::any handle) {
                if (!current()) return TraceAd("ignored interstitial " + zone + " loaded");
                self->interstitialAdHandle = std::move(handle);
                // The zone the provider reports replaces the one asked for, and it is the one the
                // show call will name.
                self->currentInterstitialAdZone = zone;
                self->interstitialAdReady = true;
                self->interstitialAdLoading = false;
                self->currentInterstitialAdZoneTryCount = 0;
                TraceAd("loaded interstitial " + zone);
                Analytics::OnInterstitialAdLoad();
            },
            [self, current](const std::string& zone, AdError error) {
                if (!current()) return TraceAd("ignored interstitial " + zone + " failed");
                TraceAd("failed interstitial " + zone + " " + AdErrorName(error));
                self->OnInterstitialLoadFailed();
            });
    });
    // A throwing provider gets asked again after the usual pause.
    if (!called && current()) {
        interstitialAdLoading = false;
        ++interstitialRequest_;
    }
}

// Counts failures in a row, and once there are more than the limit moves the cycle on to the other
// kind of zone. With one interstitial zone there is nothing to change to, so it just tries again.
void AdManager::OnInterstitialLoadFailed() {
    interstitialAdReady = false;
    interstitialAdLoading = false;
    ++currentInterstitialAdZoneTryCount;
    if (!Provider() || !Provider()->HasMultipleInterstitialZones() ||
        currentInterstitialAdZoneTryCount <= MAX_INTERSTITIAL_AD_ZONE_TRY_COUNT)
        return;
    int skip = 1;
    if (!ShouldNextInterstitialAdBeVideo(0)) {
        // Finds the smallest skip that makes the next request a video. With an interval of 4 at
        // position 1, a skip of 2 leads to position 3. If the next one was already a video, the
        // skip of 1 moves from 3 to 4, an ordinary ad.
        for (int k = 1; k <= 999; ++k)
            if (ShouldNextInterstitialAdBeVideo(k)) {
                skip = k;
                break;
            }
    }
    sessionInterstitialAdSkipCount += skip;
    currentInterstitialAdZoneTryCount = 0;
    TraceAd("skip interstitial " + std::to_string(skip) + " (skips " +
            std::to_string(sessionInterstitialAdSkipCount) + ")");
}

engine::Routine AdManager::ShowInterstitialAdInternal() {
    co_await engine::RealSeconds(INTERSTITIAL_AD_SHOW_DELAY);
    // Counted and reported only when there is an ad to show.
    if (!interstitialAdReady) {
        TraceAd("show interstitial nothing ready");
        co_return;
    }
    co_await engine::EndOfFrame();
    // Never over a level the player has started: the ad stays loaded and due, and waits for
    // the next moment between levels.
    if (InterstitialMomentTaken()) {
        TraceAd(std::string("wait interstitial: ") +
                (gameStarted ? "the level has started" : "the moment is taken"));
        co_return;
    }
    Analytics::OnInterstitialAdStart();
    // The extra spacing a rewarded ad brought is used up by this interstitial.
    rewardedAdInterstitialDisableActive = false;
    ++sessionInterstitialAdCount;
    interstitialAdReady = false;
    // Copied because clearing the ready flag lets UpdateInterstitialAds start the next load, which
    // overwrites the current zone.
    const std::string zone = currentInterstitialAdZone;
    TraceAd("show interstitial " + zone + " (count " + std::to_string(sessionInterstitialAdCount) +
            ")");
    Guarded("ShowInterstitialAd", zone,
            [&] { Provider()->ShowInterstitialAd(zone, interstitialAdHandle); });
    interstitialAdReady = false;
    co_await engine::RealSeconds(INTERSTITIAL_AD_AFTER_SHOW_DELAY);
    // Spacing to the next interstitial counts from here, after the delay, and not from the moment
    // the ad was asked for.
    interstitialTimerStart = Now();
}

// ---- banner

engine::Routine AdManager::UpdateBannerAds() {
    // Tested once as the routine starts; ads switched on later do not bring the banner back
    // through this routine.
    if (!AreAdsEnabled() || !AreBannerAdsEnabled()) co_return;
    while (true) {
        if (bannerAdVisible) {
            // A provider that refreshes its own banner needs nothing more once it is visible, so
            // the routine ends. Otherwise the loop below asks again at the provider's interval,
            // whether or not the last request was answered.
            if (!Provider()->RequiresManualBannerRefresh()) co_return;
            while (true) {
                co_await engine::RealSeconds(Provider()->GetManualBannerRefreshInterval());
                LoadBannerAd("banner");
            }
        }
        if (bannerAdLoading) {
            // A request that never answers must not stop the banner for good.
            if (Now() - bannerLoadStart_ > REWARDED_AD_LOAD_REQUEST_TIMEOUT) {
                TraceAd("timeout banner banner");
                bannerAdLoading = false;
                ++bannerRequest_;
                continue;
            }
            co_await engine::NextFrame();
            continue;
        }
        // While the delay is still running no request is made, and the question is put again after
        // the usual pause.
        if (IsLessAggressiveAdsDelayOver()) LoadBannerAd("banner");
        co_await engine::RealSeconds(BANNER_AD_LOAD_TRY_INTERVAL);
    }
}

void AdManager::LoadBannerAd(const std::string& zoneId) {
    bannerAdLoading = true;
    bannerAdVisible = false;
    bannerLoadStart_ = Now();
    // A refresh also takes a new number, so an answer to the previous banner request can no longer
    // change the flags.
    const uint64_t request = ++bannerRequest_;
    TraceAd("load banner " + zoneId);
    engine::Ref<AdManager> self(this);
    auto current = [self, request] { return self && self->bannerRequest_ == request; };
    bool called = Guarded("ShowBannerAd", zoneId, [&] {
        Provider()->ShowBannerAd(
            zoneId,
            [self, current](const std::string& zone) {
                if (!current()) return TraceAd("ignored banner " + zone + " shown");
                self->bannerAdLoading = false;
                self->bannerAdVisible = true;
                TraceAd("shown banner " + zone);
            },
            [self, current](const std::string& zone, AdError error) {
                if (!current()) return TraceAd("ignored banner " + zone + " failed");
                self->bannerAdLoading = false;
                self->bannerAdVisible = false;
                TraceAd("failed banner " + zone + " " + AdErrorName(error));
            });
    });
    if (!called && current()) {
        bannerAdLoading = false;
        ++bannerRequest_;
    }
}

// ---- remote switch

void AdManager::OnRemoteConfigReceived() {
    std::string value = RemoteConfigManager::GetConfig("ad_max", "0");
    TraceAd("remote ad_max " + value);
    // Acts on the exact value "unlimited", and then only if the provider has the switch enabled;
    // the default "0" does nothing.
    if (value != "unlimited" || !Provider() || !Provider()->IsKillSwitchEnabled()) return;
    engine::Log::Warning("Remote configuration asks for unlimited ads: the game quits");
    TraceAd("kill switch");
    // Nothing queued for the disk is lost by quitting here.
    if (Internal::GameSaveManager::instance)
        Internal::GameSaveManager::instance->FlushBlocking(KILL_SWITCH_SAVE_FLUSH_SECONDS);
    if (engine::AppHooks::quit)
        engine::AppHooks::quit(0);
    else
        engine::Log::Error("AdManager: this process cannot quit on its own");
}

// ---- rewarded

AdManager::RewardedAdZoneState* AdManager::ZoneState(const std::string& zoneId) {
    // Answers null before the first rewarded zone is registered, after the manager is destroyed,
    // and for zones the provider does not serve.
    if (!rewardedAdZoneStates) return nullptr;
    auto it = rewardedAdZoneStates->find(zoneId);
    return it == rewardedAdZoneStates->end() ? nullptr : &it->second;
}

void AdManager::AddRewardedZone(const std::string& id, Predicate shouldAutoLoad) {
    AdZone::Add(id, std::move(shouldAutoLoad));
    if (!rewardedAdZoneStates)
        rewardedAdZoneStates = std::make_unique<std::map<std::string, RewardedAdZoneState>>();
    // A second registration stops here; otherwise it would reset the zone's state and start a
    // second polling routine for it.
    if (ZoneState(id)) return;
    AdProviderInterfaceBase* provider = Provider();
    std::string providerId = AD_ZONE_ID_UNDEFINED;
    // If GetZoneId throws, the id stays undefined and the zone counts as not served. It remains in
    // the zone list but gets no state, so it is neither loaded nor shown.
    if (provider) Guarded("GetZoneId", id, [&] { providerId = provider->GetZoneId(id); });
    if (providerId == AD_ZONE_ID_UNDEFINED) {
        TraceAd("zone " + id + " not served");
        return;
    }
    if (!instance) {
        engine::Log::Error("AdManager: rewarded zone \"" + id +
                           "\" registered before the ad manager exists; it is not loaded");
        return;
    }
    (*rewardedAdZoneStates)[id] = RewardedAdZoneState{};
    TraceAd("zone " + id + " IDLE");
    // The state entry has to exist first, because the routine does nothing for a zone it cannot
    // look up.
    instance->StartZoneRoutine(id);
}

void AdManager::StartZoneRoutine(const std::string& zoneId) {
    StartRoutine(UpdateRewardedAdZone(zoneId));
}

bool AdManager::ZoneWantsAd(const std::string& zoneId) {
    AdZone* zone = AdZone::Get(zoneId);
    // A zone without a predicate is not loaded ahead of time; a press still loads it through
    // ShowRewardedAdInternal.
    if (!zone || !zone->ShouldAutoLoad) return false;
    try {
        return zone->ShouldAutoLoad();
    } catch (...) {
        // A predicate that cannot answer counts as wanting the ad.
        return true;
    }
}

// Takes the id by value: the coroutine outlives the call that started it, and a reference could be
// left dangling after the first wait.
engine::Routine AdManager::UpdateRewardedAdZone(std::string zoneId) {
    while (true) {
        if (!ZoneWantsAd(zoneId)) {
            co_await engine::NextFrame();
            continue;
        }
        // An exception escaping here would end the routine and with it the automatic loading of
        // this zone.
        try {
            UpdateZone(zoneId);
        } catch (...) {
        }
        co_await engine::RealSeconds(REWARDED_AD_LOAD_TRY_INTERVAL);
    }
}

void AdManager::UpdateZone(const std::string& zoneId) {
    RewardedAdZoneState* st = ZoneState(zoneId);
    if (!st) return;
    // A zone in READY needs nothing. One in LOADING is left alone until the timeout passes, then
    // goes back to IDLE and is requested again.
    if (st->state == State::IDLE) {
        LoadRewardedAd(zoneId);
    } else if (st->state == State::LOADING &&
               Now() - st->loadStartTime > REWARDED_AD_LOAD_REQUEST_TIMEOUT) {
        TraceAd("timeout rewarded " + zoneId);
        SetZoneState(zoneId, State::IDLE);
        LoadRewardedAd(zoneId);
    }
}

void AdManager::SetZoneState(const std::string& zoneId, State state) {
    RewardedAdZoneState* st = ZoneState(zoneId);
    if (!st || st->state == state) return;
    TraceAd("zone " + zoneId + " " + StateName(st->state) + " -> " + StateName(state));
    st->state = state;
}

void AdManager::LoadRewardedAd(const std::string& zoneId) {
    RewardedAdZoneState* st = ZoneState(zoneId);
    // Ads off in the configuration: nothing is loaded, rewarded ads included.
    if (!st || !AreAdsEnabled()) return;
    Analytics::OnRewardedAdRequest(GetAdZoneName(zoneId));
    // Entered before the provider is called. If it answers inside the call, READY or IDLE set by
    // the callback must not be overwritten by LOADING.
    SetZoneState(zoneId, State::LOADING);
    st->loadStartTime = Now();
    const uint64_t request = ++st->loadRequest;
    TraceAd("load rewarded " + zoneId);
    // Any answered load gives the zone an ad; only the latest request may fail it, so a stale
    // failure does not cancel a newer load.
    auto current = [zoneId, request] {
        RewardedAdZoneState* s = ZoneState(zoneId);
        return s && s->loadRequest == request && s->state == State::LOADING;
    };
    bool called = Guarded("LoadRewardedAd", zoneId, [&] {
        Provider()->LoadRewardedAd(
            zoneId,
            [zoneId](const std::string&, std::any handle) {
                // Looked up again by name instead of keeping a pointer, since the table may be
                // gone when the answer comes.
                RewardedAdZoneState* s = ZoneState(zoneId);
                if (!s) return;
                TraceAd("loaded rewarded " + zoneId);
                s->loadedAdHandle = std::move(handle);
                if (instance) instance->SetZoneState(zoneId, State::READY);
                Analytics::OnRewardedAdLoad(GetAdZoneName(zoneId));
            },
            [zoneId, current](const std::string&, AdError error) {
                // A failure counts while its request is the latest and the zone is still loading,
                // so it cannot take away an ad that has arrived meanwhile.
                if (!current()) return TraceAd("ignored rewarded " + zoneId + " failed");
                TraceAd("failed rewarded " + zoneId + " " + AdErrorName(error));
                if (instance) instance->SetZoneState(zoneId, State::IDLE);
            });
    });
    // A throwing provider is asked again on the zone's next pass.
    if (!called && current()) SetZoneState(zoneId, State::IDLE);
}

bool AdManager::IsRewardedAdReady(const std::string& zoneId) const {
    if (!AreAdsEnabled()) return false;
    // Such a provider lets the player press before an ad is loaded; ShowRewardedAdInternal then
    // loads one and waits for it.
    if (Provider() && Provider()->IsUserWaitingForRewardedAdOk()) return true;
    const RewardedAdZoneState* st = ZoneState(zoneId);
    return st && st->state == State::READY && !st->showing;
}

void AdManager::InvokeUi(const std::string& method) {
    if (auto* ui = UiManagerBase::main.Get())
        ui->Invoke(method);
    else
        engine::Log::Warning("AdManager: no UI manager for \"" + method + "\"");
}

void AdManager::OnAdError(AdError error) {
    if (auto* ui = UiManagerBase::main.Get())
        ui->Invoke("ShowMessage", {AdErrorMessage(error)});
    else
        engine::Log::Warning("AdManager: no UI manager to show \"" + AdErrorMessage(error) + "\"");
}

void AdManager::ShowRewardedAd(Callback successCallback, const std::string& zoneId,
                               Callback failureCallback) {
    RewardedAdZoneState* st = ZoneState(zoneId);
    if (!st || !AreAdsEnabled()) {
        // Nothing can pay out here; the caller hears a failure at once.
        engine::Log::Warning("No rewarded ad can be shown for zone \"" + zoneId + "\"");
        TraceAd("refused rewarded " + zoneId);
        if (failureCallback) failureCallback();
        // The player hears that nothing will pay.
        OnAdError(AdError::TRY_LATER);
        return;
    }
    if (st->showing) {
        // A second press while this zone's ad is under way pays nothing more.
        TraceAd("ignored rewarded " + zoneId + " press (already showing)");
        return;
    }
    Analytics::OnRewardedAdStart(GetAdZoneName(zoneId));
    // Shared by the show routine, the provider's callbacks and shown_, so it lives until the last
    // of them lets go, even after the routine has given up.
    auto request = std::make_shared<RewardedRequest>();
    request->success = std::move(successCallback);
    request->failure = std::move(failureCallback);
    // Set here and not in the routine, so that a second press is refused while the first still
    // waits for its ad. It is cleared by the first result or by giving up.
    st->showing = true;
    TraceAd("request rewarded " + zoneId);
    StartRoutine(ShowRewardedAdInternal(zoneId, std::move(request)));
}

// Kept out of the show routine: g++ 12 destroys lambda captures in a coroutine frame twice.
void AdManager::ShowReadyRewardedAd(const std::string& zoneId,
                                    const std::shared_ptr<RewardedRequest>& request) {
    RewardedAdZoneState* st = ZoneState(zoneId);
    std::any handle = std::move(st->loadedAdHandle);
    // A moved-from std::any may still hold something; the reset makes sure the zone keeps no
    // handle to a used ad.
    st->loadedAdHandle.reset();
    // Out of READY at the moment it is shown: the same ad is never shown twice.
    SetZoneState(zoneId, State::IDLE);

    auto finish = [request, zoneId](const char* result) -> bool {
        // The one gate for reward, failure and incomplete: the first to pass settles the request
        // and opens the zone for a new press, and later ones are traced and dropped.
        if (request->resolved) {
            TraceAd(std::string("ignored rewarded ") + zoneId + " " + result + " (late)");
            return false;
        }
        request->resolved = true;
        TraceAd(std::string("result rewarded ") + zoneId + " " + result);
        if (RewardedAdZoneState* s = ZoneState(zoneId)) s->showing = false;
        return true;
    };
    auto reward = [request, finish, zoneId](const std::string& zone) {
        // A reward after the game gave up waiting is still the player's: paid once, to
        // callers that still want it.
        if (request->timedOut && !request->latePaid) {
            request->latePaid = true;
            TraceAd("result rewarded " + zoneId + " reward (late, paid)");
            Analytics::OnRewardedAdFinish(GetAdZoneName(zone));
            if (request->success) request->success();
            return;
        }
        if (!finish("reward")) return;
        if (instance) instance->lastRewardedAt_ = Now();
        Analytics::OnRewardedAdFinish(GetAdZoneName(zone));
        // The game goes on once the ad is out of the way, however long the player stays on
        // its last screen.
        if (request->opened && request->closedAt < 0) {
            request->payOnClose = true;
            return;
        }
        if (request->success) request->success();
    };
    auto failure = [request, finish](const std::string&) {
        if (!finish("failure")) return;
        if (request->failure) request->failure();
        // Every flow that does not pay says so.
        if (instance) instance->OnAdError(AdError::TRY_LATER);
    };
    auto incomplete = [request, finish](const std::string&) {
        if (!finish("incomplete")) return;
        if (request->failure) request->failure();
        if (instance) instance->OnAdError(AdError::WATCH_COMPLETELY);
    };
    TraceAd("show rewarded " + zoneId);
    // Stored before the provider is called, so that an opening reported during the call finds its
    // request.
    shown_[zoneId] = request;
    // A show that throws can never pay out: the caller hears a failure.
    if (!Guarded("ShowRewardedAd", zoneId,
                 [&] { Provider()->ShowRewardedAd(zoneId, reward, failure, incomplete, handle); }))
        failure(zoneId);
}

engine::Routine AdManager::ShowRewardedAdInternal(std::string zoneId,
                                                  std::shared_ptr<RewardedRequest> request) {
    bool waited = false;
    float waitStart = 0;
    if (ZoneState(zoneId)->state != State::READY) {
        // Asks even if a load is already under way. Whichever load answers first makes the zone
        // READY, and a failure of the older one is ignored.
        LoadRewardedAd(zoneId);
        InvokeUi("OnAdRequested");
        TraceAd("wait rewarded " + zoneId);
        waited = true;
        waitStart = Now();
    }
    while (true) {
        RewardedAdZoneState* st = ZoneState(zoneId);
        // A failed load puts the zone back to IDLE but does not end the wait: the zone's own
        // routine may load again before the player's time is up.
        if (st->state == State::READY) break;
        if (waited && Now() - waitStart >= REWARDED_AD_LOAD_USER_TIMEOUT) {
            TraceAd("timeout rewarded " + zoneId + " wait");
            OnAdError(AdError::TRY_LATER);
            InvokeUi("OnAdRequestOver");
            // The zone is freed and the request settled before the callback runs, so the caller
            // can start a new request from it.
            st->showing = false;
            request->resolved = true;
            if (request->failure) request->failure();
            co_return;
        }
        co_await engine::EndOfFrame();
    }
    if (waited) {
        InvokeUi("OnAdRequestOver");
        TraceAd("wait over rewarded " + zoneId);
    }
    const float shownAt = Now();
    // Set as the ad is shown and again when it closes, so the pause before an interstitial holds
    // even if no result ever comes.
    lastRewardedAt_ = shownAt;
    ShowReadyRewardedAd(zoneId, request);
    co_await engine::NextFrame();
    rewardedAdInterstitialDisableActive = true;
    // Restarts the interstitial spacing from the rewarded ad; the flag above adds the extra
    // duration to it.
    interstitialTimerStart = Now();
    co_await engine::RealSeconds(REWARDED_AD_AFTER_SHOW_DELAY);
    // Gets the next ad ready while this one may still be on screen. The zone left READY when the
    // ad was shown, so it is IDLE unless another load has started.
    if (ZoneWantsAd(zoneId) && ZoneState(zoneId)->state == State::IDLE) LoadRewardedAd(zoneId);
    // An ad that never opened, or that closed without a result, must not keep the zone shut
    // for good; one the player is watching is waited for as long as it is on screen.
    auto givenUp = [&] {
        if (request->resolved) return false;
        // Counted from the show for an ad that did not open, and from the close for one that did.
        // Shown at 200 and closed at 260, the wait runs from 260.
        if (!request->opened) return Now() - shownAt >= REWARDED_AD_LOAD_REQUEST_TIMEOUT;
        return request->closedAt >= 0 &&
               Now() - request->closedAt >= REWARDED_AD_LOAD_REQUEST_TIMEOUT;
    };
    while (!request->resolved && !givenUp()) co_await engine::NextFrame();
    if (!request->resolved) {
        TraceAd("timeout rewarded " + zoneId + " result" +
                (request->opened ? " (closed without one)" : " (never opened)"));
        request->resolved = true;
        // Marks that a reward still to come should be paid once; without it, finish would drop
        // that reward as late.
        request->timedOut = true;
        if (RewardedAdZoneState* s = ZoneState(zoneId)) s->showing = false;
        if (request->failure) request->failure();
        OnAdError(AdError::TRY_LATER);
    }
}

void AdManager::OnAdOpened(const std::string& zone) {
    TraceAd("opened " + zone);
    ++adsOnScreen_;
    // Interstitials and banners have no entry in shown_, so for them just the count of ads on
    // screen changes.
    if (auto it = shown_.find(zone); it != shown_.end()) it->second->opened = true;
}

void AdManager::OnAdClosed(const std::string& zone) {
    TraceAd("closed " + zone);
    // Kept from going below zero if a close arrives without its opening.
    if (adsOnScreen_ > 0) --adsOnScreen_;
    auto it = shown_.find(zone);
    if (it == shown_.end()) return;
    std::shared_ptr<RewardedRequest> request = std::move(it->second);
    // Removed before success runs, because that callback may show another ad in the same zone and
    // store a new request under this key.
    shown_.erase(it);
    lastRewardedAt_ = Now();
    // Set before paying; a reward that arrives after this sees the ad as closed and pays directly.
    request->closedAt = Now();
    if (request->payOnClose) {
        request->payOnClose = false;
        TraceAd("paid rewarded " + zone);
        if (request->success) request->success();
    }
}

bool AdManager::HandleBackButton() {
    return Provider() && Provider()->HandleBackButton();
}

std::vector<std::string> AdManager::Describe() const {
    std::vector<std::string> lines;
    char buf[256];
    // snprintf cuts the text to the buffer, so a very long zone name shortens the line and does
    // not overrun it.
    std::snprintf(
        buf, sizeof buf, "ad interstitial zone=%s ready=%d loading=%d count=%d skips=%d tries=%d",
        currentInterstitialAdZone.empty() ? "-" : currentInterstitialAdZone.c_str(),
        interstitialAdReady ? 1 : 0, interstitialAdLoading ? 1 : 0, sessionInterstitialAdCount,
        sessionInterstitialAdSkipCount, currentInterstitialAdZoneTryCount);
    lines.push_back(buf);
    std::snprintf(buf, sizeof buf, "ad banner visible=%d loading=%d", bannerAdVisible ? 1 : 0,
                  bannerAdLoading ? 1 : 0);
    lines.push_back(buf);
    if (AdZone::zones)
        for (auto& z : *AdZone::zones) {
            const RewardedAdZoneState* st = ZoneState(z.Id());
            std::string line = "ad zone " + z.Id() + " ";
            // "untracked" marks a zone that has a load predicate but no rewarded state, for
            // instance one the provider does not serve; "-" marks a zone with neither.
            line += st ? StateName(st->state) : (z.ShouldAutoLoad ? "untracked" : "-");
            if (st && st->showing) line += " showing";
            lines.push_back(line);
        }
    return lines;
}
