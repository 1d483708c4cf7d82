#include <algorithm>
#include <cmath>

#include "engine/log/Log.h"
#include "engine/render/RenderComponents.h"
#include "framework/core/EventManager.h"
#include "framework/progression/KeyManager.h"
#include "game/GemController.h"
#include "game/KeyController.h"
#include "game/Level.h"
#include "game/VillainController.h"
#include "game/VillainMotion.h"

// The villain's walk along his path: the movement, how far along he is, and what he picks up
// on the way.

using engine::SceneObject;
using engine::Vec3;
using VillainMotion::MoveTo;
using namespace Events::Progression;

void VillainController::StartWalking() {
    started = true;
    FindParts();
    if (Level* level = OwnLevel()) {
        polices = level->Polices();
        gems_ = level->Gems();
        keys_ = level->Keys();
    }
    // Room for every officer at once, so play never grows these lists.
    dangerPolices.reserve(polices.size());
    gauges_.reserve(polices.size());
    pathStart_ = Obj()->Position();
    pathPoints_.clear();
    pathDistance_.clear();
    if (SceneObject* points = Obj()->FindOrNull("Points")) {
        // Each entry of pathDistance_ is the way from the start to that point. From (0, 0, 0) over
        // (0, 0, 3) to (4, 0, 3) the entries are 3 and 7.
        Vec3 previous = pathStart_;
        float walked = 0;
        for (size_t i = 0; i < points->ChildCount(); ++i) {
            // Where each point is now: the points move with the villain once he walks.
            const Vec3 p = points->GetChild(i)->Position();
            walked += Vec3::Distance(previous, p);
            pathPoints_.push_back(p);
            pathDistance_.push_back(walked);
            previous = p;
        }
    }
    if (moneyParticle) {
        moneyParticle->SetActive(true);
        if (auto* fx = moneyParticle->GetComponentInChildren<engine::ParticleEmitter>(true))
            fx->Play();
    }
    if (engine::Trace::Enabled()) engine::Trace::Line("villain walks");
    WalkFrom(0);
}

// Also used to resume after a revive, so the first leg starts from where he stands now. The old
// sequence is killed first, or two would set his position at once.
void VillainController::WalkFrom(size_t pointIndex) {
    moveSequence.Kill();
    nextPoint_ = pointIndex;
    SceneObject* o = Obj();
    engine::Sequence sequence = engine::Sequence::Create(o).SetEase(engine::Ease::Linear);
    Vec3 previous = o->Position();
    for (size_t i = pointIndex; i < pathPoints_.size(); ++i) {
        const Vec3 p = pathPoints_[i];
        // Time in proportion to length, with linear easing, keeps his speed the same on every leg.
        // Lengths are taken from point to point because all legs are built before he moves.
        sequence.Append(
            MoveTo(o, p, Vec3::Distance(previous, p) / SPEED).SetEase(engine::Ease::Linear));
        sequence.AppendCallback([this, i] { nextPoint_ = i + 1; });
        previous = p;
    }
    sequence.OnComplete([this] { OnPathComplete(); });
    moveSequence = sequence;
}

void VillainController::OnPathComplete() {
    // Set even when no win follows: progress then reads as complete, and OnRevive knows the path
    // is done.
    nextPoint_ = pathPoints_.size();
    // Struck on the last steps, or the level already decided: no second outcome.
    if (won_ || dying_ || isDead || !IsPlaying()) return;
    EventManager::instance->Call(Win(0, false, 0));
}

// Rounded down, so 100 appears only at the very end: a share of 0.996 gives 99.
int32_t VillainController::ProgressPercent() const {
    return std::clamp(static_cast<int32_t>(std::floor(ProgressShare() * 100.0f)), 0, 100);
}

float VillainController::ProgressShare() const {
    if (pathPoints_.empty()) return 0;
    const float total = pathDistance_.back();
    // Also guards the lines below against an index past the end and a division by zero when all
    // points lie at the start.
    if (nextPoint_ >= pathPoints_.size() || total <= 0)
        return nextPoint_ >= pathPoints_.size() ? 1.0f : 0.0f;
    // The way to the next point less what is still missing. With entries 3 and 7, and 1 unit left
    // to the second point, he has walked 6, a share of about 0.86.
    const float walked =
        pathDistance_[nextPoint_] - Vec3::Distance(Obj()->Position(), pathPoints_[nextPoint_]);
    return std::clamp(walked / total, 0.0f, 1.0f);
}

void VillainController::ReportProgress() {
    // Once a frame at most, and only when he moved on.
    const float share = ProgressShare();
    // An exact compare is enough, since an unchanged position and nextPoint_ give the same share
    // again.
    if (share == reportedProgress_) return;
    reportedProgress_ = share;
    LevelProgressChanged e;
    e.progress = share;
    EventManager::instance->Call(e);
}

void VillainController::CollectPickups() {
    const Vec3 p = Obj()->Position();
    auto near = [&p](SceneObject* o) {
        const Vec3 q = o->Position();
        const float dx = q.x - p.x, dz = q.z - p.z;
        return dx * dx + dz * dz <= PICKUP_RADIUS * PICKUP_RADIUS;
    };
    for (GemController* gem : gems_)
        if (!gem->destroyed && near(gem->Obj()) && gem->Collect())
            EventManager::instance->Call(AddGems(1));
    for (KeyController* key : keys_)
        if (!key->collected && near(key->Obj()) && key->Collect() && KeyManager::instance) {
            KeyManager::instance->AddKey();
            // What the key slots promise: the third key opens a chest of gems.
            if (KeyManager::instance->OpenChest()) {
                if (engine::Trace::Enabled()) engine::Trace::Line("key chest opened");
                EventManager::instance->Call(AddGems(KEY_CHEST_GEMS));
            }
        }
}
