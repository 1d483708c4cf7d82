#pragma once

#include "framework/ads/AdManagerExtensionsBase.h"

// The game's own rewarded zones.
class AdManagerExtensions : public AdManagerExtensionsBase {
public:
    void RegisterAdZones() override;
};
