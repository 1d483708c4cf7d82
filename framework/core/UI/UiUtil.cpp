/*
 * Helpers for objects and boxed values that put up with missing input: an absent parent, child or
 * component makes a call do nothing or return zero.
 */
#include "framework/core/UI/UiUtil.h"

#include <algorithm>

#include "engine/ui/UiTree.h"

namespace UiUtil {

void SetText(const engine::SceneObject* parent, const std::string& path, const std::string& text) {
    if (auto* t = TextAt(parent, path)) t->SetText(text);
}

void SetActive(const engine::SceneObject* parent, const std::string& path, bool active) {
    if (engine::SceneObject* o = parent ? parent->FindOrNull(path) : nullptr) o->SetActive(active);
}

float FloatFrom(const UiData& data) {
    // std::any matches exact types only, so each number type is tested by itself; a boxed long
    // gives 0.
    if (data.type() == typeid(float)) return std::any_cast<float>(data);
    if (data.type() == typeid(double)) return static_cast<float>(std::any_cast<double>(data));
    if (data.type() == typeid(int)) return static_cast<float>(std::any_cast<int>(data));
    return 0;
}

void SetSiblingIndex(engine::SceneObject* o, size_t index) {
    engine::SceneObject* parent = o ? o->GetParent() : nullptr;
    if (!parent) return;
    auto& kids = parent->ChildrenStorage();
    auto it = std::find_if(kids.begin(), kids.end(), [o](auto& k) { return k.get() == o; });
    if (it == kids.end()) return;
    // Ownership is taken out first, since erasing the slot while it still held the object would
    // destroy it.
    auto owned = std::move(*it);
    kids.erase(it);
    // Clamped after the removal: with three siblings, index 5 becomes 2, the last place.
    index = std::min(index, kids.size());
    kids.insert(kids.begin() + static_cast<std::ptrdiff_t>(index), std::move(owned));
}

engine::Vec3 PositionOf(const engine::SceneObject* o) {
    if (!o) return {};
    engine::Vec2 c = engine::ScreenRectOf(o).Center();
    return {c.x, c.y, 0};
}

}  // namespace UiUtil
