// Figures and cars are drawn from the part matrices kept since the last frame where what a
// part follows did not change. Every kind of change shows in the very next frame, exactly as
// a builder that kept nothing draws it.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "engine/render/FrameBuilder.h"
#include "engine/render/Mesh.h"
#include "engine/render/RenderComponents.h"
#include "engine/time/Time.h"
#include "engine/ui/UiBasics.h"
#include "game/models/CharacterPoses.h"
#include "game/models/GameModels.h"
#include "support/KernelFixture.h"

using namespace engine;
using namespace testsupport;

namespace {

// A villain standing in a holder, and a car, looked at by a camera.
class KeptParts : public KernelTest {
public:
    // gtest runs this once before the test body, and the body runs it again for every case, so it
    // has to build the whole scene from nothing and point every scene member at the new objects.
    // The two builders are not reset here: they carry on from one case's scene to the next.
    void SetUp() override {
        KernelTest::SetUp();
        RegisterGameModels();
        RegisterCharacterPoses();
        auto* cam = SceneObject::Create("Camera");
        cam->SetPosition({0, 6, -10});
        cam->SetRotation(Quat::Euler(25, 0, 0));
        cam->AddComponent<Camera>();
        holder = SceneObject::Create("Holder");
        holder->SetPosition({1, 0, 2});
        figure = SceneObject::Create("Villain", holder);
        villain = figure->AddComponent<MeshRenderer>();
        villain->SetMesh("villain");
        villain->SetColor({0.8f, 0.3f, 0.2f, 1});
        material = &villain->EditMaterial();  // kept, as a game keeps a material it animates
        animator = figure->AddComponent<Animator>();
        car = SceneObject::Create("Car");
        car->SetPosition({-3, 0, 4});
        car->AddComponent<MeshRenderer>()->SetMesh("car");
        Frames(1);
        // Taken once the scene has run a frame. The cases place their checked frames relative to
        // this moment, so it stays fixed while a case runs.
        now = Time::TimeSinceStart();
        Frame(now);
        Frame(now);  // the second frame draws from what the first kept
    }
    // The frame at `at`, and in `reference` the same frame from a builder that sees the same
    // frames (so its poses blend and its wheels roll alike) but keeps no part matrices.
    FrameDraw Frame(double at) {
        // The order matters: the builder under test goes first, while each renderer still holds
        // what this builder's last frame left there.
        FrameDraw kept = builder.Build(540, 960, 1.0f / 60, at);
        // The kept matrices live on the renderers, not in a builder, so both builders would share
        // them. They are copied aside here, already updated by the build above.
        std::vector<std::pair<MeshRenderer*, MeshRenderer::DrawCache::Drawn>> saved;
        for (MeshRenderer* r : RenderLists::Get().meshes) {
            saved.emplace_back(r, r->drawCache.drawn);
            // Emptied so that the mirror finds nothing to reuse and has to work out every matrix
            // itself.
            r->drawCache.drawn = {};
        }
        reference = mirror.Build(540, 960, 1.0f / 60, at);
        // The mirror's build may have filled the caches again. Without putting the saved ones
        // back, the next frame would draw from the mirror's matrices and the test would no longer
        // exercise what the builder kept for itself.
        for (auto& [r, drawn] : saved) r->drawCache.drawn = drawn;
        return kept;
    }
    // Counts by the address of the library's own meshes, not by name or shape. A model drawn twice
    // would count twice, so comparing with the model's part count works because the scene has one
    // figure and one car.
    static size_t PartsOf(const FrameDraw& f, const char* mesh) {
        size_t n = 0;
        for (const ModelPart& part : MeshLibrary::Get(mesh)->parts)
            for (const FrameDraw::Part& p : f.parts) n += p.mesh == &part.mesh;
        return n;
    }

