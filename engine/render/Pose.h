#pragma once

#include <array>
#include <memory>
#include <string>
#include <unordered_map>

#include "engine/core/Object.h"
#include "engine/math/Math.h"

namespace engine {

class Animator;

// How a character model stands this frame: a turn per limb about its joint, and a move and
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
    std::string model;       // "villain", "hostage", "police"
    std::string controller;  // "character"; "sitting" makes a character sit at rest
    std::string trigger;     // the last trigger fired, or empty
    double triggerTime = -1;
    bool walking = false;  // bool "isWalking"
    bool goingLeft = false;
    bool sitting = false;  // bool "isSitting", or the controller "sitting"
    static PoseInput From(const std::string& model, const Animator* animator);
};

// The pose that the animator's state asks for, `now` seconds of game time.
//   villain: idle holding the hostage; "start" walks holding him; "release" walks freely;
//            "sit" sits; "die" falls over backwards.
//   police:  aims the pistol; "isWalking" walks; "fire" kicks the arm back; sits with
//            "isSitting" (or the controller "sitting").
//   hostage: hands up; "release" runs; "idle" stands relieved.
Pose TargetPose(const PoseInput& in, double now);

// Smooths changes of state: a new trigger or bool blends from the previous pose over a
// quarter second. One per animated object, kept by the renderer.
class PoseTrack {
public:
    static constexpr double BLEND_SECONDS = 0.25;
    Pose Update(const PoseInput& in, double now);

private:
    std::string key_;
    bool started_ = false;
    Pose last_, from_;
    double blendStart_ = -1;
};

}  // namespace engine
