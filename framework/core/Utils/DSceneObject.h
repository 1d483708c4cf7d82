#pragma once

#include <string>

#include "engine/core/SceneObject.h"

namespace Utils {

class DSceneObject {
public:
    // Detaches `target` from its parent, so it leaves the hierarchy at once, then destroys it.
    // Never fails.
    static void DestroySafe(engine::SceneObject* target);
    // Sets the named layer on `target` and, with `recursive`, on every descendant, depth
    // first in child order. An unknown name is logged and changes nothing.
    static void SetLayer(engine::SceneObject* target, const std::string& layerName, bool recursive);
};

}  // namespace Utils
