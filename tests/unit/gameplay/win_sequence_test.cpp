// The getaway as the player sees it, built into frames the way the renderer is asked to draw
// them: the confetti that goes with the confetti sound, the villain seated inside the car
// rather than through its roof, and the shot that keeps the car as it drives off.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/render/FrameBuilder.h"
#include "engine/render/Mesh.h"
#include "engine/render/RenderComponents.h"
#include "engine/time/Time.h"
#include "engine/ui/UiBasics.h"
#include "framework/core/EventManager.h"
#include "game/Level.h"
#include "support/GameRun.h"
#include "unit/gameplay/FixtureContent.h"
#include "unit/gameplay/GameplayWorld.h"

using namespace gameplaytest;
using engine::FrameDraw;
using engine::Vec3;

namespace {

constexpr int WIDTH = 1080, HEIGHT = 1920;

// Where a world point lands on the screen: x and y from -1 to 1 inside the picture; z above
// 1 when it is behind the camera.
Vec3 OnScreen(const FrameDraw& f, Vec3 p) {
    const engine::Mat4& m = f.views.at(0).viewProjection;
    float x = m(0, 0) * p.x + m(0, 1) * p.y + m(0, 2) * p.z + m(0, 3);
    float y = m(1, 0) * p.x + m(1, 1) * p.y + m(1, 2) * p.z + m(1, 3);
    float w = m(3, 0) * p.x + m(3, 1) * p.y + m(3, 2) * p.z + m(3, 3);
    if (w <= 0) return {0, 0, 2};
    return {x / w, y / w, 0};
}
bool InPicture(const FrameDraw& f, Vec3 p, float margin = 0) {
    Vec3 s = OnScreen(f, p);
    return s.z < 1 && std::fabs(s.x) <= 1 - margin && std::fabs(s.y) <= 1 - margin;
}

// The highest point of a model's parts as drawn; -inf when none of them is drawn.
float TopOf(const FrameDraw& f, const std::string& mesh) {
    const engine::Model* model = engine::MeshLibrary::Get(mesh);
    float top = -INFINITY;
    for (const auto& d : f.parts)
        for (const auto& part : model->parts) {
            if (d.mesh != &part.mesh) continue;
            const Vec3 lo = part.mesh.boundsMin, hi = part.mesh.boundsMax;
            for (int c = 0; c < 8; ++c) {
                Vec3 corner{c & 1 ? hi.x : lo.x, c & 2 ? hi.y : lo.y, c & 4 ? hi.z : lo.z};
                Vec3 w = d.world.MultiplyPoint(corner);
                top = std::max(top, w.y);
            }
        }
    return top;
}

class WinSequence : public ::testing::Test {
protected:
    void SetUp() override {
        content = MakeFixtureContent(dir.Path(), {"walk"});
        world = std::make_unique<GameplayWorld>(data.Path(), content);
        ASSERT_TRUE(world->booted);
    }
    void TearDown() override { world.reset(); }
    // Starts the level and runs frames, drawing each one, until the level is won; the frame
    // drawn in the frame of the win is kept.
    FrameDraw PlayToWin() {
        GameplayWorld::Tap();
        FrameDraw f;
        bool won = GameplayWorld::RunUntil(
            [&] {
                f = Draw();
                return GameplayWorld::IsState(GameManager::State::WON);
            },
            60 * 30);
        EXPECT_TRUE(won);
        return f;
    }
    // Runs the frames of this many seconds, drawing each, and returns the last.
    FrameDraw DrawFor(double seconds) {
        FrameDraw f;
        for (int i = 0; i < static_cast<int>(seconds * 60); ++i) {
            GameplayWorld::Frames(1);
            f = Draw();
        }
        return f;
    }
    FrameDraw Draw() {
        return builder.Build(WIDTH, HEIGHT, 1.0f / 60, engine::Time::TimeSinceStart());
    }
    static engine::SceneObject* Car() {
        return LevelGenerator::instance->CurrentLevel()->car.Get();
    }
    // Confetti pieces drawn in the picture.
    static int ConfettiInPicture(const FrameDraw& f) {
        int n = 0;
        for (const auto& b : f.billboards)
            if (!b.glow && b.aspect < 1 && b.color.a > 0.1f && InPicture(f, b.position)) ++n;
        return n;
    }

    testsupport::TempDir dir, data;
    std::filesystem::path content;
    std::unique_ptr<GameplayWorld> world;
    engine::FrameBuilder builder;
};

}  // namespace

TEST_F(WinSequence, ConfettiIsInThePictureFromTheFrameItsSoundPlaysUntilItSettles) {
    FrameDraw atWin = PlayToWin();
    // The burst is drawn in the very frame of the win, where the confetti sound plays.
    EXPECT_GE(ConfettiInPicture(atWin), 40);
    // Still falling through the picture while the camera closes in.
    EXPECT_GE(ConfettiInPicture(DrawFor(1.0)), 40);
}

TEST_F(WinSequence, TheSeatedVillainStaysUnderTheCarRoofAndTheCarStaysInTheShotAsItLeaves) {
    PlayToWin();
    // The car has driven off and stopped by then (its last move ends 5.3 s after the win).
    FrameDraw end = DrawFor(6.0);
    // The roof is the top of the car body, less its thickness.
    const float roofUnderside = TopOf(end, "car") - 0.05f;
    const float villainTop = TopOf(end, "villain");
    EXPECT_LT(villainTop, roofUnderside) << "his hat pokes through the roof at " << villainTop;

    const Vec3 carAt = Car()->Position();
    EXPECT_TRUE(InPicture(end, carAt + Vec3{0, 0.8f, 0}, 0.2f))
        << "the car at " << carAt.x << ", " << carAt.z << " is out of the shot";
}
