/*
 * Takes scene objects out of the hierarchy and assigns layers by name. The name is resolved once,
 * then a recursive walk sets the number on a parent before its children.
 */
#include "framework/core/Utils/DSceneObject.h"

#include "engine/core/Layers.h"
#include "engine/log/Log.h"

namespace Utils {

namespace {
void SetLayerTree(engine::SceneObject* o, int layer, bool recursive) {
    o->SetLayer(layer);
    if (!recursive) return;
    for (size_t i = 0; i < o->ChildCount(); ++i) SetLayerTree(o->GetChild(i), layer, true);
}
}  // namespace

void DSceneObject::DestroySafe(engine::SceneObject* target) {
    // Null and already destroyed targets are skipped, and an exception from either step below is
    // swallowed.
    if (!target || target->IsDestroyed()) return;
    try {
        target->SetParent(nullptr);
        target->Destroy();
    } catch (...) {
    }
}

void DSceneObject::SetLayer(engine::SceneObject* target, const std::string& layerName,
                            bool recursive) {
    if (!target) return;
    int layer = engine::Layers::NameToLayer(layerName);
    if (layer < 0) {
        engine::Log::Error("Unknown layer \"" + layerName + "\"");
        return;
    }
    SetLayerTree(target, layer, recursive);
}

}  // namespace Utils
