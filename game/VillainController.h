#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/math/Math.h"
#include "engine/render/RenderComponents.h"
#include "engine/tween/Tween.h"
#include "framework/core/SingleInstance.h"

class PoliceController;
class GemController;
class KeyController;
class HostageController;
class Level;
namespace Events::Gameplay {
struct Shot;
}

// The player's character. After a start delay he walks his path on his own; the finger
// only turns him. Officers who have him in range must be faced, or their danger gauge
// fills and they fire. The end of the path wins the level, a death fails it.
class VillainController : public SingleInstance<VillainController> {
public:
    static constexpr float SPEED = 3.0f;
    static constexpr float ANGLE_COEFFICIENT = 0.2f;
    static constexpr float INIT_TIMER = 3.0f;
    static constexpr const char* Arc2 = "_Arc2";
    // How close he passes a gem or a key to pick it up (horizontal distance).
    static constexpr float PICKUP_RADIUS = 0.8f;
    static constexpr float STRIKE_DEATH_DELAY = 0.5f;
    static constexpr float FAIL_DELAY = 2.0f;
    static constexpr float FACING_LIMIT_DEGREES = 30.0f;
    // A shot knocks him back this far (world units) over this long (seconds).
    static constexpr float HIT_KNOCKBACK = 0.5f;
    static constexpr float HIT_KNOCKBACK_SECONDS = 0.12f;
    // A close call's sparkles: per tier, and how long they last.
    static constexpr int CLOSE_CALL_SPARKLES = 24;
    static constexpr float CLOSE_CALL_SPARKLE_SECONDS = 0.8f;
    static constexpr engine::Color CLOSE_CALL_COLOR{1, 0.85f, 0.25f, 1};
    // ... and its ring on the ground: how wide it spreads (world units) and for how long.
    static constexpr float CLOSE_CALL_RING_REACH = 5.0f;
    static constexpr float CLOSE_CALL_RING_SECONDS = 0.6f;
    // After a second chance: seconds of game time before he walks on and officers aim
    // again, each gauge then starting from empty.
    static constexpr float REVIVE_GRACE = 1.0f;
    // How much the danger gauge swells on each tick.
    static constexpr float DANGER_TICK_SWELL = 0.12f;

    // One officer's danger gauge: seconds of exposure, 1 when he fires.
    struct Gauge {
        PoliceController* police = nullptr;
        float t = 0;
        int64_t lastFrame = -1;
    };

    // The villain of the level being played, or null (none built, or being destroyed).
    static VillainController* Current();

    void Read(engine::FieldReader& r) override;
    void OnFirstRun() override;
    void OnFrame() override;
    void OnFixedStep() override;

    // Euler angles (0, yaw, 0) one step of `angleCoefficient` from current toward target.
    static engine::Vec3 CalculateCurrentRotation(float currentAngle, float targetAngle,
                                                 float angleCoefficient);
    static float CalculateShortestRotation(float from, float to);
    static bool IsFacingPolice(engine::Vec3 villainForward, engine::Vec3 policeForward);
    // Yaw in degrees a steering direction on screen asks for (screen up is yaw 0).
    static float TargetYaw(engine::Vec2 pointerMovement);

    bool IsFacing(const PoliceController& police) const;
    const std::vector<Gauge>& Gauges() const { return gauges_; }
    const std::vector<engine::Vec3>& PathPoints() const { return pathPoints_; }
    // The path point he walks toward; PathPoints().size() once he is through.
    size_t NextPointIndex() const { return nextPoint_; }
    bool HasWon() const { return won_; }
    // Seconds left of the grace after a second chance; 0 outside it.
    float GraceLeft() const { return graceLeft_; }
    // Struck or shot: the outcome is a fail even while the delay before death runs.
    bool IsDying() const { return dying_; }
    // Officers he was turned to face while exposed to them (a running gauge, or a follower
    // walking up): the player has steered through them.
    int32_t OfficersTurnedToward() const { return turnedToward_; }
    // Share of the path walked, 0..100.
    int32_t ProgressPercent() const;
    // Share of the path walked, 0..1.
    float ProgressShare() const;

    engine::Ref<engine::SceneObject> moneyParticle;
    int32_t pointerId = -1;
    bool mouseDown = false;
    engine::Vec2 pointerStartPosition;
    engine::Vec2 pointerMovement;
    float timer = 0;
    bool isDead = false;
    engine::Ref<engine::SceneObject> dangerSprite;
    engine::Material* dangerFillMaterial = nullptr;
    engine::Ref<engine::SpriteRenderer> rangeSprite;
    engine::Ref<engine::Animator> animator;
    engine::Ref<PoliceController> policeInRange;
    bool lateDieFlag = false;
    engine::Sequence moveSequence;
    bool started = false;
    std::vector<PoliceController*> polices;
    std::vector<PoliceController*> dangerPolices;

private:
    static bool IsPlaying();
    Level* OwnLevel() const;
    void FindParts();
    void HandleTouches();
    void UpdateSteering(engine::Vec2 position);
    void StartWalking();
    void WalkFrom(size_t pointIndex);
    void OnPathComplete();
    void Turn();
    void CheckPolices();
    void CollectPickups();
    void StartGauge(PoliceController* police);
    void UpdateGauges();
    void ReportCloseCall(const PoliceController* police);
    void CelebrateCloseCall(int tier);
    void UpdateCloseCallRing();
    void ReportProgress();
    void Die(float delay);
    engine::Routine Death(float delay);
    void ReleaseHostage();
    void OnWin();
    void PlayWinSequence();
    void OnRevive();
    void UpdateGrace();
    void OnShot(const Events::Gameplay::Shot& shot);
    void SetRangeColor(engine::Color c);
    static bool Contains(const std::vector<PoliceController*>& list, const PoliceController* p);
    static void Remove(std::vector<PoliceController*>& list, const PoliceController* p);

    bool partsFound_ = false;
    bool won_ = false;
    bool dying_ = false;
    float graceLeft_ = 0;
    engine::RoutineHandle death_ = 0;
    std::vector<Gauge> gauges_;
    std::vector<engine::Vec3> pathPoints_;
    // Path length from the start up to each point.
    std::vector<float> pathDistance_;
    engine::Vec3 pathStart_;
    size_t nextPoint_ = 0;
    int32_t turnedToward_ = 0;
    engine::Vec3 dangerScale_ = engine::Vec3::One();
    float tickPhase_ = 0;
    float reportedProgress_ = 0;
    std::vector<GemController*> gems_;
    std::vector<KeyController*> keys_;
    engine::Ref<HostageController> hostage_;
    engine::Ref<engine::ParticleEmitter> closeCallSparkles_;
    engine::Ref<engine::SpriteRenderer> closeCallRing_;
    float closeCallRingAge_ = -1;
    float closeCallRingReach_ = 1;
    // The model a shot knocked back, and where it stood, for a second chance.
    engine::Ref<engine::SceneObject> knockedModel_;
    engine::Vec3 modelHome_;
    engine::Ref<engine::SpriteRenderer> fadedSprite_;
    engine::Color fadedSpriteColor_;
};
