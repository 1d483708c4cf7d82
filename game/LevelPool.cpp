/*
 * Builds the car as a fresh copy of the pool's first template; a missing record or a content error
 * is logged and gives nullptr, so callers must be ready for none.
 */
#include "game/LevelPool.h"

#include "engine/log/Log.h"

engine::SceneObject* LevelPool::GetCar(engine::SceneObject* parent) {
    const PooledTemplate* record = GetPooledTemplate(0);
    if (!record) {
        engine::Log::Error("LevelPool has no pooled template for the car");
        return nullptr;
    }
    try {
        // A record without a loaded template is loaded from its path inside the try.
        TemplatePtr t =
            record->template_ ? record->template_ : engine::Resources::LoadTemplate(record->path);
        return engine::Instantiate(*t, parent);
    } catch (const engine::ContentError& e) {
        engine::Log::Error("Could not build the car: " + e.Line());
        return nullptr;
    }
}
