/*
 * Gives float, Vec2, Vec3, Color and Quat the same set of overloads: add an offset, interpolate,
 * measure a distance and shift a start/end pair by whole loops. The functions keep no state. Plain
 * values combine by addition, while rotations combine by multiplication, so Quat needs its own
 * versions throughout.
 */
#pragma once

// Value arithmetic per tweened type.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "engine/math/Math.h"

namespace engine::tweening {

inline float Add(float a, float b) {
    return a + b;
}
inline Vec2 Add(Vec2 a, Vec2 b) {
    return a + b;
}
inline Vec3 Add(Vec3 a, Vec3 b) {
    return a + b;
}
inline Color Add(Color a, Color b) {
    return {a.r + b.r, a.g + b.g, a.b + b.b, a.a + b.a};
}
inline Quat Add(Quat a, Quat b) {
    return (b * a).Normalized();
}  // offset applied after the start

inline float Lerp(float a, float b, float t) {
    return a + (b - a) * t;
}
inline Vec2 Lerp(Vec2 a, Vec2 b, float t) {
    return a + (b - a) * t;
}
inline Vec3 Lerp(Vec3 a, Vec3 b, float t) {
    return a + (b - a) * t;
}
inline Color Lerp(Color a, Color b, float t) {
    return Color::Lerp(a, b, t);
}
// Unlike Quat::Slerp this does not clamp t, so overshooting eases overshoot rotations too.
inline Quat Lerp(Quat a, Quat b, float t) {
    float d = Quat::Dot(a, b);
    // A quaternion and its negation are the same rotation; flipping b when the dot product is
    // negative takes the shorter way round.
    if (d < 0) {
        b = {-b.x, -b.y, -b.z, -b.w};
        d = -d;
    }
    // Near-equal rotations (theta under about 0.032 rad) blend linearly, since sin(theta) below
    // would be a divisor close to zero.
    if (d > 0.9995f)
        return Quat{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t,
                    a.w + (b.w - a.w) * t}
            .Normalized();
    float theta = std::acos(std::min(d, 1.0f));
    float s = std::sin(theta);
    // With theta 90 degrees, t = 0.5 weighs both ends 0.707; t = 1.1 gives about -0.156 and 0.988,
    // which turns past b.
    float wa = std::sin((1 - t) * theta) / s;
    float wb = std::sin(t * theta) / s;
    return {a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb};
}

inline float Distance(float a, float b) {
    return std::fabs(b - a);
}
inline float Distance(Vec2 a, Vec2 b) {
    return (b - a).Length();
}
inline float Distance(Vec3 a, Vec3 b) {
    return (b - a).Length();
}
inline float Distance(Color a, Color b) {
    float r = b.r - a.r, g = b.g - a.g, bl = b.b - a.b, al = b.a - a.a;
    return std::sqrt(r * r + g * g + bl * bl + al * al);
}
inline float Distance(Quat a, Quat b) {
    return Quat::Angle(a, b);
}

// Start and end of loop k of an incremental tween: each loop adds one more start -> end step.
template <class T>
inline std::pair<T, T> Shifted(const T& start, const T& end, int64_t k) {
    auto kf = static_cast<float>(k);
    // Start 2, end 5, k = 2: the offset is 6 and the loop runs from 8 to 11.
    T offset = (end - start) * kf;
    return {Add(start, offset), Add(end, offset)};
}
template <>
inline std::pair<Color, Color> Shifted(const Color& start, const Color& end, int64_t k) {
    auto kf = static_cast<float>(k);
    Color offset{(end.r - start.r) * kf, (end.g - start.g) * kf, (end.b - start.b) * kf,
                 (end.a - start.a) * kf};
    return {Add(start, offset), Add(end, offset)};
}
template <>
inline std::pair<Quat, Quat> Shifted(const Quat& start, const Quat& end, int64_t k) {
    // The rotation that takes start to end when applied after it.
    Quat step = (end * start.Inverse()).Normalized();
    // A non-negative w keeps the step's turn at 180 degrees or less.
    if (step.w < 0) step = {-step.x, -step.y, -step.z, -step.w};
    float half = std::acos(std::clamp(step.w, -1.0f, 1.0f));
    float s = std::sin(half);
    // With hardly any rotation there is no axis to divide out, so every loop keeps the same pair.
    if (s < 1e-6f) return {start, end};
    Vec3 axis{step.x / s, step.y / s, step.z / s};
    // Repeating a rotation k times multiplies its angle: a 90 degree step at k = 3 becomes 270
    // degrees about the same axis.
    Quat power = Quat::AngleAxis(2.0f * half * RAD2DEG * static_cast<float>(k), axis);
    return {(power * start).Normalized(), (power * end).Normalized()};
}

}  // namespace engine::tweening
