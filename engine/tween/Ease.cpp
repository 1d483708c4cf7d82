/*
 * Computes eased progress from a clamped t with one switch over the ease. The polynomial cases
 * share power helpers, the bounce cases share one four-arc curve, and the rest are written in
 * place. An Out variant is its In variant turned around, as 1 - f(1 - t), and an InOut variant
 * runs an In shape up to t = 0.5 and an Out shape after it. Nothing is stored between calls.
 */
#include "engine/tween/Ease.h"

#include <algorithm>
#include <cmath>

#include "engine/math/Math.h"

namespace engine {

namespace {

// With this value InBack dips to about -0.1 near t = 0.42 before rising to 1.
constexpr float kBack = 1.70158f;
constexpr float kBackInOut = kBack * 1.525f;
// The elastic cases feed the sine t * 10, and 2 * PI / 3 gives a period of 3, so the wave repeats
// after 0.3 of t. The InOut version repeats after 4.5 / 20 = 0.225.
constexpr float kElastic = 2.0f * PI / 3.0f;
constexpr float kElasticInOut = 2.0f * PI / 4.5f;

// Four parabolic arcs. Since d * d equals n, the first reaches 1 at t = 1 / d, and the later ones
// start and end at 1 with low points of 0.75, 0.9375 and 0.984375. At t = 1 the last gives
// 0.015625 + 0.984375 = 1.
float OutBounce(float t) {
    constexpr float n = 7.5625f;
    constexpr float d = 2.75f;
    if (t < 1.0f / d) return n * t * t;
    if (t < 2.0f / d) {
        t -= 1.5f / d;
        return n * t * t + 0.75f;
    }
    if (t < 2.5f / d) {
        t -= 2.25f / d;
        return n * t * t + 0.9375f;
    }
    t -= 2.625f / d;
    return n * t * t + 0.984375f;
}

// The polynomial families differ only in their power; multiplying beats std::pow here.
float IntPow(float x, int power) {
    float r = 1.0f;
    for (int i = 0; i < power; ++i) r *= x;
    return r;
}
float PowerIn(float t, int power) {
    return IntPow(t, power);
}
float PowerOut(float t, int power) {
    return 1.0f - IntPow(1.0f - t, power);
}
// Both halves give 0.5 in the middle. With power 3, t = 0.25 gives 4 * 0.015625 = 0.0625 and t =
// 0.75 gives 1 - 0.125 / 2 = 0.9375.
float PowerInOut(float t, int power) {
    return t < 0.5f ? IntPow(2.0f, power - 1) * IntPow(t, power)
                    : 1.0f - IntPow(-2.0f * t + 2.0f, power) / 2.0f;
}

}  // namespace

float ApplyEase(Ease ease, float t) {
    // The Circ cases depend on this: t above 1 would put a negative number under their square
    // roots.
    t = std::clamp(t, 0.0f, 1.0f);
    switch (ease) {
        case Ease::Linear:
            return t;
        case Ease::InQuad:
            return PowerIn(t, 2);
        case Ease::OutQuad:
            return PowerOut(t, 2);
        case Ease::InOutQuad:
            return PowerInOut(t, 2);
        case Ease::InCubic:
            return PowerIn(t, 3);
        case Ease::OutCubic:
            return PowerOut(t, 3);
        case Ease::InOutCubic:
            return PowerInOut(t, 3);
        case Ease::InQuart:
            return PowerIn(t, 4);
        case Ease::OutQuart:
            return PowerOut(t, 4);
        case Ease::InOutQuart:
            return PowerInOut(t, 4);
        case Ease::InQuint:
            return PowerIn(t, 5);
        case Ease::OutQuint:
            return PowerOut(t, 5);
        case Ease::InOutQuint:
            return PowerInOut(t, 5);
        case Ease::InSine:
            return 1.0f - std::cos(t * PI / 2.0f);
        case Ease::OutSine:
            return std::sin(t * PI / 2.0f);
        case Ease::InOutSine:
            return -(std::cos(PI * t) - 1.0f) / 2.0f;
        case Ease::InExpo:
            // The power alone gives 2^-10, about 0.001, at t = 0, so that end is set by hand.
            return t == 0.0f ? 0.0f : std::pow(2.0f, 10.0f * t - 10.0f);
        case Ease::OutExpo:
            return t == 1.0f ? 1.0f : 1.0f - std::pow(2.0f, -10.0f * t);
        case Ease::InOutExpo:
            if (t == 0.0f || t == 1.0f) return t;
            return t < 0.5f ? std::pow(2.0f, 20.0f * t - 10.0f) / 2.0f
                            : (2.0f - std::pow(2.0f, -20.0f * t + 10.0f)) / 2.0f;
        case Ease::InCirc:
            return 1.0f - std::sqrt(1.0f - t * t);
        case Ease::OutCirc:
            return std::sqrt(1.0f - (t - 1.0f) * (t - 1.0f));
        case Ease::InOutCirc:
            return t < 0.5f ? (1.0f - std::sqrt(1.0f - 4.0f * t * t)) / 2.0f
                            : (std::sqrt(1.0f - std::pow(-2.0f * t + 2.0f, 2.0f)) + 1.0f) / 2.0f;
        case Ease::InBack:
            return (kBack + 1.0f) * t * t * t - kBack * t * t;
        case Ease::OutBack: {
            float u = t - 1.0f;
            return 1.0f + (kBack + 1.0f) * u * u * u + kBack * u * u;
        }
        case Ease::InOutBack:
            return t < 0.5f ? (4.0f * t * t * ((kBackInOut + 1.0f) * 2.0f * t - kBackInOut)) / 2.0f
                            : (std::pow(2.0f * t - 2.0f, 2.0f) *
                                   ((kBackInOut + 1.0f) * (t * 2.0f - 2.0f) + kBackInOut) +
                               2.0f) /
                                  2.0f;
        case Ease::InElastic:
            // The scaled sine does not vanish at t = 0, so the ends are returned as they are.
            if (t == 0.0f || t == 1.0f) return t;
            return -std::pow(2.0f, 10.0f * t - 10.0f) * std::sin((t * 10.0f - 10.75f) * kElastic);
        case Ease::OutElastic:
            if (t == 0.0f || t == 1.0f) return t;
            return std::pow(2.0f, -10.0f * t) * std::sin((t * 10.0f - 0.75f) * kElastic) + 1.0f;
        case Ease::InOutElastic:
            if (t == 0.0f || t == 1.0f) return t;
            return t < 0.5f ? -(std::pow(2.0f, 20.0f * t - 10.0f) *
                                std::sin((20.0f * t - 11.125f) * kElasticInOut)) /
                                  2.0f
                            : (std::pow(2.0f, -20.0f * t + 10.0f) *
                               std::sin((20.0f * t - 11.125f) * kElasticInOut)) /
                                      2.0f +
                                  1.0f;
        case Ease::InBounce:
            return 1.0f - OutBounce(1.0f - t);
        case Ease::OutBounce:
            return OutBounce(t);
        case Ease::InOutBounce:
            return t < 0.5f ? (1.0f - OutBounce(1.0f - 2.0f * t)) / 2.0f
                            : (1.0f + OutBounce(2.0f * t - 1.0f)) / 2.0f;
    }
    // Reached with a value outside the enumerators, which then acts as Linear.
    return t;
}

}  // namespace engine
