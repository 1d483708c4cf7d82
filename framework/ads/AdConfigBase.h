#pragma once

#include <string>
#include "framework/core/SingleInstance.h"

#include "engine/core/Component.h"

// The game's ad settings. Its configuration asset (content/Config/AdConfig.json) also names
// the provider that serves ads: "game" (the game's own binding), "demo" (house ads drawn in
// the window) or "scripted" (outcomes read from the file named by `script`, for tests).
// The chosen provider component is added to this object at creation.
class AdConfigBase : public SingleInstance<AdConfigBase> {
public:
    static constexpr float INTERSTITIAL_AD_INTERVAL = 0.0f;

    // Name of the configuration asset.
    std::string config = "AdConfig";
    std::string provider = "game";
    std::string script;

    void Read(engine::FieldReader& r) override;
    void OnCreated() override;
    void OnDestroyed() override;
    virtual float GetInterstitialAdInterval() { return INTERSTITIAL_AD_INTERVAL; }

    // Ad providers register themselves by the name the ad configuration's "provider" gives,
    // with the component type that serves it (the framework has "demo" and "scripted").
    static void RegisterProvider(const std::string& providerName, const std::string& component);
    // The component type serving a provider name; empty when the name is unknown.
    static std::string ProviderComponent(const std::string& providerName);
};
