#pragma once

#include <string>

#include "engine/content/JsonParse.h"
#include "engine/content/Resources.h"
#include "engine/core/SceneObject.h"
#include "engine/math/Math.h"

namespace engine {

// Builds a copy of a template under `parent` (or as a root of the active scene).
// Throws ContentError; nothing is left behind on failure.
SceneObject* Instantiate(const Template& t, SceneObject* parent = nullptr, Vec3 position = {},
                         Quat rotation = {});
// Builds the roots of a scene description into `scene`.
void BuildScene(const Json& sceneJson, const std::string& file, Scene* scene);

}  // namespace engine
