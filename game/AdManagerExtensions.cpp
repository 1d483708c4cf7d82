#include "game/AdManagerExtensions.h"

#include "framework/ads/AdManager.h"
#include "framework/ads/AdProviderInterfaceBase.h"
#include "game/SkinsMenu.h"

void AdManagerExtensions::RegisterAdZones() {
    AdManager::AddRewardedZone("skip-level", [] { return true; });
    // An ad is kept loaded for the shop's extra gems only while the shop is open.
    AdManager::AddRewardedZone(SkinsMenu::EXTRA_GEMS_ZONE, [] { return SkinsMenu::IsOpen(); });
    // The fail menu's second chance outside challenges, where the provider serves it (the
    // game's own binding does not, so there the zone stays unregistered).
    auto* provider = AdProviderInterfaceBase::instance;
    if (provider && provider->GetZoneId("second-chance") != AdManager::AD_ZONE_ID_UNDEFINED)
        AdManager::AddRewardedZone("second-chance", [] { return true; });
}
