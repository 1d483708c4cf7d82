#include "game/Gun.h"

#include "engine/render/RenderComponents.h"
#include "game/GameSounds.h"

void Gun::Fire() {
    GameSounds::Play("gunshot");
    if (auto* muzzle = Obj()->GetComponentInChildren<engine::ParticleEmitter>(true))
        muzzle->Emit(SHOT_PARTICLES);
}
