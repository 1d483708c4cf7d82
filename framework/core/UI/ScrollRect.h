#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/math/Math.h"
#include "engine/ui/UiRect.h"

// A vertical list that the finger drags. Its object is the visible area; the child named
// by `content` (anchored to the top) moves inside it. A press turns into a drag once it
// has moved further than the UI input's drag threshold, the same distance that stops the
// press from clicking a button in the list.
class ScrollRect : public engine::Component {
public:
    void Read(engine::FieldReader& r) override;
    void OnFirstRun() override;
    void OnFrame() override;
    void OnDisabled() override { pressing_ = dragging_ = false; }

    // y 1 is the top of the content, 0 its bottom (x is ignored: the list does not move
    // sideways).
    void SetNormalizedPosition(engine::Vec2 position);
    engine::Vec2 GetNormalizedPosition() const;
    // How far the content can move, in its parent's units; 0 when it fits.
    float ScrollRange() const;
    bool IsDragging() const { return dragging_; }

    std::string content = "ListParent";

private:
    engine::UiRect* ContentRect() const;
    bool PressIsOnList(engine::Vec2 screenPoint) const;
    void SetOffset(float offset);

    bool pressing_ = false;
    bool dragging_ = false;
    engine::Vec2 pressPosition_;
    float startOffset_ = 0;
};
