/*
 * Turns a sprite shape into the integer by which the shaders choose what to draw, so a number
 * changed here must change there too.
 */
#pragma once

#include "engine/render/FrameBuilder.h"

namespace engine {

// The shape numbers the sprite and UI shaders draw (u_shape).
inline int ShapeIndex(SpriteShape s) {
    switch (s) {
        case SpriteShape::Square:
            return 0;
        case SpriteShape::Circle:
            return 1;
        case SpriteShape::Ring:
            return 2;
        case SpriteShape::Arc:
            return 3;
        case SpriteShape::Diamond:
            return 4;
        case SpriteShape::Arrow:
            return 5;
        case SpriteShape::RoundedRect:
            return 6;
        case SpriteShape::Star:
            return 7;
        case SpriteShape::Camera:
            return 10;
        case SpriteShape::Lock:
            return 11;
        case SpriteShape::AdBadge:
            return 12;
        case SpriteShape::Rays:
            return 13;
        case SpriteShape::Spinner:
            return 14;
        case SpriteShape::Tap:
            return 15;
        case SpriteShape::Cone:
            return 16;
        case SpriteShape::Glow:
            return 8;
    }
    // Reached only by a value outside the enumerators, which is then drawn as a square.
    return 0;
}
// The switch above skips 9, going from 8 for Glow to 10 for Camera, so no sprite shape shares this
// number.
inline constexpr int ZONE_SHAPE = 9;

}  // namespace engine
