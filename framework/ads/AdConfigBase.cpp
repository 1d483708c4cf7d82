/*
 * Reads the provider name from the configuration asset, turns it into a component type and
 * attaches that component to its own object. Read only picks the asset and OnCreated does the
 * rest, so Read has to come first for a non-default asset name to count.
 */
#include "framework/ads/AdConfigBase.h"

#include "engine/content/Content.h"

void AdConfigBase::Read(engine::FieldReader& r) {
    r.Optional("config", config);
}

std::string AdConfigBase::ProviderComponent(const std::string& providerName) {
    if (providerName == "game") return "AdProviderInterface";
    if (providerName == "demo") return "DemoAdProvider";
    if (providerName == "scripted") return "ScriptedAdProvider";
    return "";
}

void AdConfigBase::OnCreated() {
    try {
        engine::Assets::Read(config, [this](engine::FieldReader& r) {
            r.Optional("provider", provider);
            r.Optional("script", script);
            std::string type = ProviderComponent(provider);
            if (type.empty())
                r.Fail("provider", "unknown ad provider \"" + provider +
                                       "\" (expected game, demo or scripted)");
            if (!engine::ComponentRegistry::Has(type))
                r.Fail("provider", "ad provider \"" + provider + "\" is not in this build");
        });
    } catch (const engine::ContentError& e) {
        // Without a provider no ad can be asked for; the game does not start.
        engine::ReportFatalContentError(e.Line());
        // Leaves before Create, which would otherwise be asked for a type that is empty or not
        // registered.
        return;
    }
    Obj()->AddComponent(engine::ComponentRegistry::Create(ProviderComponent(provider)));
}

void AdConfigBase::OnDestroyed() {}
