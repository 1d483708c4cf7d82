/*
 * Works out which officers threaten the villain and turns that into danger gauges, shots, strikes
 * and close-call effects. The physics step runs CheckPolices, which keeps dangerPolices up to date
 * from range and facing and opens a gauge for each new exposure to an officer who is not a
 * follower. The frame runs UpdateGauges, which advances those gauges, drops the ones whose officer
 * has left dangerPolices and fires when one is full. That list is the link between the two: taking
 * an officer off it is what cancels his gauge.
 */
#include <algorithm>
#include <cmath>

#include "engine/log/Log.h"
#include "engine/render/RenderComponents.h"
#include "engine/time/Time.h"
#include "framework/core/App.h"
#include "framework/core/EventManager.h"
#include "game/CloseCall.h"
#include "game/GameSounds.h"
#include "game/PoliceController.h"
#include "game/VillainController.h"

// The officers who have the villain in range, and the danger gauges of those he does not face.

using engine::Color;
using engine::SceneObject;
using engine::Vec3;

namespace {
const Color RANGE_GREEN{0, 1, 0, 0.5f};
const Color RANGE_RED{1, 0, 0, 0.5f};
const Color RANGE_GREY{0.5f, 0.5f, 0.5f, 0.5f};
constexpr float CLOSE_CALL_PITCH_STEP = 0.12f;
}  // namespace

void VillainController::SetRangeColor(Color c) {
    if (!rangeSprite) return;
    rangeSprite->color = c;
    rangeSprite->material.color = c;
}

// Reads the officer's gauge as it stands when he is faced. This works because leaving
// dangerPolices does not erase the gauge at once; UpdateGauges does that later. A tier of 0 gives
// no effects and no event.
void VillainController::ReportCloseCall(const PoliceController* police) {
    if (won_ || dying_ || isDead) return;
    for (const Gauge& g : gauges_)
        if (g.police == police) {
            if (const int tier = CloseCallTier(g.t)) {
                CelebrateCloseCall(tier);
                EventManager::instance->Call(Events::Gameplay::CloseCall(tier));
            }
            return;
        }
}

void VillainController::CelebrateCloseCall(int tier) {
    // A chime that climbs with the tier, and a burst of sparkles around him.
    GameSounds::Play("close-call", 1.0f + CLOSE_CALL_PITCH_STEP * static_cast<float>(tier - 1));
    if (!closeCallSparkles_) return;
    closeCallSparkles_->Obj()->SetPosition(Obj()->Position() + Vec3{0, 1.2f, 0});
    closeCallSparkles_->Emit(CLOSE_CALL_SPARKLES * tier);
    closeCallRingAge_ = 0;
    // Higher tiers spread wider: tier 1 reaches 5 * 0.85 = 4.25, tier 2 the full 5.
    closeCallRingReach_ = CLOSE_CALL_RING_REACH * (0.7f + 0.15f * static_cast<float>(tier));
    // Shows the ring at its starting size right away instead of waiting for the next frame's
    // update.
    UpdateCloseCallRing();
    if (engine::Trace::Enabled())
        engine::Trace::Line("close call reward tier " + std::to_string(tier));
}

void VillainController::UpdateCloseCallRing() {
    // A negative age means no ring is running; CelebrateCloseCall starts one by setting it to 0.
    if (closeCallRingAge_ < 0 || !closeCallRing_) return;
    SceneObject* ring = closeCallRing_->Obj();
    const float t = closeCallRingAge_ / CLOSE_CALL_RING_SECONDS;
    if (t >= 1) {
        ring->SetActive(false);
        closeCallRingAge_ = -1;
        return;
    }
    // Real time: the moment stays as long when the game runs slowed.
    closeCallRingAge_ += engine::Time::UnscaledDeltaTime();
    // Eases out, fast at first and slow at the end: halfway through, t = 0.5 gives a spread of
    // 0.75, so a reach of 5 is drawn at scale 4.
    const float spread = 1 - (1 - t) * (1 - t);
    ring->SetLocalScale(Vec3::One() * (1 + (closeCallRingReach_ - 1) * spread));
    Color c = CLOSE_CALL_COLOR;
    c.a = 0.9f * (1 - t);
    closeCallRing_->color = c;
    closeCallRing_->material.color = c;
    if (!ring->ActiveSelf()) ring->SetActive(true);
}

