#pragma once

#include <string>
#include "framework/core/SingleInstance.h"

#include "engine/core/Component.h"

// The game's ad settings. Its configuration asset (content/Config/AdConfig.json) names the
// provider that serves ads: "game" (the game's own binding), "demo" (house ads drawn in the
// window) or "scripted" (outcomes read from the file named by `script`, for tests), and the
// interstitial pacing. The chosen provider component is added to this object at creation.
class AdConfigBase : public SingleInstance<AdConfigBase> {
public:
    static constexpr float INTERSTITIAL_AD_INTERVAL = 0.0f;

    // When an interstitial may come. Each value can be replaced by the remote configuration
    // under its key (below); all zeros give an interstitial after every played level.
    struct InterstitialPacing {
        float interval = 90;         // seconds since the previous interstitial
        float afterRewarded = 90;    // seconds since a rewarded ad ended
        int firstLevels = 3;         // none before this many common levels are behind
        float firstMinutes = 5;      // none in this many minutes of play of an installation
        int noneAfterFailUpTo = 10;  // none right after a failure of common levels up to this
    };
    static constexpr const char* REMOTE_INTERVAL = "ad_interstitial_interval";
    static constexpr const char* REMOTE_AFTER_REWARDED = "ad_interstitial_after_rewarded";
    static constexpr const char* REMOTE_FIRST_LEVELS = "ad_interstitial_first_levels";
    static constexpr const char* REMOTE_FIRST_MINUTES = "ad_interstitial_first_minutes";
    static constexpr const char* REMOTE_NONE_AFTER_FAIL = "ad_interstitial_none_after_fail_up_to";

    // Name of the configuration asset.
    std::string config = "AdConfig";
    std::string provider = "demo";
    std::string script;
    InterstitialPacing pacing;

    void Read(engine::FieldReader& r) override;
    void OnCreated() override;
    void OnDestroyed() override;
    virtual float GetInterstitialAdInterval() { return pacing.interval; }
    // The pacing in force: the configuration's, with the remote configuration's values over it.
    InterstitialPacing CurrentPacing();

    // Ad providers register themselves by the name the ad configuration's "provider" gives,
    // with the component type that serves it (the framework has "demo" and "scripted").
    static void RegisterProvider(const std::string& providerName, const std::string& component);
    // The component type serving a provider name; empty when the name is unknown.
    static std::string ProviderComponent(const std::string& providerName);
};
