#pragma once

#include "engine/math/Math.h"

namespace engine {

// The six planes of a view's clip volume in world space, for leaving out what lies outside.
struct Frustum {
    struct Plane {
        Vec3 normal;  // pointing inward
        float d = 0;
    };
    Plane planes[6];

    static Frustum FromViewProjection(const Mat4& viewProjection);
    // A sphere that touches the volume; a radius below 0 means unbounded (always seen).
    bool Sees(Vec3 center, float radius) const {
        if (radius < 0) return true;
        for (const Plane& p : planes)
            if (Vec3::Dot(p.normal, center) + p.d < -radius) return false;
        return true;
    }
};

}  // namespace engine
