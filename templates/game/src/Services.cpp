// The game's answers to the framework's ads and analytics: its rewarded zones and the name
// its levels carry in analytics events.
#include <cstdio>

#include "engine/content/Content.h"
#include "framework/ads/AdComponents.h"
#include "framework/ads/AdConfigBase.h"
#include "framework/ads/AdManager.h"
#include "framework/ads/AdManagerExtensionsBase.h"
#include "framework/core/Analytics.h"
#include "framework/core/EventManager.h"
#include "framework/progression/LevelManager.h"

namespace {
class AdZones : public AdManagerExtensionsBase {
public:
    // The start menu's skip button and the fail menu's second chance.
    void RegisterAdZones() override {
        AdManager::AddRewardedZone("skip-level", [] { return true; });
        AdManager::AddRewardedZone("second-chance", [] { return true; });
    }
};

class LevelNames : public AnalyticsExtensionsBase {
public:
    // "Level_0003": what the progression events of the analytics log name.
    std::string GetCurrentLevelId() override {
        char id[32];
        std::snprintf(id, sizeof id, "Level_%04d",
                      static_cast<int>(LevelManager::CurrentCommonLevelNumber()));
        return id;
    }
};
}  // namespace

void RegisterAdAndAnalyticsComponents() {
    using engine::ComponentRegistry;
    RegisterAdComponents();
    ComponentRegistry::Register<AdConfigBase>("AdConfig");
    ComponentRegistry::Register<AdZones>("AdZones");
    ComponentRegistry::Register<LevelNames>("LevelNames");
}
