#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/SceneObject.h"

namespace engine {

// One build of a template or a scene: where its object references are looked up, and the
// references still to bind once every object exists.
struct BuildContext {
    std::string file;
    SceneObject* root = nullptr;  // template root; null for a scene
    Scene* scene = nullptr;
    struct Pending {
        std::string objectPath, field, path;
        std::function<bool(SceneObject*)> bind;
    };
    std::vector<Pending> pending;
};

}  // namespace engine
