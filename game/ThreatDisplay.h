#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/math/Math.h"

namespace engine {
class Image;
class OpacityGroup;
}
class PoliceController;

// What the player must read at a glance in play, drawn over the world: a gauge over each
// officer who aims at the villain, a pointer at the screen's edge toward each one out of
// view, and the countdown of the grace after a second chance.
class ThreatDisplay : public engine::Component {
public:
    static constexpr const char* PANEL_PATH = "Canvas/Threats";
    static constexpr const char* GAUGE_TEMPLATE = "UI/ThreatGauge";
    static constexpr const char* POINTER_TEMPLATE = "UI/ThreatPointer";
    // World height above an officer's feet where his gauge is drawn.
    static constexpr float GAUGE_HEIGHT = 2.7f;
    // Screen pixels between a pointer and the screen's edge.
    static constexpr float EDGE_MARGIN = 56;
    // Gauges and pointers made with the display.
    static constexpr size_t PREPARED_SLOTS = 6;

    void OnFirstRun() override;
    void OnFrame() override;

    // Where a world point lands on a screen of `screen` pixels (origin bottom left) for the
    // main camera; false when it is behind the camera. `onScreen`: inside the screen.
    static bool Project(engine::Vec3 world, engine::Vec2 screen, engine::Vec2& pixel,
                        bool& onScreen);
    // The point on the edge band of the screen in the direction of `pixel` from the centre.
    static engine::Vec2 EdgePoint(engine::Vec2 pixel, bool behind, engine::Vec2 screen,
                                  float margin);

private:
    struct Slot {
        engine::Ref<engine::SceneObject> obj;
        engine::Ref<engine::Image> fill;
        engine::Ref<engine::OpacityGroup> group;
    };
    void ShowCountdown(float secondsLeft);
    void ShowThreats();
    Slot& SlotAt(std::vector<Slot>& slots, size_t i, const char* templatePath);
    static void Hide(std::vector<Slot>& slots, size_t from);

    engine::Ref<engine::SceneObject> panel_;
    engine::Ref<engine::SceneObject> countdown_;
    engine::Ref<engine::Image> countdownRing_;
    engine::Ref<engine::SceneObject> countdownSeconds_;
    std::vector<Slot> gauges_, pointers_;
};
