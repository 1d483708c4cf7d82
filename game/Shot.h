#pragma once

#include "engine/math/Math.h"
#include "framework/core/Events.h"

namespace Events::Gameplay {
// An officer fired: from his muzzle toward where the villain stands (world positions).
struct Shot : IGameEvent {
    static constexpr const char* TypeName = "Events.Gameplay.Shot";
    Shot(engine::Vec3 from_, engine::Vec3 to_) : from(from_), to(to_) {}
    const engine::Vec3 from;
    const engine::Vec3 to;
};
}  // namespace Events::Gameplay
