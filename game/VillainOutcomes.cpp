/*
 * Three flags carry the villain through a level's end: dying_ is set once a death is scheduled,
 * isDead when it takes effect, and won_ on a win, which bars any later death. Die starts the Death
 * routine; OnWin can stop it until isDead is set, and after that only its final Fail event is
 * withheld. OnRevive undoes a scheduled or finished death, and UpdateGrace then restarts the walk.
 */
#include "engine/log/Log.h"
#include "engine/render/RenderComponents.h"
#include "framework/core/App.h"
#include "framework/core/EventManager.h"
#include "game/CarDoor.h"
#include "game/HostageController.h"
#include "game/Level.h"
#include "game/Shot.h"
#include "game/VillainController.h"
#include "game/VillainMotion.h"

// How a level ends for the villain: his death, a second chance, and the drive away.

using engine::Color;
using engine::Quat;
using engine::SceneObject;
using engine::Tweens;
using engine::Vec3;
using VillainMotion::FadeSprite;
using VillainMotion::MoveTo;
using VillainMotion::TurnTo;
using namespace Events::Progression;

void VillainController::Die(float delay) {
    if (dying_ || won_ || isDead) return;
    dying_ = true;
    death_ = StartRoutine(Death(delay));
}

engine::Routine VillainController::Death(float delay) {
    if (delay > 0) co_await engine::RealSeconds(delay);
    if (won_) {
        dying_ = false;
        co_return;
    }
    moveSequence.Kill();
    gauges_.clear();
    dangerPolices.clear();
    if (dangerSprite) dangerSprite->SetActive(false);
    if (auto* sprite = Obj()->GetComponentInChildren<engine::SpriteRenderer>()) {
        // FadeSprite overwrites both the renderer's and the material's colour, so the original is
        // kept for OnRevive to put back.
        fadedSprite_ = sprite;
        fadedSpriteColor_ = sprite->color;
        FadeSprite(sprite, 0.5f);
    }
    if (animator) animator->SetTrigger("die");
    isDead = true;
    ReleaseHostage();
    if (engine::Trace::Enabled()) engine::Trace::Line("villain dies");
    co_await engine::RealSeconds(FAIL_DELAY);
    // A skip or a console command may have decided the level meanwhile.
    if (!won_ && IsPlaying()) EventManager::instance->Call(Fail(ProgressPercent()));
}

void VillainController::OnShot(const Events::Gameplay::Shot& shot) {
    if (won_ || isDead || !animator) return;
    Vec3 push = shot.to - shot.from;
    push.y = 0;
    if (push.Length() <= 0) return;
    // Only his model reels back: where he stands on the path stays where the shot found him.
    SceneObject* model = animator->Obj();
    // With the animator on the villain himself, the push would shift his place on the path, so it
    // is skipped.
    if (model == Obj()) return;
    knockedModel_ = model;
    modelHome_ = model->LocalPosition();
    SceneObject* parent = model->GetParent();
    // Local positions are in the parent's frame, so the world push is turned back by the parent's
    // rotation: under a parent yawed 180 degrees, a push along world +z becomes local -z.
    const Vec3 local = parent->Rotation().Inverse() * (push.Normalized() * HIT_KNOCKBACK);
    engine::Tweens::To<Vec3>(
        model, [model] { return model->LocalPosition(); },
        [model](const Vec3& p) { model->SetLocalPosition(p); }, modelHome_ + local,
        HIT_KNOCKBACK_SECONDS)
        .SetEase(engine::Ease::OutQuad);
    if (engine::Trace::Enabled()) engine::Trace::Line("villain hit");
}

void VillainController::ReleaseHostage() {
    if (!hostage_) return;
    hostage_->Run();
    // Beside the villain instead of under him, the hostage is not carried along to the car.
    // hostage_ stays set so that OnRevive can call Hold again.
    hostage_->Obj()->SetParent(Obj()->GetParent(), true);
}

void VillainController::OnWin() {
    if (won_) return;
    won_ = true;
    moveSequence.Kill();
    gauges_.clear();
    dangerPolices.clear();
    if (dangerSprite) dangerSprite->SetActive(false);
    if (dying_ && !isDead) {
        // The strike had not landed yet.
        StopRoutine(death_);
        dying_ = false;
    }
    // Dead already: the pending fail is called off, and he stays where he fell.
    if (isDead) return;
    PlayWinSequence();
}

