#include "game/VillainController.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/content/Content.h"
#include "engine/input/Input.h"
#include "engine/log/Log.h"
#include "engine/time/Time.h"
#include "framework/core/App.h"
#include "framework/core/EventManager.h"
#include "framework/progression/KeyManager.h"
#include "game/CarDoor.h"
#include "game/CloseCall.h"
#include "game/GameManager.h"
#include "game/GameScreen.h"
#include "game/GemController.h"
#include "game/HostageController.h"
#include "game/KeyController.h"
#include "game/Level.h"
#include "game/PoliceController.h"
#include "game/UiManager.h"

using engine::Color;
using engine::Quat;
using engine::SceneObject;
using engine::Tweens;
using engine::Vec2;
using engine::Vec3;
using namespace Events::Progression;

namespace {
const Color RANGE_GREEN{0, 1, 0, 0.5f};
const Color RANGE_RED{1, 0, 0, 0.5f};
const Color RANGE_GREY{0.5f, 0.5f, 0.5f, 0.5f};
constexpr float SCREEN_DIAGONAL_FACTOR = 1.4142135f * 0.5f;

bool IsDown(engine::TouchPhase p) {
    return p == engine::TouchPhase::Began || p == engine::TouchPhase::Moved ||
           p == engine::TouchPhase::Stationary;
}

const engine::Touch* FindDownTouch(int32_t fingerId) {
    if (fingerId < 0) return nullptr;
    for (const auto& t : engine::Input::Touches())
        if (t.fingerId == fingerId && IsDown(t.phase)) return &t;
    return nullptr;
}

bool IsPlaying() {
    return GameManager::instance && GameManager::instance->state == GameManager::State::PLAYING;
}

// Tweens of world placement, bound to the object so they die with it.
engine::Tween MoveTo(SceneObject* o, Vec3 to, float duration) {
    return Tweens::To<Vec3>(
        o, [o] { return o->Position(); }, [o](const Vec3& p) { o->SetPosition(p); }, to, duration);
}
engine::Tween TurnTo(SceneObject* o, Quat to, float duration) {
    return Tweens::To<Quat>(
        o, [o] { return o->Rotation(); }, [o](const Quat& q) { o->SetRotation(q); }, to, duration);
}
engine::Tween FadeSprite(engine::SpriteRenderer* s, float duration) {
    Color end = s->color;
    end.a = 0;
    return Tweens::To<Color>(
        s->Obj(), [s] { return s->color; },
        [s](const Color& c) {
            s->color = c;
            s->material.color = c;
        },
        end, duration);
}
}  // namespace

VillainController* VillainController::Current() {
    return instance && !instance->IsDestroyed() ? instance : nullptr;
}

void VillainController::Read(engine::FieldReader& r) {
    r.OptionalRef("moneyParticle", moneyParticle);
}

void VillainController::OnFirstRun() {
    auto* bus = EventManager::instance;
    bus->AddListener<Win>(this, [this] { OnWin(); });
    // A second chance brings him back where he fell.
    bus->AddListener<Revive>(this, [this] { OnRevive(); });
    FindParts();
}

void VillainController::FindParts() {
    if (partsFound_) return;
    partsFound_ = true;
    SceneObject* o = Obj();
    animator = o->GetComponentInChildren<engine::Animator>(true);
    dangerSprite = o->FindOrNull("Danger");
    if (dangerSprite) {
        // Every object owns its material, so the gauge's arc is this villain's alone.
        if (SceneObject* fill = dangerSprite->FindOrNull("Fill")) {
            if (auto* mesh = fill->GetComponent<engine::MeshRenderer>())
                dangerFillMaterial = &mesh->material;
            else if (auto* sprite = fill->GetComponent<engine::SpriteRenderer>())
                dangerFillMaterial = &sprite->material;
        }
        dangerSprite->SetActive(false);
    }
    if (SceneObject* range = o->FindOrNull("Range"))
        rangeSprite = range->GetComponent<engine::SpriteRenderer>();
    hostage_ = o->GetComponentInChildren<HostageController>(true);
    if (moneyParticle) moneyParticle->SetActive(false);
}

