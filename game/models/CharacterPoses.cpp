/*
 * Computes the poses of the game's people from an input and the clock. Each pose function starts
 * from a new Pose and keeps nothing between calls, so the same input and time give the same
 * result. The helpers mostly assign limbs outright, which makes their order matter: breathing
 * first, then stance or walk, then corrections and the recoil. Registration ties the functions to
 * names that GameModels.cpp also uses as pose sets.
 */
#include "game/models/CharacterPoses.h"

#include <cmath>
#include <mutex>

#include "engine/render/Pose.h"

using engine::Clamp01;
using engine::PI;
using engine::Pose;
using engine::PoseInput;
using engine::PoseSets;
using engine::Quat;
using engine::Vec3;

namespace {
Quat X(float degrees) {
    return Quat::AngleAxis(degrees, Vec3::Right());
}
Quat Z(float degrees) {
    return Quat::AngleAxis(degrees, Vec3::Forward());
}
// Eases in and out and holds at the ends: 0.25 gives about 0.16, 0.5 gives 0.5, and anything past
// 1 stays 1.
float Smooth(float t) {
    t = Clamp01(t);
    return t * t * (3 - 2 * t);
}
// A negative trigger time counts as very long ago, so timed motions appear finished. The
// subtraction is done in double, before precision is cut to float.
float Since(const PoseInput& in, double now) {
    return in.triggerTime < 0 ? 1e6f : static_cast<float>(now - in.triggerTime);
}

// Legs and arms swinging; `speed` in strides per second, `swing` in degrees.
void Walk(Pose& p, double now, float speed, float swing, float bob, bool swingArms) {
    float phase = static_cast<float>(now * speed * 2 * PI);
    float s = std::sin(phase);
    // Each arm swings against the leg of its own side. Without `swingArms` the arms keep what the
    // caller set before.
    p.limbs[Pose::LegL] = X(-swing * s);
    p.limbs[Pose::LegR] = X(swing * s);
    if (swingArms) {
        p.limbs[Pose::ArmL] = X(swing * 0.8f * s);
        p.limbs[Pose::ArmR] = X(-swing * 0.8f * s);
    }
    // The body is highest as the legs pass each other and lowest at full swing, twice per stride.
    p.rootOffset.y = bob * std::fabs(std::cos(phase));
}

// Replaces both arms too, so a caller that aims while seated must set them again afterwards.
void Sit(Pose& p) {
    p.limbs[Pose::LegL] = X(-88);
    p.limbs[Pose::LegR] = X(-88);
    p.rootOffset.y = -0.4f;
    p.limbs[Pose::ArmL] = X(-35);
    p.limbs[Pose::ArmR] = X(-35);
}

// Assigns torso and head, so it has to run before anything that multiplies a lean onto them.
void Breathe(Pose& p, double now) {
    float b = static_cast<float>(std::sin(now * 2.1));
    p.limbs[Pose::Torso] = X(1.2f * b);
    p.limbs[Pose::Head] = X(-1.0f * b);
}

// A shot's kick of the gun arm and the upper body: up in `rise` seconds, back in `fall`.
struct Kick {
    // The angles are in degrees. `aim` has to equal the arm's angle in the pose, or the arm jumps
    // when the kick begins and ends.
    float aim, arm, torso, rise, fall;
};
void Recoil(Pose& p, const PoseInput& in, double now, Kick k) {
    if (in.trigger != "fire") return;
    float t = Since(in, now);
    if (t >= k.rise + k.fall) return;
    // For the police, 0.03 s is halfway up: the arm stands at -84 - 14 = -98 degrees. At 0.205 s
    // it is halfway back, and from 0.35 s the pose is left alone.
    float kick = Clamp01(t < k.rise ? t / k.rise : 1 - (t - k.rise) / k.fall);
    p.limbs[Pose::ArmR] = X(k.aim - k.arm * kick);
    // Multiplied and not assigned, to keep the breathing and any lean.
    p.limbs[Pose::Torso] = p.limbs[Pose::Torso] * X(-k.torso * kick);
}

Pose Villain(const PoseInput& in, double now) {
    Pose p;
    Breathe(p, now);
    // Holding the hostage in front of him.
    Quat hold = X(-55) * Z(0);
    p.limbs[Pose::ArmL] = hold * Z(-12);
    p.limbs[Pose::ArmR] = hold * Z(12);
    if (in.trigger == "start") {
        Walk(p, now, 1.4, 26, 0.05f, false);
    } else if (in.trigger == "release") {
        Walk(p, now, 1.5, 30, 0.05f, true);
    } else if (in.trigger == "sit") {
        Sit(p);
    } else if (in.trigger == "die") {
        // Falls within 0.55 s and then stays down, since Smooth holds at 1. Halfway through, the
        // body is tilted by 44 degrees.
        float t = Smooth(Since(in, now) / 0.55f);
        p.rootRotation = X(-88 * t);
        p.limbs[Pose::ArmL] = Z(-70 * t) * X(-20);
        p.limbs[Pose::ArmR] = Z(70 * t) * X(-20);
        p.limbs[Pose::LegL] = X(-10 * t) * Z(-8 * t);
        p.limbs[Pose::LegR] = X(8 * t) * Z(8 * t);
        p.limbs[Pose::Head] = X(-15 * t);
    }
    return p;
}

Pose Police(const PoseInput& in, double now) {
    Pose p;
    Breathe(p, now);
    // Aiming the pistol with the right arm, the left arm steadying.
    p.limbs[Pose::ArmR] = X(-84);
    p.limbs[Pose::ArmL] = X(-60) * Z(-25);
    if (in.sitting) {
        Sit(p);
        // Sit has just lowered this arm; it goes back to the aim that Recoil below assumes.
        p.limbs[Pose::ArmR] = X(-84);
    } else if (in.walking) {
        Walk(p, now, 1.3, 24, 0.04f, false);
        // Patrolling sideways: a slight lean into the step.
        p.limbs[Pose::Torso] = p.limbs[Pose::Torso] * Z(in.goingLeft ? 3.0f : -3.0f);
    }
    Recoil(p, in, now, {-84, 28, 5, 0.06f, 0.29f});
    return p;
}

// Seated, the rifle shouldered with both hands.
Pose Marksman(const PoseInput& in, double now) {
    Pose p;
    Breathe(p, now);
    Sit(p);
    p.limbs[Pose::ArmR] = X(-86);
    p.limbs[Pose::ArmL] = X(-80) * Z(-32);
    p.limbs[Pose::Head] = X(8);
    Recoil(p, in, now, {-86, 14, 8, 0.05f, 0.35f});
    return p;
}

// Baton raised and the free hand reaching out; hunched forward when he comes on; the strike
// brings the baton down.
Pose Heavy(const PoseInput& in, double now) {
    Pose p;
    Breathe(p, now);
    p.limbs[Pose::ArmR] = X(-150) * Z(12);
    p.limbs[Pose::ArmL] = X(-62) * Z(-18);
    if (in.walking) {
        Walk(p, now, 1.8, 32, 0.07f, false);
        p.limbs[Pose::Torso] = p.limbs[Pose::Torso] * X(12);
    }
    if (in.trigger == "fire") {
        float t = Smooth(Since(in, now) / 0.25f);
        // Swings from -150 to -40 degrees in a quarter of a second and stays there while the
        // trigger is "fire".
        p.limbs[Pose::ArmR] = X(-150 + 110 * t) * Z(12);
        p.limbs[Pose::Torso] = p.limbs[Pose::Torso] * X(18 * t);
    }
    return p;
}

Pose Hostage(const PoseInput& in, double now) {
    Pose p;
    if (in.trigger == "release") {
        Walk(p, now, 2.4, 42, 0.09f, true);
        p.limbs[Pose::Torso] = X(10);
        // Bends the arms on top of the swing that Walk has just set.
        p.limbs[Pose::ArmL] = p.limbs[Pose::ArmL] * X(-25);
        p.limbs[Pose::ArmR] = p.limbs[Pose::ArmR] * X(-25);
    } else if (in.trigger == "idle") {
        Breathe(p, now);
        p.limbs[Pose::ArmL] = Z(-6);
        p.limbs[Pose::ArmR] = Z(6);
    } else {
        // Hands up, trembling a little.
        float shake = static_cast<float>(std::sin(now * 23)) * 2.5f;
        // The opposite signs make the arms tremble against each other, between -165.5 and -170.5
        // degrees.
        p.limbs[Pose::ArmL] = X(-168 + shake) * Z(-12);
        p.limbs[Pose::ArmR] = X(-168 - shake) * Z(12);
        p.limbs[Pose::Head] = X(6);
    }
    return p;
}
}  // namespace

void RegisterCharacterPoses() {
    static std::once_flag once;
    std::call_once(once, [] {
        PoseSets::Register("villain", {Villain, {}});
        // The shot's kick blends in and out by itself.
        PoseSets::Register("police", {Police, {"fire"}});
        PoseSets::Register("police-marksman", {Marksman, {"fire"}});
        PoseSets::Register("police-heavy", {Heavy, {}});
        PoseSets::Register("hostage", {Hostage, {}});
    });
}
