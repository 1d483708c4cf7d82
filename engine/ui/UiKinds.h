#pragma once

#include <cstdint>

#include "engine/core/SceneObject.h"

namespace engine {

// The kind tags (Component::kindTag) of the UI's own component types, so walking a UI tree
// every frame finds them without dynamic_cast. Subclasses keep their base's tag.
namespace uikind {
inline constexpr uint8_t Root = 1, Group = 2, Image = 3, RawImage = 4, Rect = 5, Text = 6,
                         Particles = 7;
}

// The first live component of `o` of the UI type T (one with T::kKind), as GetComponent<T>
// finds it but without a dynamic_cast per component.
template <class T>
T* FindUiPart(const SceneObject* o) {
    for (const auto& c : o->Components())
        if (c->kindTag == T::kKind && !c->IsDestroyed()) return static_cast<T*>(c.get());
    return nullptr;
}

}  // namespace engine
