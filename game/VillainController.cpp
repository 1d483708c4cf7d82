#include "game/VillainController.h"

#include <algorithm>

#include "engine/content/Content.h"
#include "engine/render/RenderComponents.h"
#include "engine/time/Time.h"
#include "framework/core/App.h"
#include "framework/core/EventManager.h"
#include "game/GameManager.h"
#include "game/HostageController.h"
#include "game/Level.h"
#include "game/PoliceController.h"
#include "game/Shot.h"

using engine::Quat;
using engine::SceneObject;
using namespace Events::Progression;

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
    // The explicit std::function type keeps the event data for OnShot; the two listeners above
    // need none and take no argument.
    bus->AddListener<Events::Gameplay::Shot>(
        this, std::function<void(const Events::Gameplay::Shot&)>(
                  [this](const Events::Gameplay::Shot& e) { OnShot(e); }));
    FindParts();
}

void VillainController::FindParts() {
    // A second pass would create another sparkle emitter and ring, so the flag is set before the
    // work starts.
    if (partsFound_) return;
    partsFound_ = true;
    SceneObject* o = Obj();
    animator = o->GetComponentInChildren<engine::Animator>(true);
    dangerSprite = o->FindOrNull("Danger");
    if (dangerSprite) {
        // The scale as authored. UpdateGauges swells the gauge from this value and puts it back
        // afterwards, so the swelling cannot build up.
        dangerScale_ = dangerSprite->LocalScale();
        // Every object owns its material, so the gauge's arc is this villain's alone.
        if (SceneObject* fill = dangerSprite->FindOrNull("Fill")) {
            if (auto* mesh = fill->GetComponent<engine::MeshRenderer>())
                dangerFillMaterial = &mesh->EditMaterial();  // an arc: read every frame
            else if (auto* sprite = fill->GetComponent<engine::SpriteRenderer>())
                dangerFillMaterial = &sprite->material;
        }
        dangerSprite->SetActive(false);
    }
    if (SceneObject* range = o->FindOrNull("Range"))
        rangeSprite = range->GetComponent<engine::SpriteRenderer>();
    hostage_ = o->GetComponentInChildren<HostageController>(true);
    // Made with the level, so close calls in play allocate nothing.
    SceneObject* burst = SceneObject::Create("CloseCallSparkles", o->GetParent());
    // The emitter hangs from his parent, so it does not follow him; CelebrateCloseCall moves it to
    // him before each burst. The ring below is his child and travels with him.
    auto* fx = burst->AddComponent<engine::ParticleEmitter>();
    fx->kind = "sparkle";
    fx->color = CLOSE_CALL_COLOR;
    fx->lifetime = CLOSE_CALL_SPARKLE_SECONDS;
    fx->speed = 5;
    fx->gravity = 3;
    closeCallSparkles_ = fx;
    // A ring that spreads over the ground from his feet.
    SceneObject* ring = SceneObject::Create("CloseCallRing", o);
    ring->SetLocalPosition({0, 0.06f, 0});
    auto* ringSprite = ring->AddComponent<engine::SpriteRenderer>();
    ringSprite->sprite = "ring";
    ringSprite->sortingOrder = 5;
    ring->SetActive(false);
    closeCallRing_ = ringSprite;
    if (moneyParticle) moneyParticle->SetActive(false);
}

Level* VillainController::OwnLevel() const {
    return Obj()->GetComponentInParent<Level>();
}

bool VillainController::IsPlaying() {
    return GameManager::instance && GameManager::instance->state == GameManager::State::PLAYING;
}

// ---- frame and physics step

void VillainController::OnFrame() {
    UpdateGauges();
    UpdateCloseCallRing();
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
    UpdateGrace();
}

void VillainController::OnFixedStep() {
    if (!IsPlaying() || isDead || timer < INIT_TIMER) return;
    if (!started) StartWalking();
    Turn();
    if (graceLeft_ > 0) {
        // Nobody aims or walks up while he gets his bearings.
        for (PoliceController* p : polices)
            if (p && p->type == PoliceController::PoliceType::STANDING_FOLLOWER)
                p->movementCoefficient = 0;
        return;
    }
    CheckPolices();
    CollectPickups();
}

bool VillainController::Contains(const std::vector<PoliceController*>& list,
                                 const PoliceController* p) {
    return std::find(list.begin(), list.end(), p) != list.end();
}

void VillainController::Remove(std::vector<PoliceController*>& list, const PoliceController* p) {
    // Does nothing when the officer is absent. One erase is enough for the danger list, as
    // CheckPolices adds an officer only after Contains says he is missing.
    auto it = std::find(list.begin(), list.end(), p);
    if (it != list.end()) list.erase(it);
}
