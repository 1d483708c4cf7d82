#pragma once

#include <string>
#include <vector>

#include "engine/content/Content.h"
#include "engine/core/Component.h"
#include "engine/core/Services.h"
#include "engine/math/Math.h"

// The build's configuration asset.
struct AppConfig {
    // Assets give the store by name, not by number; a new store also needs its name in
    // AppConfig::Read.
    enum class StoreKind : int32_t {
        UNDEFINED = 0,
        APP_STORE = 1,
        GOOGLE_PLAY = 2,
        CAFE_BAZAAR = 3,
        MYKET = 4
    };

    StoreKind targetStore = StoreKind::UNDEFINED;
    // The application's id (its package name in the Android stores), display name (the
    // window's title on desktop builds, the name shares give) and the folder its data lives
    // in; with the App Store's id, one place per game.
    std::string applicationId;
    std::string title;
    std::string dataFolder;
    std::string iOSAppId;
    bool ads = true;
    // Only one half of the decision: App::AreBannerAdsEnabled also requires ads, while BannerAds()
    // returns this flag alone.
    bool bannerAds = true;
    bool crossPromotion = true;
    engine::Color transitionColor{0, 0, 0, 0};
    engine::Color signatureColor{0, 0, 1, 1};
    // The interface's elastic easing curve, as authored (keyframes); empty when none.
    engine::Json elasticEase;
    std::vector<std::string> additionalShaderVariantCollections;

    StoreKind TargetStore() const { return targetStore; }
    const std::string& IOSAppId() const { return iOSAppId; }
    bool Ads() const { return ads; }
    bool BannerAds() const { return bannerAds; }
    bool CrossPromotion() const { return crossPromotion; }
    engine::Color TransitionColor() const { return transitionColor; }
    engine::Color SignatureColor() const { return signatureColor; }
    const engine::Json& UiElasticEase() const { return elasticEase; }
    const std::vector<std::string>& AdditionalShaderVariantCollections() const {
        return additionalShaderVariantCollections;
    }

    // Reads a configuration asset; throws engine::ContentError.
    void Read(engine::FieldReader& r);
    // Takes the asset's name without folder or extension, as in App::config.
    static AppConfig LoadAsset(const std::string& name);
};

// Makes the build's configuration available to everyone.
class App : public engine::Component {
public:
    using Store = AppConfig::StoreKind;
    static constexpr const char* DEFAULT_LANGUAGE = "English";

    void Read(engine::FieldReader& r) override;
    void OnCreated() override;

    // Name of the configuration asset (content/Config/<name>.json).
    std::string config = "AppConfig";
    // One configuration per World, replaced as a whole when an App component is created there.
    static inline engine::PerWorld<AppConfig> currentConfig;

    static std::string GetDefaultLanguage() { return DEFAULT_LANGUAGE; }
    // The build's version, set by the game from its build before it boots.
    static void SetVersion(std::string v) { version = std::move(v); }
    static const std::string& GetVersion() { return version; }
    static const std::string& GetApplicationId() { return currentConfig->applicationId; }
    static const std::string& GetTitle() { return currentConfig->title; }
    static Store GetTargetStore() { return currentConfig->targetStore; }
    static const std::string& GetIOSAppId() { return currentConfig->iOSAppId; }
    static bool AreAdsEnabled() { return currentConfig->ads; }
    static bool AreBannerAdsEnabled() { return currentConfig->ads && currentConfig->bannerAds; }
    static bool IsCrossPromotionEnabled() { return currentConfig->crossPromotion; }
    static engine::Color GetTransitionColor() { return currentConfig->transitionColor; }
    static engine::Color GetSignatureColor() { return currentConfig->signatureColor; }
    static const engine::Json& GetUiElasticEase() { return currentConfig->elasticEase; }
    static const std::vector<std::string>& GetAdditionalShaderVariantCollections() {
        return currentConfig->additionalShaderVariantCollections;
    }

private:
    static inline std::string version;
};

// Frame time with a ceiling, running clocks and frame equivalence.
class GameTime : public engine::Component {
public:
    // One fifteenth of a second: below 15 frames per second, game time runs slower than the wall
    // clock.
    static constexpr float MAX_DELTA_TIME = 0.06666667f;

    void OnFrame() override;

    static float DeltaTime();
    static float UnscaledDeltaTime();
    // Sums capped frame deltas, so it falls behind the wall clock whenever a frame exceeds
    // MAX_DELTA_TIME.
    static float RealTimeSinceStart() { return S().realTime; }
    static float TimeSinceStart() { return S().time; }
    static float UnscaledTimeSinceStart() { return S().unscaledTime; }
    // How many target-rate frames the current frame stands for, never below 1. Code written per
    // frame can repeat its step this many times to keep its pace at low frame rates.
    static int32_t FrameEquivalence();
    static int32_t UnscaledFrameEquivalence();

    // One frame of the clocks and of frame equivalence, from given deltas (tests).
    static void Advance(float deltaTime, float unscaledDeltaTime);
    static void EvaluateFrameEquivalence(int64_t frameNumber, float deltaTime,
                                         float unscaledDeltaTime, int targetFrameRate);

    // The clocks, owned by the current World.
    struct State {
        float realTime = 0, time = 0, unscaledTime = 0;
        // Time left over after whole target frames were taken out, carried into the next
        // evaluation.
        float equivalenceTimer = 0, unscaledEquivalenceTimer = 0;
        int32_t frameEquivalence = 1, unscaledFrameEquivalence = 1;
        // Starts at -1 so that frame 0 still counts as new and gets evaluated.
        int32_t lastFrameEquivalenceUpdateFrameNumber = -1;
    };
    // Looked up on each call, so do not keep the reference beyond the World it came from.
    static State& S() { return engine::WorldServices().Get<State>(); }
};

// Keeps its scene object alive across scene loads.
class DoNotDestroyOnLoad : public engine::Component {
public:
    void OnFirstRun() override;
};
