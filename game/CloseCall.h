#pragma once

#include <cstdint>

#include "framework/core/Events.h"

namespace Events::Gameplay {
// The player turned the villain to face an officer whose danger gauge was far along.
struct CloseCall : IGameEvent {
    static constexpr const char* TypeName = "Events.Gameplay.CloseCall";
    explicit CloseCall(int32_t tier_) : tier(tier_) {}
    const int32_t tier;
};
}  // namespace Events::Gameplay

// The verbal reward's tier for an officer faced with his gauge at `gaugeShare` (0..1):
// past 90 % tier 3, past 75 % tier 2, past 50 % tier 1, else none (0).
constexpr int CloseCallTier(float gaugeShare) {
    return gaugeShare > 0.9f ? 3 : gaugeShare > 0.75f ? 2 : gaugeShare > 0.5f ? 1 : 0;
}
