#include "game/AdManagerExtensions.h"

#include "framework/ads/AdManager.h"

void AdManagerExtensions::RegisterAdZones() {
    AdManager::AddRewardedZone("skip-level", [] { return true; });
}