void VillainController::CheckPolices() {
    const Vec3 position = Obj()->Position();
    const Vec3 forward = Obj()->Forward();
    bool anyInRange = false;
    bool anyFacedInRange = false;
    for (PoliceController* p : polices) {
        if (!p) continue;
        const bool facing = IsFacingPolice(forward, p->Obj()->Forward());
        if (p->type != PoliceController::PoliceType::STANDING_FOLLOWER) {
            if (!p->IsInRange(position)) {
                // Walking out of range ends the exposure with no close call; only turning to face
                // him earns one.
                Remove(dangerPolices, p);
                continue;
            }
            policeInRange = p;
            if (facing) {
                // Being on the list means he was a threat until this step, so the sound, the close
                // call and the count come once per exposure, not on each step he stays faced.
                if (Contains(dangerPolices, p)) {
                    GameSounds::Play("officer-faced");
                    ReportCloseCall(p);
                    ++turnedToward_;
                }
                Remove(dangerPolices, p);
            } else if (!Contains(dangerPolices, p)) {
                dangerPolices.push_back(p);
                StartGauge(p);
            }
        } else {
            if (!p->IsInRange(position)) {
                // A follower strikes from outside the range test, when CanAttack allows it.
                // lateDieFlag lets only one strike through, even with several followers close by.
                if (!lateDieFlag && !p->hasStruck && p->CanAttack(position)) {
                    p->Attack();
                    Die(STRIKE_DEATH_DELAY);
                    lateDieFlag = true;
                    continue;
                }
                Remove(dangerPolices, p);
                p->movementCoefficient = 1;
                continue;
            }
            if (facing) {
                if (Contains(dangerPolices, p)) {
                    GameSounds::Play("officer-faced");
                    ++turnedToward_;
                }
                Remove(dangerPolices, p);
                p->movementCoefficient = 0;
            } else {
                // A follower gets no gauge, since his threat is walking up. He still goes on the
                // list, which keeps the range red and lets a later turn count.
                if (!Contains(dangerPolices, p)) dangerPolices.push_back(p);
                p->movementCoefficient = 1;
            }
            policeInRange = p;
        }
        anyInRange = true;
        if (!Contains(dangerPolices, p)) anyFacedInRange = true;
    }
    if (anyInRange) {
        // Safe only while nobody aims or walks up: one faced officer is not enough.
        SetRangeColor(anyFacedInRange && dangerPolices.empty() ? RANGE_GREEN : RANGE_RED);
    } else {
        if (dangerSprite) dangerSprite->SetActive(false);
        policeInRange.Reset();
        SetRangeColor(RANGE_GREY);
    }
}

// ---- danger gauges

void VillainController::StartGauge(PoliceController* police) {
    // A new exposure starts from full, whatever an earlier gauge of his had reached.
    std::erase_if(gauges_, [police](const Gauge& g) { return g.police == police; });
    Gauge g;
    g.police = police;
    // The first frame of the gauge is this one: full arc, then its time starts.
    g.t = GameTime::DeltaTime();
    g.lastFrame = engine::Time::FrameCount();
    gauges_.push_back(g);
    if (dangerSprite) dangerSprite->SetActive(true);
    if (dangerFillMaterial) dangerFillMaterial->SetFloat(Arc2, 360.0f);
    if (engine::Trace::Enabled()) engine::Trace::Line("gauge " + police->Obj()->GetPath());
}

void VillainController::UpdateGauges() {
    if (gauges_.empty()) return;
    const int64_t frame = engine::Time::FrameCount();
    const float dt = GameTime::DeltaTime();
    float shown = -1;
    for (size_t i = 0; i < gauges_.size();) {
        Gauge& g = gauges_[i];
        // Faced or out of range: this gauge stops; the others keep the display.
        if (!Contains(dangerPolices, g.police)) {
            gauges_.erase(gauges_.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        if (g.lastFrame != frame) {
            if (g.t >= 1) {
                PoliceController* shooter = g.police;
                // The erase invalidates g, which is why the shooter was copied out first. The
                // index stays put, as the next gauge has moved into this slot.
                gauges_.erase(gauges_.begin() + static_cast<std::ptrdiff_t>(i));
                if (!won_ && !dying_ && !isDead) {
                    shooter->Attack();
                    Die(0);
                }
                continue;
            }
            // One arc serves all the gauges, so it shows the fullest. The value is taken before dt
            // is added: at 0.99 with dt 0.02 it shows 0.99, is stored as 1.01, and fires on the
            // next frame.
            shown = std::max(shown, g.t);
            g.t += dt;
            g.lastFrame = frame;
        } else {
            shown = std::max(shown, g.t - dt);
        }
        ++i;
    }
    if (!dangerSprite) return;
    if (gauges_.empty()) {
        dangerSprite->SetActive(false);
        dangerSprite->SetLocalScale(dangerScale_);
        // The next warning then begins on a fresh beat, at the sprite's own size.
        tickPhase_ = 0;
    } else if (shown >= 0) {
        // The arc shrinks as the danger grows: a quarter-full gauge leaves 270 degrees.
        if (dangerFillMaterial) dangerFillMaterial->SetFloat(Arc2, (1.0f - shown) * 360.0f);
        // The gauge swells on each tick of the warning, ticking faster as it fills.
        tickPhase_ += dt / GameSounds::WarningInterval(std::clamp(shown, 0.0f, 1.0f));
        // Falls from 1 to 0 within each tick, so the swell is strongest at the start: scale 1.12
        // at first, 1.03 halfway.
        const float beat = 1.0f - (tickPhase_ - std::floor(tickPhase_));
        dangerSprite->SetLocalScale(dangerScale_ * (1.0f + DANGER_TICK_SWELL * beat * beat));
    }
}
