#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "engine/render/FrameBuilder.h"
#include "engine/render/gl/GlRenderer.h"
#include "engine/render/gl/RenderSystem.h"
#include "support/GameRun.h"
#include "unit/gameplay/GameplayWorld.h"

namespace rendertest {

// The busiest level, booted as the headless game boots it, drawn by the GL renderer into an
// offscreen framebuffer of its own.
class LevelOffscreen : public ::testing::Test {
public:
    static constexpr int W = 270, H = 480;
    static constexpr int BUSIEST_LEVEL = 24;

    struct Picture {
        engine::RgbaImage image;
        engine::GlRenderer::Stats stats;
    };

    void SetUp() override {
        world = std::make_unique<gameplaytest::GameplayWorld>(data.Path());
        ASSERT_TRUE(world->booted);
        ASSERT_TRUE(gameplaytest::GameplayWorld::GoToLevel(BUSIEST_LEVEL));
        gameplaytest::GameplayWorld::Frames(30);
        std::string error;
        surface = engine::CreateOffscreenSurface(W, H, error);
        ASSERT_TRUE(surface) << error;
        ASSERT_TRUE(surface->Begin());
        ASSERT_TRUE(renderer.Init(error)) << error;
    }
    void TearDown() override {
        if (surface && surface->Begin()) renderer.Shutdown();
        surface.reset();
        world.reset();
    }

    // The current state drawn through `builder`, at a fixed game time so two builders see
    // the same poses.
    Picture Draw(engine::FrameBuilder& builder, double now = 10) {
        return DrawFrame(builder.Build(W, H, 0, now));
    }
    Picture DrawFrame(const engine::FrameDraw& frame) {
        Picture p;
        if (!surface->Begin()) {
            ADD_FAILURE() << "the offscreen context could not be made current";
            return p;
        }
        renderer.Draw(frame);
        p.stats = renderer.LastStats();
        surface->End();
        p.image = renderer.ReadPixels(W, H);
        return p;
    }

    // Pixels where any channel differs by more than `tolerance`.
    static size_t Differing(const engine::RgbaImage& a, const engine::RgbaImage& b, int tolerance) {
        EXPECT_EQ(a.pixels.size(), b.pixels.size());
        size_t n = 0;
        for (size_t i = 0; i + 3 < std::min(a.pixels.size(), b.pixels.size()); i += 4)
            for (size_t c = 0; c < 3; ++c)
                if (std::abs(a.pixels[i + c] - b.pixels[i + c]) > tolerance) {
                    ++n;
                    break;
                }
        return n;
    }

    testsupport::TempDir data;
    std::unique_ptr<gameplaytest::GameplayWorld> world;
    std::unique_ptr<engine::RenderSystem::Surface> surface;
    engine::GlRenderer renderer;
};

}  // namespace rendertest
