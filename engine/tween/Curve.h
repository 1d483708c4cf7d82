#pragma once

#include <nlohmann/json_fwd.hpp>
#include <vector>

namespace engine {

// One point of a curve. Tangents are slopes (value per unit of time); an infinite tangent
// holds the key's value until the next key (a step).
struct Keyframe {
    float time = 0;
    float value = 0;
    float inTangent = 0;
    float outTangent = 0;
    bool operator==(const Keyframe&) const = default;
};

// A keyframed curve evaluated with cubic Hermite interpolation between keys and held flat
// before the first and after the last key. As a tween easing it is read on [0, 1].
class Curve {
public:
    Curve() = default;
    // Keys are sorted by time (stable, so keys sharing a time keep their order).
    explicit Curve(std::vector<Keyframe> keys);

    // 0 for a curve without keys.
    float Evaluate(float time) const;

    const std::vector<Keyframe>& Keys() const { return keys_; }
    bool Empty() const { return keys_.empty(); }
    void AddKey(Keyframe key);
    bool operator==(const Curve&) const = default;

    // Reads {"keys":[{"time":t,"value":v,"inTangent":i,"outTangent":o},...]} or
    // [[t,v],[t,v,i,o],...]; tangents default to 0. Throws std::runtime_error naming the
    // offending key index when the data is malformed, times go backwards or there are no keys.
    static Curve FromJson(const nlohmann::json& json);

private:
    std::vector<Keyframe> keys_;
};

}  // namespace engine
