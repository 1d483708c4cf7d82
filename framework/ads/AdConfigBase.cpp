#include "framework/ads/AdConfigBase.h"

#include <map>

#include "engine/content/Content.h"

void AdConfigBase::Read(engine::FieldReader& r) {
    r.Optional("config", config);
}

namespace {
std::map<std::string, std::string, std::less<>>& Providers() {
    static std::map<std::string, std::string, std::less<>> providers;
    return providers;
}
// "a, b or c", in name order.
std::string ProviderNames() {
    std::string names;
    size_t left = Providers().size();
    for (const auto& [name, component] : Providers()) {
        names += name;
        --left;
        if (left > 1) names += ", ";
        if (left == 1) names += " or ";
    }
    return names;
}
}  // namespace

void AdConfigBase::RegisterProvider(const std::string& providerName, const std::string& component) {
    Providers()[providerName] = component;
}

std::string AdConfigBase::ProviderComponent(const std::string& providerName) {
    auto it = Providers().find(providerName);
    return it == Providers().end() ? "" : it->second;
}

void AdConfigBase::OnCreated() {
    try {
        engine::Assets::Read(config, [this](engine::FieldReader& r) {
            r.Optional("provider", provider);
            r.Optional("script", script);
            std::string type = ProviderComponent(provider);
            if (type.empty())
                r.Fail("provider", "unknown ad provider \"" + provider + "\" (expected " +
                                       ProviderNames() + ")");
            if (!engine::ComponentRegistry::Has(type))
                r.Fail("provider", "ad provider \"" + provider + "\" is not in this build");
        });
    } catch (const engine::ContentError& e) {
        // Without a provider no ad can be asked for; the game does not start.
        engine::ReportFatalContentError(e.Line());
        return;
    }
    Obj()->AddComponent(engine::ComponentRegistry::Create(ProviderComponent(provider)));
}

void AdConfigBase::OnDestroyed() {}
