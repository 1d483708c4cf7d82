#include "game/CarDoor.h"

#include "engine/tween/Tween.h"
#include "game/GameSounds.h"

void CarDoor::Open() {
    TurnTo(OPEN_ANGLE);
}

void CarDoor::Close() {
    TurnTo(0);
    // The door shuts as the getaway begins: the car pulls away right after.
    GameSounds::Play("door-slam");
    GameSounds::Play("car-engine");
}

void CarDoor::TurnTo(float z) {
    engine::SceneObject* o = Obj();
    engine::Tweens::Kill(o);
    engine::Tweens::To<engine::Quat>(
        o, [o] { return o->LocalRotation(); },
        [o](const engine::Quat& q) { o->SetLocalRotation(q); }, engine::Quat::Euler(0, 0, z),
        DURATION);
}
