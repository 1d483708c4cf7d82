#pragma once

#include "framework/ads/AdConfigBase.h"

// The game's ad settings: the framework's interstitial interval.
class AdConfig : public AdConfigBase {
public:
    float GetInterstitialAdInterval() override { return AdConfigBase::GetInterstitialAdInterval(); }
};
