#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/Object.h"
#include "engine/math/Math.h"

namespace engine {

class Animator;

// How a posed model stands this frame: a turn per limb about its joint, and a move and
// turn of the whole model (falling over, sitting down, bobbing while walking).
struct Pose {
    enum Limb { Torso, Head, ArmL, ArmR, LegL, LegR, LimbCount };
    std::array<Quat, LimbCount> limbs{};
    Vec3 rootOffset;
    Quat rootRotation;  // about the feet
    // Name of the part as the character models call it; -1 for a part that is not a limb.
    static int LimbIndex(const std::string& partName);
    static Pose Blend(const Pose& a, const Pose& b, float t);
};

// What an animator says, reduced to what decides the pose.
struct PoseInput {
    std::string controller;  // "character"; "sitting" makes a character sit at rest
    std::string trigger;     // the last trigger fired, or empty
    double triggerTime = -1;
    bool walking = false;  // bool "isWalking"
    bool goingLeft = false;
    bool sitting = false;  // bool "isSitting", or the controller "sitting"
    static PoseInput From(const Animator* animator);
};

// How one kind of character moves: the pose its animator's state asks for at `now` seconds
// of game time. Triggers in `selfBlending` animate their own way in and out, so firing one
// starts no blend.
struct PoseSet {
    std::function<Pose(const PoseInput& in, double now)> pose;
    std::vector<std::string> selfBlending;
};

// The pose sets models name (Model::poseSet), registered by the layers above. Main thread.
class PoseSets {
public:
    // Throws std::logic_error when the name is taken.
    static void Register(const std::string& name, PoseSet set);
    // Null for an unknown name.
    static const PoseSet* Get(const std::string& name);
};

// Smooths changes of state: a new trigger or bool blends from the previous pose over a
// quarter second. One per animated object, kept by the renderer.
class PoseTrack {
public:
    static constexpr double BLEND_SECONDS = 0.25;
    // `unchanged`: `in` is what the last Update was given (its state need not be compared).
    Pose Update(const PoseSet& set, const PoseInput& in, double now, bool unchanged = false);

private:
    // The state the pose was last asked for in (kept field by field, so the steady frame
    // builds no string).
    struct State {
        std::string controller, trigger;
        bool walking = false, sitting = false;
    };
    State state_;
    bool started_ = false;
    Pose last_, from_;
    double blendStart_ = -1;
};

}  // namespace engine
