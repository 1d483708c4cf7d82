#pragma once

#include "framework/core/ObjectPool.h"
#include "framework/core/SingleInstance.h"

// The game's object pool; its first pooled template is the getaway car.
class LevelPool : public SingleInstance<LevelPool, ObjectPool> {
public:
    void Init() override {}

    // A new copy of the first pooled template under `parent` (not taken from the pool);
    // nullptr when there is none.
    engine::SceneObject* GetCar(engine::SceneObject* parent);
};