Level* VillainController::OwnLevel() const {
    return Obj()->GetComponentInParent<Level>();
}

// ---- steering

float VillainController::CalculateShortestRotation(float from, float to) {
    if (from < 0) from += 360;
    if (to < 0) to += 360;
    if (from == to || (from == 0 && to == 360) || (from == 360 && to == 0)) return 0;
    float d = std::fmod(to - from, 360.0f);
    if (d > 180) d -= 360;
    if (d <= -180) d += 360;
    return d;
}

Vec3 VillainController::CalculateCurrentRotation(float currentAngle, float targetAngle,
                                                 float angleCoefficient) {
    if (currentAngle > 180) currentAngle -= 360;
    float diff = targetAngle - currentAngle;
    if (diff > 180)
        diff -= 360;
    else if (diff < -180)
        diff += 360;
    return {0, currentAngle + diff * angleCoefficient, 0};
}

bool VillainController::IsFacingPolice(Vec3 villainForward, Vec3 policeForward) {
    return Vec3::Angle(-villainForward, policeForward) < FACING_LIMIT_DEGREES;
}

float VillainController::TargetYaw(Vec2 m) {
    // Signed angle from the steering direction to screen up, counter-clockwise positive.
    return std::atan2(m.x, m.y) * engine::RAD2DEG;
}

bool VillainController::IsFacing(const PoliceController& police) const {
    return IsFacingPolice(Obj()->Forward(), police.Obj()->Forward());
}

void VillainController::HandleTouches() {
    const engine::Touch* followed = FindDownTouch(pointerId);
    if (mouseDown && !followed) {
        mouseDown = false;
        pointerId = -1;
    }
    if (pointerId == -1) {
        for (const auto& t : engine::Input::Touches())
            if (IsDown(t.phase)) {
                pointerId = t.fingerId;
                break;
            }
        followed = FindDownTouch(pointerId);
    }
    if (!mouseDown && followed && !UiManager::IsPointerOverSceneObject()) {
        pointerStartPosition = followed->position;
        mouseDown = true;
    } else if (followed && mouseDown &&
               (followed->position - pointerStartPosition).Length() >= 1.0f) {
        UpdateSteering(followed->position);
    }
}

void VillainController::UpdateSteering(Vec2 position) {
    const Vec2 d = position - pointerStartPosition;
    const float dragAngle = std::atan2(d.y, d.x) * engine::RAD2DEG;
    const float baseAngle =
        pointerMovement.Length() < 0.1f
            ? dragAngle
            : std::atan2(pointerMovement.y, pointerMovement.x) * engine::RAD2DEG;
    const Vec2 screen = GameScreenSize();
    const float fraction =
        std::clamp(d.Length() / ((screen.x + screen.y) * SCREEN_DIAGONAL_FACTOR), 0.1f, 1.0f);
    const float angle =
        (baseAngle + fraction * CalculateShortestRotation(baseAngle, dragAngle)) * engine::DEG2RAD;
    Vec2 m{std::cos(angle), std::sin(angle)};
    pointerMovement = m / m.Length();
    if (engine::Trace::Enabled()) {
        char line[48];
        std::snprintf(line, sizeof line, "steer %.2f",
                      std::atan2(pointerMovement.y, pointerMovement.x) * engine::RAD2DEG);
        engine::Trace::Line(line);
    }
}

void VillainController::Turn() {
    const Vec3 f = Obj()->Forward();
    const float current = std::atan2(f.x, f.z) * engine::RAD2DEG;
    const Vec3 e = CalculateCurrentRotation(current, TargetYaw(pointerMovement), ANGLE_COEFFICIENT);
    Obj()->SetRotation(Quat::Euler(e));
}

// ---- frame and physics step

void VillainController::OnFrame() {
    UpdateGauges();
    if (started) ReportProgress();
    if (!IsPlaying() || isDead) return;
    // Touches are followed through the start delay too, so a drag begun while the villain
    // waits keeps its anchor when he sets off.
    HandleTouches();
    if (timer < INIT_TIMER) {
        timer += GameTime::DeltaTime();
        if (timer >= INIT_TIMER && animator) animator->SetTrigger("start");
        return;
    }
    if (dangerSprite) dangerSprite->SetRotation(Quat::Identity());
}

