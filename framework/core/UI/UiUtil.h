#pragma once

#include <string>

#include "engine/core/SceneObject.h"
#include "engine/ui/UiBasics.h"
#include "engine/ui/UiText.h"
#include "framework/core/UI/UiElement.h"

// Small lookups the menus make at every show: a component on a child found by path.
namespace UiUtil {

template <class T>
T* At(const engine::SceneObject* parent, const std::string& path) {
    engine::SceneObject* o = parent ? parent->FindOrNull(path) : nullptr;
    return o ? o->GetComponent<T>() : nullptr;
}
inline engine::Text* TextAt(const engine::SceneObject* parent, const std::string& path) {
    return At<engine::Text>(parent, path);
}
inline engine::Image* ImageAt(const engine::SceneObject* parent, const std::string& path) {
    return At<engine::Image>(parent, path);
}
inline engine::OpacityGroup* GroupAt(const engine::SceneObject* parent, const std::string& path) {
    return At<engine::OpacityGroup>(parent, path);
}
// Sets a label's text when the label exists.
void SetText(const engine::SceneObject* parent, const std::string& path, const std::string& text);
void SetActive(const engine::SceneObject* parent, const std::string& path, bool active);

// A boxed number (float, double or int) as a float; 0 for anything else.
float FloatFrom(const UiData& data);

// Moves `o` to position `index` among its siblings (clamped to the last place).
void SetSiblingIndex(engine::SceneObject* o, size_t index);

// Where effects start from an object: the centre of its screen rectangle (pixels, z 0).
engine::Vec3 PositionOf(const engine::SceneObject* o);

}  // namespace UiUtil