// At normal time scale, counted from the end of his half-second turn, he walks from 0.8 to 1.8 s
// and then sits. The door is told to close 0.75 s later and the car leaves at 1.0 s, after the
// door.
void VillainController::PlayWinSequence() {
    SceneObject* v = Obj();
    Level* level = OwnLevel();
    SceneObject* car = level && level->car ? level->car.Get() : nullptr;
    engine::Ref<CarDoor> door = car ? car->GetComponentInChildren<CarDoor>(true) : nullptr;
    if (car) {
        SceneObject* finalPoint = car->FindOrNull("FinalPoint");
        const Vec3 end = finalPoint ? finalPoint->Position() : car->Position();
        MoveTo(car, end, 0.5f).OnComplete([door] {
            if (door) door->Open();
        });
        TurnTo(car, Quat::Euler(0, 90, 0), 0.5f);
    }
    if (rangeSprite) FadeSprite(rangeSprite.Get(), 0.25f);
    engine::Ref<SceneObject> carRef = car;
    TurnTo(v, Quat::Euler(0, 160, 0), 0.5f).OnComplete([this, v, carRef, door] {
        if (animator) animator->SetTrigger("release");
        ReleaseHostage();
        TurnTo(v, Quat::Identity(), 0.4f).SetDelay(0.45f);
        MoveTo(v, Vec3{1, 0, 6.25f}, 1.0f)
            .SetRelative()
            .SetEase(engine::Ease::Linear)
            .SetDelay(0.8f)
            .OnComplete([this, v, carRef, door] {
                // Down into the seat: seated, his hat stays below the car's roof.
                MoveTo(v, Vec3{0, -0.3f, 0}, 0.3f).SetRelative();
                if (animator) animator->SetTrigger("sit");
                Tweens::DelayedCall(v, 0.75f, [door] {
                    if (door) door->Close();
                }).SetUnscaled();
                if (!carRef) return;
                v->SetParent(carRef.Get(), true);
                // MoveTo writes world positions, so his 0.3 s drop into the seat has to end before
                // the car starts; overlapping, it would hold him back while the car pulls away.
                MoveTo(carRef.Get(), Vec3{20, 0, 0}, 2.0f).SetRelative().SetDelay(1.0f);
            });
    });
}

void VillainController::OnRevive() {
    if (!isDead && !dying_) return;
    // Left running, the routine could still kill him after its delay, or send Fail once FAIL_DELAY
    // is over.
    if (death_) StopRoutine(death_);
    dying_ = false;
    isDead = false;
    lateDieFlag = false;
    gauges_.clear();
    dangerPolices.clear();
    policeInRange.Reset();
    if (dangerSprite) dangerSprite->SetActive(false);
    if (fadedSprite_) {
        // The fade is killed first, or its next step would overwrite the restored colour.
        Tweens::Kill(fadedSprite_->Obj());
        fadedSprite_->color = fadedSpriteColor_;
        fadedSprite_->material.color = fadedSpriteColor_;
    }
    if (knockedModel_) {
        Tweens::Kill(knockedModel_.Get());
        knockedModel_->SetLocalPosition(modelHome_);
        knockedModel_.Reset();
    }
    if (animator) animator->SetTrigger("start");
    if (hostage_) hostage_->Hold(Obj());
    if (engine::Trace::Enabled()) engine::Trace::Line("villain revived");
    // He walks on once the grace is over; the gauges then start from empty.
    graceLeft_ = started ? REVIVE_GRACE : 0;
}

void VillainController::UpdateGrace() {
    // Zero means no grace is running. With 0.01 s left, a 0.016 s frame gives -0.006, which is
    // reset to zero so the walk resumes just once.
    if (graceLeft_ <= 0) return;
    graceLeft_ -= GameTime::DeltaTime();
    if (graceLeft_ > 0) return;
    graceLeft_ = 0;
    if (engine::Trace::Enabled()) engine::Trace::Line("revive grace over");
    // nextPoint_ still holds the point he was heading for when stopped, so WalkFrom continues from
    // where he stands; past the last point, only the arrival remains.
    if (nextPoint_ < pathPoints_.size())
        WalkFrom(nextPoint_);
    else
        OnPathComplete();
}