    FrameBuilder builder, mirror;
    // Overwritten by every call of Frame, so it has to be compared before the next one.
    FrameDraw reference;
    double now = 0;
    // Not owned here. After the case that destroys the figure, the pointers to it and its
    // components must not be followed until SetUp replaces them.
    SceneObject *holder = nullptr, *figure = nullptr, *car = nullptr;
    MeshRenderer* villain = nullptr;
    Material* material = nullptr;
    Animator* animator = nullptr;
};

// Compares by index and with exact equality, no tolerance: a reused matrix has to be the very
// numbers a fresh build gives, and the parts have to come in the same order.
void ExpectSameParts(const FrameDraw& kept, const FrameDraw& fresh) {
    // An ASSERT leaves this function at once, so the loop below never indexes past the shorter
    // list.
    ASSERT_EQ(kept.parts.size(), fresh.parts.size());
    for (size_t i = 0; i < kept.parts.size(); ++i) {
        SCOPED_TRACE("part " + std::to_string(i));
        const FrameDraw::Part &a = kept.parts[i], &b = fresh.parts[i];
        EXPECT_EQ(a.mesh, b.mesh);
        // Stops at the first differing entry rather than reporting up to 16 for one wrong matrix;
        // the remaining parts and the shadows then go uncompared.
        for (int k = 0; k < 16; ++k) ASSERT_EQ(a.world.m[k], b.world.m[k]) << "matrix entry " << k;
        EXPECT_EQ(a.paint, b.paint);
        EXPECT_EQ(a.layer, b.layer);
        EXPECT_EQ(a.unlit, b.unlit);
        EXPECT_EQ(a.arcFill, b.arcFill);
        EXPECT_EQ(a.center, b.center);
        EXPECT_EQ(a.radius, b.radius);
        EXPECT_EQ(a.outline, b.outline);
        EXPECT_EQ(a.outlineWidth, b.outlineWidth);
        EXPECT_EQ(a.joined, b.joined);
        EXPECT_EQ(a.joinedParts, b.joinedParts);
    }
    ASSERT_EQ(kept.shadows.size(), fresh.shadows.size());
    for (size_t i = 0; i < kept.shadows.size(); ++i) {
        EXPECT_EQ(kept.shadows[i].position, fresh.shadows[i].position);
        EXPECT_EQ(kept.shadows[i].radius, fresh.shadows[i].radius);
        EXPECT_EQ(kept.shadows[i].strength, fresh.shadows[i].strength);
        EXPECT_EQ(kept.shadows[i].layer, fresh.shadows[i].layer);
    }
}

}  // namespace

