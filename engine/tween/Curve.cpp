/*
 * Builds keyframe curves and evaluates them by time. Evaluation binary-searches for the pair of
 * keys around a time, so the keys must stay ordered: the constructor sorts, AddKey inserts in
 * place, and FromJson rejects input whose times decrease. The JSON helpers pass the key's index
 * down so that an error can name the key at fault.
 */
#include "engine/tween/Curve.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

namespace engine {

namespace {

bool ByTime(const Keyframe& a, const Keyframe& b) {
    return a.time < b.time;
}

[[noreturn]] void KeyError(size_t index, const std::string& what) {
    throw std::runtime_error("curve key " + std::to_string(index) + ": " + what);
}

// Checks the range as a double, before narrowing, so the result is a finite float. An infinite
// tangent is rejected too, which means step keys cannot come from JSON.
float ReadNumber(const nlohmann::json& value, size_t index, const char* name) {
    if (!value.is_number()) KeyError(index, std::string("\"") + name + "\" must be a number");
    double d = value.get<double>();
    if (!std::isfinite(d) || std::fabs(d) > 3.0e38)
        KeyError(index, std::string("\"") + name + "\" is out of range");
    return static_cast<float>(d);
}

Keyframe ReadKey(const nlohmann::json& key, size_t index) {
    Keyframe k;
    if (key.is_array()) {
        if (key.size() != 2 && key.size() != 4)
            KeyError(index, "expected [time, value] or [time, value, inTangent, outTangent], got " +
                                std::to_string(key.size()) + " numbers");
        k.time = ReadNumber(key[0], index, "time");
        k.value = ReadNumber(key[1], index, "value");
        if (key.size() == 4) {
            k.inTangent = ReadNumber(key[2], index, "inTangent");
            k.outTangent = ReadNumber(key[3], index, "outTangent");
        }
        return k;
    }
    if (!key.is_object()) KeyError(index, "expected an object or an array");
    for (const char* required : {"time", "value"})
        if (!key.contains(required)) KeyError(index, std::string("missing \"") + required + "\"");
    k.time = ReadNumber(key["time"], index, "time");
    k.value = ReadNumber(key["value"], index, "value");
    if (key.contains("inTangent")) k.inTangent = ReadNumber(key["inTangent"], index, "inTangent");
    if (key.contains("outTangent"))
        k.outTangent = ReadNumber(key["outTangent"], index, "outTangent");
    return k;
}

}  // namespace

Curve::Curve(std::vector<Keyframe> keys) : keys_(std::move(keys)) {
    std::stable_sort(keys_.begin(), keys_.end(), ByTime);
}

void Curve::AddKey(Keyframe key) {
    // Goes after existing keys with the same time, which matches the order the stable sort gives.
    keys_.insert(std::upper_bound(keys_.begin(), keys_.end(), key, ByTime), key);
}

float Curve::Evaluate(float time) const {
    if (keys_.empty()) return 0;
    if (time <= keys_.front().time) return keys_.front().value;
    if (time >= keys_.back().time) return keys_.back().value;
    // First key strictly after time: the segment [a, b] has b.time > a.time.
    auto next = std::upper_bound(keys_.begin(), keys_.end(), time,
                                 [](float t, const Keyframe& k) { return t < k.time; });
    // A finite time that passes both early returns lies strictly between the first and last key,
    // so next has a neighbour before it and dt is positive even where keys share a time.
    const Keyframe& b = *next;
    const Keyframe& a = *(next - 1);
    if (!std::isfinite(a.outTangent) || !std::isfinite(b.inTangent)) return a.value;
    float dt = b.time - a.time;
    float s = (time - a.time) / dt;
    float s2 = s * s;
    float s3 = s2 * s;
    float h00 = 2 * s3 - 3 * s2 + 1;
    float h10 = s3 - 2 * s2 + s;
    float h01 = -2 * s3 + 3 * s2;
    float h11 = s3 - s2;
    // Tangents are slopes, so dt scales them to the segment's length. From (0, 0) to (2, 10) with
    // outTangent 4 and inTangent 0, time 1 gives s = 0.5 and 0.125 * 2 * 4 + 0.5 * 10 = 6.
    return h00 * a.value + h10 * dt * a.outTangent + h01 * b.value + h11 * dt * b.inTangent;
}

Curve Curve::FromJson(const nlohmann::json& json) {
    const nlohmann::json* keys = &json;
    if (json.is_object()) {
        if (!json.contains("keys")) throw std::runtime_error("curve: missing \"keys\"");
        keys = &json["keys"];
    }
    if (!keys->is_array())
        throw std::runtime_error("curve: expected an array of keys or an object with \"keys\"");
    if (keys->empty()) throw std::runtime_error("curve: no keys");
    std::vector<Keyframe> out;
    out.reserve(keys->size());
    for (size_t i = 0; i < keys->size(); ++i) {
        Keyframe k = ReadKey((*keys)[i], i);
        // Equal times pass and make a jump in value; a smaller one is an error, so out needs no
        // sort before it becomes keys_.
        if (!out.empty() && k.time < out.back().time)
            KeyError(i, "time " + std::to_string(k.time) + " comes before the previous key's " +
                            std::to_string(out.back().time));
        out.push_back(k);
    }
    Curve curve;
    curve.keys_ = std::move(out);
    return curve;
}

}  // namespace engine
