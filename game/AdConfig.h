#pragma once

#include "framework/ads/AdConfigBase.h"

// The game's ad settings: the interval of its configuration asset.
class AdConfig : public AdConfigBase {
public:
    float GetInterstitialAdInterval() override { return AdConfigBase::GetInterstitialAdInterval(); }
};