TEST_F(KeptParts, EveryChangeShowsInTheNextFrame) {
    struct Case {
        const char* change;
        std::function<void(KeptParts&)> apply;
        double later;  // seconds after the last frame the next one is drawn at
        // What shows, checked on the kept frame.
        std::function<void(KeptParts&, const FrameDraw&)> shows;
    };
    const size_t villainParts = MeshLibrary::Get("villain")->parts.size();
    // For changes that show only in the matrices. It checks that the figure is still drawn whole
    // and leaves the matrices themselves to ExpectSameParts.
    auto drawn = [villainParts](KeptParts&, const FrameDraw& f) {
        EXPECT_EQ(PartsOf(f, "villain"), villainParts);
    };
    const Case cases[] = {
        {"moved",
         [](KeptParts& t) {
             t.figure->SetLocalPosition({0.5f, 0, 1});
         },
         0, drawn},
        {"its parent moved",
         [](KeptParts& t) {
             t.holder->SetPosition({-2, 0, 3});
         },
         0, drawn},
        {"turned", [](KeptParts& t) { t.figure->SetLocalRotation(Quat::Euler(0, 90, 0)); }, 0,
         drawn},
        {"scaled",
         [](KeptParts& t) {
             // The scale is set on the parent, so the figure's own local values stay untouched and
             // the change reaches it only through the holder.
             t.holder->SetLocalScale({2, 2, 2});
         },
         0, drawn},
        // Walking and falling blend in over a quarter second; by then every limb has moved.
        {"told to walk",
         [](KeptParts& t) {
             t.animator->SetTrigger("start");
             // An extra frame at the moment of the trigger, so both builders see the new state
             // begin there. The checked frame then comes at now + 0.3 + 1/60, about 0.317 s after
             // now.
             t.Frame(t.animator->LastTriggerTime());
         },
         0.3, drawn},
        {"told to die",
         [](KeptParts& t) {
             t.animator->SetTrigger("die");
             t.Frame(t.animator->LastTriggerTime());
         },
         0.4, drawn},
        // Breathing turns the upper body alone; the legs stay as they were.
        {"time passing", [](KeptParts&) {}, 0.5, drawn},
        {"recoloured",
         [](KeptParts& t) {
             // The checks on parts.front() here and below count on the first part drawn being one
             // of the villain's. Something drawn ahead of it in SetUp would break them.
             t.villain->SetColor({0.1f, 0.9f, 0.1f, 1});
         },
         0, [](KeptParts&, const FrameDraw& f) { EXPECT_EQ(f.parts.front().paint.g, 0.9f); }},
        {"recoloured through a kept material",
         [](KeptParts& t) {
             // No setter of the renderer runs: the colour is written straight through the pointer
             // taken in SetUp, so the builder has to notice it without being told.
             t.material->color = {0.2f, 0.2f, 0.9f, 1};
         },
         0, [](KeptParts&, const FrameDraw& f) { EXPECT_EQ(f.parts.front().paint.b, 0.9f); }},
        {"given another shader through a kept material",
         [](KeptParts& t) { t.material->shader = "unlit"; }, 0,
         [](KeptParts&, const FrameDraw& f) { EXPECT_TRUE(f.parts.front().unlit); }},
        {"outlined",
         [](KeptParts& t) {
             t.villain->outline = {1, 1, 0, 1};
         },
         0, [](KeptParts&, const FrameDraw& f) { EXPECT_EQ(f.parts.front().outline.g, 1); }},
        {"on another layer", [](KeptParts& t) { t.figure->SetLayer(3); }, 0,
         [](KeptParts&, const FrameDraw& f) { EXPECT_EQ(f.parts.front().layer, 3); }},
        {"casting no shadow", [](KeptParts& t) { t.villain->castShadows = false; }, 0,
         [](KeptParts& t, const FrameDraw& f) {
             // No shadow may lie within 0.5 of the figure, measured as |dx| + |dz|. The car's
             // shadow may stay: from (1, 0, 2) to (-3, 0, 4) that measure gives 4 + 2 = 6.
             const Vec3 at = t.figure->Position();
             for (const FrameDraw::Shadow& s : f.shadows)
                 EXPECT_GT(std::fabs(s.position.x - at.x) + std::fabs(s.position.z - at.z), 0.5f);
         }},
        {"given another model", [](KeptParts& t) { t.villain->SetMesh("police"); }, 0,
         [](KeptParts&, const FrameDraw& f) {
             // Both halves are needed: the old model's parts must be gone and the new model's all
             // present.
             EXPECT_EQ(PartsOf(f, "villain"), 0u);
             EXPECT_EQ(PartsOf(f, "police"), MeshLibrary::Get("police")->parts.size());
         }},
        {"switched off", [](KeptParts& t) { t.figure->SetActive(false); }, 0,
         [](KeptParts&, const FrameDraw& f) { EXPECT_EQ(PartsOf(f, "villain"), 0u); }},
        {"its renderer disabled", [](KeptParts& t) { t.villain->SetEnabled(false); }, 0,
         [](KeptParts&, const FrameDraw& f) { EXPECT_EQ(PartsOf(f, "villain"), 0u); }},
        {"destroyed",
         [](KeptParts& t) {
             t.figure->Destroy();
             Frames(1);
         },
         0, [](KeptParts&, const FrameDraw& f) { EXPECT_EQ(PartsOf(f, "villain"), 0u); }},
        {"a car driven on",
         [](KeptParts& t) { t.car->SetPosition(t.car->Position() + t.car->Forward() * 0.4f); }, 0,
         [](KeptParts&, const FrameDraw& f) {
             EXPECT_EQ(PartsOf(f, "car"), MeshLibrary::Get("car")->parts.size());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        // gtest has already set the scene up once, so each round first takes down the one before
        // it. The last scene is left for gtest's own TearDown.
        TearDown();
        SetUp();
        c.apply(*this);
        // Even a case with no delay is drawn 1/60 s after the last frame, as a running game would
        // draw it.
        const FrameDraw kept = Frame(now + c.later + 1.0 / 60);
        // Comparing the two builders alone would pass if both missed the change, so each case also
        // checks that its effect is visible.
        c.shows(*this, kept);
        ExpectSameParts(kept, reference);
    }
}
