/*
 * Holds the table from provider name to component type and turns the ad configuration asset into a
 * running provider. OnCreated reads the asset, checks the values and the provider name, and adds
 * the matching component to its own object, so providers have to be registered before that. Later
 * callers ask CurrentPacing, which lays remote values over the asset's at the moment of the call.
 */
#include "framework/ads/AdConfigBase.h"

#include <algorithm>
#include <map>

#include "engine/content/Content.h"
#include "framework/core/RemoteConfigManager.h"

void AdConfigBase::Read(engine::FieldReader& r) {
    r.Optional("config", config);
}

namespace {
std::map<std::string, std::string, std::less<>>& Providers() {
    // Built on first use, so a provider can register during static initialisation without
    // depending on its order.
    static std::map<std::string, std::string, std::less<>> providers;
    return providers;
}
// "a, b or c", in name order.
std::string ProviderNames() {
    std::string names;
    size_t left = Providers().size();
    for (const auto& [name, component] : Providers()) {
        names += name;
        // The count left after this name picks the separator. With three names it goes 2, 1, 0,
        // giving "a, b or c"; with two it goes 1, 0, giving "a or b".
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

AdConfigBase::InterstitialPacing AdConfigBase::CurrentPacing() {
    InterstitialPacing p = pacing;
    // Goes through the virtual getter so that a subclass can supply its own interval; a remote
    // interval still wins over it below.
    p.interval = GetInterstitialAdInterval();
    // A remote value below zero (the shipped defaults' -1) leaves the asset's value.
    auto seconds = [](const char* key, float value) {
        const double remote = RemoteConfigManager::GetConfigNumber(key, -1);
        return remote < 0 ? value : static_cast<float>(std::min(remote, 1e6));
    };
    auto levels = [](const char* key, int value) {
        const double remote = RemoteConfigManager::GetConfigNumber(key, -1);
        // The cap comes before the cast because converting a double too large for int is
        // undefined. Fractions are cut, so 4.7 becomes 4, and a remote 0 counts as a real value.
        return remote < 0 ? value : static_cast<int>(std::min(remote, 1e6));
    };
    p.interval = seconds(REMOTE_INTERVAL, p.interval);
    p.afterRewarded = seconds(REMOTE_AFTER_REWARDED, p.afterRewarded);
    p.firstLevels = levels(REMOTE_FIRST_LEVELS, p.firstLevels);
    p.firstMinutes = seconds(REMOTE_FIRST_MINUTES, p.firstMinutes);
    p.noneAfterFailUpTo = levels(REMOTE_NONE_AFTER_FAIL, p.noneAfterFailUpTo);
    return p;
}

void AdConfigBase::OnCreated() {
    try {
        engine::Assets::Read(config, [this](engine::FieldReader& r) {
            r.Optional("provider", provider);
            r.Optional("script", script);
            auto pace = [&r](const char* field, auto& value) {
                r.Optional(field, value);
                // Checked after the optional read, so a missing field keeps its default and
                // passes.
                if (value < 0) r.Fail(field, "cannot be negative");
            };
            pace("interstitialInterval", pacing.interval);
            pace("interstitialAfterRewarded", pacing.afterRewarded);
            pace("interstitialFirstLevels", pacing.firstLevels);
            pace("interstitialFirstMinutes", pacing.firstMinutes);
            pace("interstitialNoneAfterFailUpTo", pacing.noneAfterFailUpTo);
            std::string type = ProviderComponent(provider);
            if (type.empty())
                r.Fail("provider", "unknown ad provider \"" + provider + "\" (expected " +
                                       ProviderNames() + ")");
            // A name can be registered while its component type is not, so both are checked before
            // Create is reached.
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
