#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/math/Math.h"

namespace engine {
class MeshRenderer;
}

// What the main camera can see of the villain and the officers who aim at him. The level's
// buildings are boxes; one that stands between the camera and any of them fades out while it
// is in the way, and comes back once it is not. Sits on the main camera, after its
// controller, so it looks from where the camera is this frame.
class CameraSight : public engine::Component {
public:
    // Opacity of a building in the way, and seconds it takes to fade from whole to that.
    static constexpr float FADED_OPACITY = 0.2f;
    static constexpr float FADE_SECONDS = 0.12f;
    // A building hides what lies behind it while at least this opaque.
    static constexpr float HIDING_OPACITY = 0.5f;
    // Room kept for the points watched, so play does not allocate as more officers aim.
    static constexpr size_t WATCHED_ROOM = 64;
    // Points looked at on a figure: near the feet and at the head.
    static constexpr float LOW_POINT = 0.4f;
    static constexpr float HIGH_POINT = 1.8f;
    // The folder of a level template that holds the buildings.
    static constexpr const char* BUILDINGS_PATH = "Street/Buildings";

    struct Box {
        engine::Vec3 min, max;
    };
    struct Building {
        engine::Ref<engine::SceneObject> obj;
        Box box;
        std::vector<engine::Ref<engine::MeshRenderer>> parts;
        std::vector<engine::Color> colors;
        float opacity = 1;
    };

    static CameraSight* Main();
    void OnFirstRun() override;
    void OnAfterFrame() override;
    void OnDestroyed() override;

    // The points of the figures the player must see this frame: the villain's and each
    // aiming officer's, low and high. Empty when no level is played.
    static void Watched(std::vector<engine::Vec3>& out);
    // The point is out of the camera's view, or a building at least HIDING_OPACITY opaque
    // stands between it and the camera.
    bool Hidden(engine::Vec3 point) const;
    // The segment from a to b passes through the box.
    static bool SegmentHitsBox(engine::Vec3 a, engine::Vec3 b, const Box& box);
    const std::vector<Building>& Buildings() const { return buildings_; }

private:
    void Collect();
    void SetOpacity(Building& b, float opacity);

    std::vector<Building> buildings_;
    std::vector<engine::Vec3> watched_;
    std::vector<bool> inTheWay_;
};
