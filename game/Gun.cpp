#include "game/Gun.h"

#include "engine/render/RenderComponents.h"

void Gun::Fire() {
    if (auto* muzzle = Obj()->GetComponentInChildren<engine::ParticleEmitter>(true))
        muzzle->Emit(SHOT_PARTICLES);
}