void VillainController::OnFixedStep() {
    if (!IsPlaying() || isDead || timer < INIT_TIMER) return;
    if (!started) StartWalking();
    Turn();
    CheckPolices();
    CollectPickups();
}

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

void VillainController::WalkFrom(size_t pointIndex) {
    moveSequence.Kill();
    nextPoint_ = pointIndex;
    SceneObject* o = Obj();
    engine::Sequence sequence = engine::Sequence::Create(o).SetEase(engine::Ease::Linear);
    Vec3 previous = o->Position();
    for (size_t i = pointIndex; i < pathPoints_.size(); ++i) {
        const Vec3 p = pathPoints_[i];
        sequence.Append(
            MoveTo(o, p, Vec3::Distance(previous, p) / SPEED).SetEase(engine::Ease::Linear));
        sequence.AppendCallback([this, i] { nextPoint_ = i + 1; });
        previous = p;
    }
    sequence.OnComplete([this] { OnPathComplete(); });
    moveSequence = sequence;
}

void VillainController::OnPathComplete() {
    nextPoint_ = pathPoints_.size();
    // Struck on the last steps, or the level already decided: no second outcome.
    if (won_ || dying_ || isDead || !IsPlaying()) return;
    EventManager::instance->Call(Win(0, false, 0));
}

int32_t VillainController::ProgressPercent() const {
    return std::clamp(static_cast<int32_t>(std::floor(ProgressShare() * 100.0f)), 0, 100);
}

float VillainController::ProgressShare() const {
    if (pathPoints_.empty()) return 0;
    const float total = pathDistance_.back();
    if (nextPoint_ >= pathPoints_.size() || total <= 0)
        return nextPoint_ >= pathPoints_.size() ? 1.0f : 0.0f;
    const float walked =
        pathDistance_[nextPoint_] - Vec3::Distance(Obj()->Position(), pathPoints_[nextPoint_]);
    return std::clamp(walked / total, 0.0f, 1.0f);
}

void VillainController::ReportProgress() {
    // Once a frame at most, and only when he moved on.
    const float share = ProgressShare();
    if (share == reportedProgress_) return;
    reportedProgress_ = share;
    LevelProgressChanged e;
    e.progress = share;
    EventManager::instance->Call(e);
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

bool VillainController::Contains(const std::vector<PoliceController*>& list,
                                 const PoliceController* p) {
    return std::find(list.begin(), list.end(), p) != list.end();
}

void VillainController::Remove(std::vector<PoliceController*>& list, const PoliceController* p) {
    auto it = std::find(list.begin(), list.end(), p);
    if (it != list.end()) list.erase(it);
}

void VillainController::SetRangeColor(Color c) {
    if (!rangeSprite) return;
    rangeSprite->color = c;
    rangeSprite->material.color = c;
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
        if (!key->collected && near(key->Obj()) && key->Collect() && KeyManager::instance)
            KeyManager::instance->AddKey();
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

// ---- outcomes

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

void VillainController::ReleaseHostage() {
    if (!hostage_) return;
    hostage_->Run();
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
                MoveTo(carRef.Get(), Vec3{20, 0, 0}, 2.0f).SetRelative().SetDelay(1.0f);
            });
    });
}

void VillainController::OnRevive() {
    if (!isDead && !dying_) return;
    if (death_) StopRoutine(death_);
    dying_ = false;
    isDead = false;
    lateDieFlag = false;
    gauges_.clear();
    dangerPolices.clear();
    policeInRange.Reset();
    if (dangerSprite) dangerSprite->SetActive(false);
    if (fadedSprite_) {
        Tweens::Kill(fadedSprite_->Obj());
        fadedSprite_->color = fadedSpriteColor_;
        fadedSprite_->material.color = fadedSpriteColor_;
    }
    if (animator) animator->SetTrigger("start");
    if (hostage_) hostage_->Hold(Obj());
    if (engine::Trace::Enabled()) engine::Trace::Line("villain revived");
    if (!started) return;
    if (nextPoint_ < pathPoints_.size())
        WalkFrom(nextPoint_);
    else
        OnPathComplete();
}
