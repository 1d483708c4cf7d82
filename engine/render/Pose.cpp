/*
 * Turns an animator's state into a pose and smooths the change from one state to the next.
 * PoseInput::From reduces the Animator to a few values, the registered PoseSet's function makes
 * the target pose from them, and PoseTrack::Update blends towards it from the pose last shown. The
 * registry has no lock, and sets are never removed, so pointers from Get stay valid.
 */
#include "engine/render/Pose.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>

#include "engine/render/RenderComponents.h"

namespace engine {

namespace {
// Smoothstep: starts and ends with no speed, so a blend has no jerk; 0.25 gives about 0.16.
float Smooth(float t) {
    t = Clamp01(t);
    return t * t * (3 - 2 * t);
}

std::map<std::string, PoseSet>& Sets() {
    static std::map<std::string, PoseSet> sets;
    return sets;
}
}  // namespace

int Pose::LimbIndex(const std::string& n) {
    // Must stay in the order of the Limb enum, as the position found is the index returned.
    static const char* names[LimbCount] = {"torso", "head", "armL", "armR", "legL", "legR"};
    for (int i = 0; i < LimbCount; ++i)
        if (n == names[i]) return i;
    return -1;
}

Pose Pose::Blend(const Pose& a, const Pose& b, float t) {
    Pose r;
    for (int i = 0; i < LimbCount; ++i) r.limbs[i] = Quat::Slerp(a.limbs[i], b.limbs[i], t);
    r.rootOffset = Vec3::Lerp(a.rootOffset, b.rootOffset, t);
    r.rootRotation = Quat::Slerp(a.rootRotation, b.rootRotation, t);
    return r;
}

PoseInput PoseInput::From(const Animator* a) {
    PoseInput in;
    if (!a) return in;
    in.controller = a->controller;
    in.trigger = a->LastTrigger();
    in.triggerTime = a->LastTriggerTime();
    in.walking = a->GetBool("isWalking");
    in.goingLeft = a->GetBool("isGoingLeft");
    in.sitting = a->GetBool("isSitting") || a->controller == "sitting";
    return in;
}

void PoseSets::Register(const std::string& name, PoseSet set) {
    // `emplace` leaves a set already there untouched, so a failed registration changes nothing.
    if (!Sets().emplace(name, std::move(set)).second)
        throw std::logic_error("pose sets: \"" + name + "\" is already registered");
}

const PoseSet* PoseSets::Get(const std::string& name) {
    auto it = Sets().find(name);
    return it == Sets().end() ? nullptr : &it->second;
}

Pose PoseTrack::Update(const PoseSet& set, const PoseInput& in, double now, bool unchanged) {
    // The state the input asks for matches the kept one when the input is the last one.
    bool same = started_ && unchanged;
    if (!same) {
        // Walking with a different trigger is a different state; some triggers blend
        // themselves.
        const bool blendsItself = std::find(set.selfBlending.begin(), set.selfBlending.end(),
                                            in.trigger) != set.selfBlending.end();
        // Kept as empty, just like no trigger, so going from none to such a trigger or back is no
        // change.
        const std::string_view trigger = blendsItself ? std::string_view{} : in.trigger;
        // The trigger's time and `goingLeft` are left out: firing the same trigger again starts no
        // blend.
        same = state_.controller == in.controller && state_.trigger == trigger &&
               state_.walking == in.walking && state_.sitting == in.sitting;
        if (!same) {
            state_.controller = in.controller;
            state_.trigger = trigger;
            state_.walking = in.walking;
            state_.sitting = in.sitting;
        }
    }
    Pose target = set.pose(in, now);
    if (!started_) {
        started_ = true;
        last_ = target;
        return target;
    }
    if (!same) {
        // Starts from the pose last shown, even halfway through another blend, so the figure never
        // jumps.
        from_ = last_;
        blendStart_ = now;
    }
    // Negative until the first change of state, when the target is shown as it is. The target is
    // made anew each frame, so the blend runs towards a moving pose.
    float t = blendStart_ < 0 ? 1.0f : static_cast<float>((now - blendStart_) / BLEND_SECONDS);
    last_ = t >= 1 ? target : Pose::Blend(from_, target, Smooth(t));
    return last_;
}

}  // namespace engine
