#include <algorithm>

#include "engine/log/Log.h"
#include "engine/time/Time.h"
#include "framework/core/App.h"
#include "framework/core/EventManager.h"
#include "game/CloseCall.h"
#include "game/PoliceController.h"
#include "game/VillainController.h"

// The officers who have the villain in range, and the danger gauges of those he does not face.

using engine::Color;
using engine::Vec3;

namespace {
const Color RANGE_GREEN{0, 1, 0, 0.5f};
const Color RANGE_RED{1, 0, 0, 0.5f};
const Color RANGE_GREY{0.5f, 0.5f, 0.5f, 0.5f};
}  // namespace

void VillainController::SetRangeColor(Color c) {
    if (!rangeSprite) return;
    rangeSprite->color = c;
    rangeSprite->material.color = c;
}

void VillainController::ReportCloseCall(const PoliceController* police) {
    if (won_ || dying_ || isDead) return;
    for (const Gauge& g : gauges_)
        if (g.police == police) {
            if (const int tier = CloseCallTier(g.t))
                EventManager::instance->Call(Events::Gameplay::CloseCall(tier));
            return;
        }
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
                Remove(dangerPolices, p);
                continue;
            }
            policeInRange = p;
            if (facing) {
                if (Contains(dangerPolices, p)) ReportCloseCall(p);
                Remove(dangerPolices, p);
            } else if (!Contains(dangerPolices, p)) {
                dangerPolices.push_back(p);
                StartGauge(p);
            }
        } else {
            if (!p->IsInRange(position)) {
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
                Remove(dangerPolices, p);
                p->movementCoefficient = 0;
            } else {
                if (!Contains(dangerPolices, p)) dangerPolices.push_back(p);
                p->movementCoefficient = 1;
            }
            policeInRange = p;
        }
        anyInRange = true;
        if (!Contains(dangerPolices, p)) anyFacedInRange = true;
    }
    if (anyInRange) {
        SetRangeColor(anyFacedInRange ? RANGE_GREEN : RANGE_RED);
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
                gauges_.erase(gauges_.begin() + static_cast<std::ptrdiff_t>(i));
                if (!won_ && !dying_ && !isDead) {
                    shooter->Attack();
                    Die(0);
                }
                continue;
            }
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
    } else if (shown >= 0 && dangerFillMaterial) {
        dangerFillMaterial->SetFloat(Arc2, (1.0f - shown) * 360.0f);
    }
}
