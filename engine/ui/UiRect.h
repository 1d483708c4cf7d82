#pragma once

#include "engine/core/Component.h"
#include "engine/math/Math.h"
#include "engine/ui/UiKinds.h"

namespace engine {

// The rectangle of a UI object, laid out in its parent's rectangle.
//
// Anchors (min, max; 0..1 per axis of the parent) fix a reference area in the parent; the
// object's rectangle is that area grown by `sizeDelta`, with its pivot placed at the
// anchored position from the anchors' pivot-weighted point. The anchored position is the
// scene object's local position (x, y), so a template copy placed with "position" moves its
// rectangle. Offsets are the corners relative to the anchor corners:
//   offsetMin = anchoredPosition - sizeDelta * pivot
//   offsetMax = anchoredPosition + sizeDelta * (1 - pivot)
// A UI object without a UiRect fills its parent's rectangle, moved by its local position.
class UiRect : public Component {
public:
    static constexpr uint8_t kKind = uikind::Rect;
    UiRect() { kindTag = kKind; }
    void Read(FieldReader& r) override;

    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 sizeDelta{100, 100};

    Vec2 AnchoredPosition() const;
    void SetAnchoredPosition(Vec2 p);
    Vec2 OffsetMin() const;
    Vec2 OffsetMax() const;
    void SetOffsetMin(Vec2 v);
    void SetOffsetMax(Vec2 v);
    // Width and height in the parent's units (anchors resolved against the parent).
    Vec2 Size() const;
    // Sets sizeDelta so that the rectangle has this size.
    void SetSize(Vec2 size);
};

// Size of an object's rectangle in its own local units (anchors resolved up to the UI root;
// the root's rectangle is the screen in UI units).
Vec2 RectSizeOf(const SceneObject* o);

// z rotation of a UI object in degrees, in [0, 360).
float ZAngle(const SceneObject* o);
void SetZAngle(SceneObject* o, float degrees);

}  // namespace engine
