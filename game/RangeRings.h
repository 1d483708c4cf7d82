#pragma once

#include <vector>

#include "engine/core/Component.h"

class PoliceController;

// Keeps overlapping officers' range rings readable: every ring keeps its edge line, but only
// the ring of the nearest officer whose range the villain is in shows its inside fully; the
// others fade to a trace. With the villain in no ring, all show half.
class RangeRings : public engine::Component {
public:
    static constexpr float FOCUSED = 1, OTHERS = 0.15f, NONE = 0.5f;
    void OnFirstRun() override;
    void OnFrame() override;

private:
    std::vector<engine::Ref<PoliceController>> officers_;
};
