#pragma once

#include <vector>

#include "engine/core/Component.h"

namespace engine {

// Lines up the active children side by side, left to right in child order, centred on the
// rectangle, with `spacing` units between them. Only the horizontal position is set; each
// child keeps its own vertical placement.
class HorizontalLayout : public Component {
public:
    void Read(FieldReader& r) override;
    void OnFirstRun() override { Arrange(); }
    // Re-arranges only when a child, its activity, width, pivot or place changed.
    void OnAfterFrame() override;
    void Arrange();

    float spacing = 0;

private:
    // What the last arrangement saw and set, per child.
    struct Placed {
        const SceneObject* child;
        bool laidOut;
        float width, pivot, anchorMin, anchorMax, x;
        bool operator==(const Placed&) const = default;
    };
    void Capture(std::vector<Placed>& out) const;
    std::vector<Placed> placed_, seen_;
    float placedSpacing_ = 0;
};

}  // namespace engine
