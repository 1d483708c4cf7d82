// The busiest level drawn offscreen: merging the meshes that stay put changes no pixel that
// matters and cuts the draw calls; what the camera cannot see costs no draw call, however
// much of it there is; what it can see is drawn.
#include <gtest/gtest.h>

#include <set>

#include "LevelOffscreen.h"
#include "engine/render/RenderComponents.h"
#include "engine/ui/UiBasics.h"
#include "support/AllocCounter.h"

using namespace engine;
using namespace rendertest;
using gameplaytest::GameplayWorld;

namespace {

FrameBuilder::Settings Unbatched() {
    FrameBuilder::Settings s;
    s.batchStatic = false;
    return s;
}

// A prop of the level's kind on the ground, `distance` metres ahead of the main camera
// (behind it when negative) and `sideways` to its right.
MeshRenderer* PropInView(const char* mesh, float distance, float sideways = 0) {
    const Camera* cam = Camera::Main();
    Vec3 ahead = cam->Obj()->Forward();
    ahead.y = 0;
    Vec3 at =
        cam->Obj()->Position() + ahead.Normalized() * distance + cam->Obj()->Right() * sideways;
    auto* o = SceneObject::Create(std::string("Extra ") + mesh);
    o->SetPosition({at.x, 0, at.z});
    auto* r = o->AddComponent<MeshRenderer>();
    r->SetMesh(mesh);
    return r;
}

TEST_F(LevelOffscreen, MergingTheStaticMeshesLeavesThePictureAsItWas) {
    FrameBuilder separate(Unbatched());
    FrameBuilder merged;
    Picture before = Draw(separate);
    Picture after = Draw(merged);
    EXPECT_GT(merged.BatchedRenderers(), 50u) << "the street, buildings and props";
    EXPECT_LT(after.stats.drawCalls, before.stats.drawCalls - 40);
    // The same triangles moved to the world on the CPU instead of the GPU: at most a few
    // edge pixels of the antialiased picture round the other way.
    size_t off = Differing(before.image, after.image, 6);
    EXPECT_LE(off, static_cast<size_t>(W * H / 1000)) << off << " pixels differ";
    // And it is the level, not a flat clear: many colours.
    std::set<uint32_t> colours;
    for (size_t i = 0; i + 3 < after.image.pixels.size(); i += 4)
        colours.insert(after.image.pixels[i] << 16 | after.image.pixels[i + 1] << 8 |
                       after.image.pixels[i + 2]);
    EXPECT_GT(colours.size(), 100u);
}

TEST_F(LevelOffscreen, WhatTheCameraCannotSeeCostsNoDrawCall) {
    FrameBuilder builder(Unbatched());
    Picture plain = Draw(builder);

    // Behind the camera and far to the side.
    PropInView("tree", -20);
    PropInView("bench", 30, 200);
    Picture hidden = Draw(builder);
    EXPECT_EQ(hidden.stats.drawCalls, plain.stats.drawCalls);
    EXPECT_GT(hidden.stats.culled, plain.stats.culled);

    // In plain view: drawn, and the picture shows it.
    PropInView("hydrant", 8);
    Picture seen = Draw(builder);
    EXPECT_GT(seen.stats.drawCalls, hidden.stats.drawCalls);
    EXPECT_GT(Differing(seen.image, hidden.image, 6), 20u);
}

TEST_F(LevelOffscreen, TenTimesThePropsOffScreenAddNoDrawCall) {
    FrameBuilder builder;
    Picture plain = Draw(builder);
    size_t props = 0;
    for (MeshRenderer* r : RenderLists::Get().meshes)
        props += r->MeshName() == "tree" || r->MeshName() == "lamp";
    ASSERT_GT(props, 5u);
    const char* kinds[] = {"tree", "lamp", "bench", "hydrant", "bin"};
    for (size_t i = 0; i < props * 10; ++i)
        PropInView(kinds[i % 5], -25 - static_cast<float>(i % 40),
                   static_cast<float>(i / 40) * 4 - 12);
    Picture crowded = Draw(builder);
    EXPECT_LE(crowded.stats.drawCalls, plain.stats.drawCalls);
    EXPECT_EQ(Differing(crowded.image, plain.image, 0), 0u);
}

// The villain, the hostage and the officers are models of several parts, each part turned
// by its pose: drawn whole, one call each, they look exactly as drawn part by part.
TEST_F(LevelOffscreen, AFigureOfManyPartsIsOneDrawCall) {
    FrameBuilder a, b;
    const FrameDraw& frame = a.Build(W, H, 0, 10);
    size_t figures = 0, joinedParts = 0;
    for (const FrameDraw::Part& p : frame.parts)
        if (p.joined) ++figures, joinedParts += static_cast<size_t>(p.joinedParts);
    ASSERT_GE(figures, 3u) << "the villain, the hostage and officers";
    renderer.SetJoinModels(false);
    Picture separate = DrawFrame(frame);
    renderer.SetJoinModels(true);
    Picture joined = Draw(b);
    EXPECT_EQ(joined.stats.triangles, separate.stats.triangles);
    EXPECT_LT(joined.stats.drawCalls, separate.stats.drawCalls - 10);
    EXPECT_EQ(Differing(separate.image, joined.image, 1), 0u);
}

TEST_F(LevelOffscreen, TheShadowsAreOneDrawCall) {
    FrameBuilder builder;
    FrameDraw frame = builder.Build(W, H, 0, 10);
    ASSERT_GT(frame.shadows.size(), 5u);
    Picture shaded = DrawFrame(frame);
    frame.shadows.clear();
    Picture bare = DrawFrame(frame);
    EXPECT_EQ(shaded.stats.drawCalls, bare.stats.drawCalls + 1);
    EXPECT_GT(Differing(shaded.image, bare.image, 3), 200u) << "the shadows show";
}

// The heads-up display is dozens of shapes, texts and icons; drawn in runs that break only
// where another picture or font is bound, it costs a handful of calls however many there are.
TEST_F(LevelOffscreen, TheUiIsDrawnInAFewCalls) {
    FrameBuilder builder;
    FrameDraw frame = builder.Build(W, H, 0, 10);
    size_t texts = 0, shapes = 0;
    for (const UiDrawItem& item : frame.ui)
        (item.kind == UiDrawItem::Kind::Text ? texts : shapes) += item.color.a > 0;
    ASSERT_GE(texts, 3u);
    ASSERT_GE(shapes, 10u);
    Picture withUi = DrawFrame(frame);
    frame.ui.clear();
    Picture bare = DrawFrame(frame);
    const int uiCalls = withUi.stats.drawCalls - bare.stats.drawCalls;
    EXPECT_GE(uiCalls, 1);
    EXPECT_LE(uiCalls, static_cast<int>(texts + shapes) / 5) << texts + shapes << " items";
    EXPECT_GT(Differing(withUi.image, bare.image, 3), 1000u) << "the display shows";
}

// The level in play, built and drawn frame after frame: figures walking and turning, their
// poses blending, the display counting down. Once warmed up, our code allocates nothing
// (the software driver's own allocations are not operator new and are not counted).
TEST_F(LevelOffscreen, ASteadyDrawnFrameAllocatesNothing) {
    if (!GETAWAY_ALLOCATIONS_COUNTED) GTEST_SKIP() << "the sanitizer allocates on its own";
    FrameBuilder builder;
    auto frame = [&] {
        World::Get().RunFrame();
        ASSERT_TRUE(surface->Begin());
        renderer.Draw(builder.Build(W, H, 1.0f / 60, Time::TimeSinceStart()));
        surface->End();
    };
    // Past the rate offer's close button, which fades in 3 s after the offer: its picture is
    // loaded at its first draw.
    for (int i = 0; i < 300; ++i) frame();
    size_t ours = 0;
    for (int i = 0; i < 60; ++i) {
        World::Get().RunFrame();
        ASSERT_TRUE(surface->Begin());
        testsupport::AllocScope scope;
        renderer.Draw(builder.Build(W, H, 1.0f / 60, Time::TimeSinceStart()));
        ours += scope.Count();
        surface->End();
    }
    EXPECT_EQ(ours, 0u);
    EXPECT_GT(renderer.LastStats().drawCalls, 10);
}

}  // namespace
// Drawn every frame while the level is built and placed, as a window draws it: what stays
// put once the level stands is still merged.
TEST(LevelDrawnEveryFrame, TheStreetStaysMergedThroughTheLevelsStart) {
    testsupport::TempDir data;
    gameplaytest::GameplayWorld world(data.Path());
    ASSERT_TRUE(world.booted);
    FrameBuilder b;
    gameplaytest::GameplayWorld::Console("level 24");
    for (int i = 0; i < 200; ++i) {
        World::Get().RunFrame();
        b.Build(270, 480, 1.0f / 60, Time::TimeSinceStart());
    }
    EXPECT_GT(b.BatchedRenderers(), 50u);
    EXPECT_LT(b.Batches(), 40u);
}
