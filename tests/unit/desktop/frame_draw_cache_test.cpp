// What the frame builder keeps between frames: the renderers it draws (as they are enabled,
// disabled and destroyed), meshes that stay put merged into static batches, and the frame's
// own lists. A batched renderer that moves, changes parent, changes colour or goes away
// shows as it is now in the very next frame, and none of it allocates once warmed up.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <tuple>

#include "engine/render/FrameBuilder.h"
#include "engine/render/Mesh.h"
#include "engine/render/RenderComponents.h"
#include "engine/time/Time.h"
#include "engine/ui/UiBasics.h"
#include "support/AllocCounter.h"
#include "support/KernelFixture.h"

using namespace engine;
using namespace testsupport;

namespace {

bool SameMatrix(const Mat4& a, const Mat4& b) {
    for (int i = 0; i < 16; ++i)
        if (std::fabs(a.m[i] - b.m[i]) > 1e-5f) return false;
    return true;
}

// A street of three cubes under one parent, looked at by a camera.
class FrameDrawCache : public KernelTest {
public:
    void SetUp() override {
        KernelTest::SetUp();
        auto* cam = SceneObject::Create("Camera");
        cam->SetPosition({0, 8, -12});
        cam->SetRotation(Quat::Euler(30, 0, 0));
        cam->AddComponent<Camera>();
        street = SceneObject::Create("Street");
        for (int i = 0; i < 3; ++i) {
            auto* o = SceneObject::Create("Prop" + std::to_string(i), street);
            o->SetLocalPosition({1.0f + 3.0f * i, 0.5f, 0});
            props[i] = o->AddComponent<MeshRenderer>();
            props[i]->SetColor({0.5f, 0.4f, 0.3f, 1});
        }
        Frames(1);
    }
    const FrameDraw& Build() {
        now += 1.0 / 60;
        return builder.Build(540, 960, 1.0f / 60, now);
    }
    // The parts drawn with the cube's own mesh (on their own, not in a batch).
    static std::vector<const FrameDraw::Part*> OwnParts(const FrameDraw& f) {
        const MeshData* cube = &MeshLibrary::Get("cube")->parts[0].mesh;
        std::vector<const FrameDraw::Part*> out;
        for (auto& p : f.parts)
            if (p.mesh == cube) out.push_back(&p);
        return out;
    }
    static size_t BatchedVertices(const FrameDraw& f) {
        const MeshData* cube = &MeshLibrary::Get("cube")->parts[0].mesh;
        size_t n = 0;
        for (auto& p : f.parts)
            if (p.mesh != cube) n += p.mesh->vertices.size();
        return n;
    }

    FrameBuilder builder;
    double now = 0;
    SceneObject* street = nullptr;
    MeshRenderer* props[3] = {};
};

TEST_F(FrameDrawCache, PropsThatStayPutAreDrawnAsOneBatchPerMaterial) {
    const FrameDraw& f = Build();
    EXPECT_EQ(builder.BatchedRenderers(), 3u);
    EXPECT_EQ(builder.Batches(), 1u) << "one colour on one patch of ground";
    EXPECT_TRUE(OwnParts(f).empty());
    const size_t cubeVertices = MeshLibrary::Get("cube")->parts[0].mesh.vertices.size();
    EXPECT_EQ(BatchedVertices(f), 3 * cubeVertices);
    // The batch holds the cubes where they stand in the world.
    const FrameDraw::Part& batch = f.parts.front();
    EXPECT_NEAR(batch.mesh->boundsMin.x, 0.5f, 1e-4f);
    EXPECT_NEAR(batch.mesh->boundsMax.x, 7.5f, 1e-4f);
    EXPECT_GE(batch.radius, 3.5f);

    // Colours are painted into the batch; another shader is another batch; something else
    // on the object keeps it out.
    props[0]->SetColor({0.1f, 0.2f, 0.9f, 1});
    props[1]->EditMaterial().shader = "unlit";
    props[2]->Obj()->AddComponent<Light>();
    FrameBuilder fresh;
    const FrameDraw& g = fresh.Build(540, 960, 1.0f / 60, now);
    EXPECT_EQ(fresh.Batches(), 2u);
    EXPECT_EQ(fresh.BatchedRenderers(), 2u);
    size_t blue = 0, brown = 0;
    for (auto& p : g.parts)
        for (auto& v : p.mesh->vertices) {
            blue += v.color.b == 0.9f && v.paint == 0;
            brown += v.color.r == 0.5f && v.color.b == 0.3f;
        }
    EXPECT_EQ(blue, cubeVertices);
    EXPECT_EQ(brown, cubeVertices) << "the unlit one, painted into its batch";
}

TEST_F(FrameDrawCache, AChangedBatchedRendererShowsAsItIsInTheNextFrame) {
    struct Case {
        const char* change;
        std::function<void(FrameDrawCache&)> apply;
        bool drawn;
    };
    const Case cases[] = {
        {"moved",
         [](FrameDrawCache& t) {
             t.props[0]->Obj()->SetLocalPosition({0, 0.5f, 4});
         },
         true},
        {"its parent moved",
         [](FrameDrawCache& t) {
             t.street->SetLocalPosition({0, 0, 2});
         },
         true},
        {"reparented",
         [](FrameDrawCache& t) {
             auto* holder = SceneObject::Create("Holder");
             holder->SetPosition({5, 0, 5});
             t.props[0]->Obj()->SetParent(holder);
         },
         true},
        {"recoloured",
         [](FrameDrawCache& t) {
             t.props[0]->SetColor({1, 0, 0, 1});
         },
         true},
        {"disabled", [](FrameDrawCache& t) { t.props[0]->SetEnabled(false); }, false},
        {"switched off", [](FrameDrawCache& t) { t.props[0]->Obj()->SetActive(false); }, false},
        {"destroyed",
         [](FrameDrawCache& t) {
             t.props[0]->Obj()->Destroy();
             t.Frames(1);
         },
         false},
    };
    const size_t cubeVertices = MeshLibrary::Get("cube")->parts[0].mesh.vertices.size();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        TearDown();
        SetUp();
        builder.Reset();
        Build();
        ASSERT_EQ(builder.BatchedRenderers(), 3u);
        const MeshRenderer* changed = props[0];
        c.apply(*this);
        const FrameDraw& f = Build();
        // Moving the parent moves all three out of the batch; anything else only the one.
        const size_t changedCount = std::string(c.change) == "its parent moved" ? 3 : 1;
        auto own = OwnParts(f);
        if (c.drawn) {
            ASSERT_EQ(own.size(), changedCount) << "drawn on its own from now on";
            EXPECT_TRUE(SameMatrix(own[0]->world, changed->Obj()->LocalToWorld()));
            EXPECT_EQ(own[0]->paint.r, changed->GetMaterial().color.r);
        } else {
            EXPECT_TRUE(own.empty());
        }
        EXPECT_EQ(BatchedVertices(f), (3 - changedCount) * cubeVertices);
    }
}

// A batched prop given another mesh, of the same name length or not, is drawn with it in the
// next frame, on its own.
TEST_F(FrameDrawCache, ABatchedRendererGivenAnotherMeshShowsItInTheNextFrame) {
    const size_t cubeVertices = MeshLibrary::Get("cube")->parts[0].mesh.vertices.size();
    for (const char* mesh : {"cone", "disc", "arc", "sphere", "cylinder"}) {
        SCOPED_TRACE(mesh);
        TearDown();
        SetUp();
        builder.Reset();
        Build();
        ASSERT_EQ(builder.BatchedRenderers(), 3u);
        props[1]->SetMesh(mesh);
        const FrameDraw& f = Build();
        const MeshData* now = &MeshLibrary::Get(mesh)->parts[0].mesh;
        size_t drawn = 0;
        for (auto& p : f.parts) drawn += p.mesh == now;
        EXPECT_EQ(drawn, 1u);
        EXPECT_EQ(BatchedVertices(f) - now->vertices.size(), 2 * cubeVertices);
    }
}

// The street goes on while the level is played: renderers that appear join their own batch,
// one that leaves empties only its own, and batches nobody joined or left are kept as they
// are (their GPU copies too). What is drawn is what a builder that sees it all at once draws.
TEST_F(FrameDrawCache, RenderersThatComeAndGoRemakeOnlyTheirOwnBatch) {
    auto batches = [](const FrameDraw& f) {
        const MeshData* cube = &MeshLibrary::Get("cube")->parts[0].mesh;
        std::vector<const MeshData*> out;
        for (auto& p : f.parts)
            if (p.mesh != cube) out.push_back(p.mesh);
        return out;
    };
    // The batch whose ground lies round x, and its revision.
    auto revisionAt = [&](const FrameDraw& f, float x) -> uint64_t {
        for (const MeshData* m : batches(f))
            if (m->boundsMin.x <= x && x <= m->boundsMax.x) return m->revision;
        return 0;
    };
    auto positions = [&](const FrameDraw& f) {
        std::vector<std::tuple<float, float, float>> out;
        for (const MeshData* m : batches(f))
            for (auto& v : m->vertices) out.emplace_back(v.position.x, v.position.y, v.position.z);
        std::sort(out.begin(), out.end());
        return out;
    };
    auto add = [&](const char* name, float x) {
        auto* o = SceneObject::Create(name, street);
        o->SetLocalPosition({x, 0.5f, 0});
        o->AddComponent<MeshRenderer>()->SetColor({0.5f, 0.4f, 0.3f, 1});
        Frames(1);
    };
    Build();
    const uint64_t near = revisionAt(Build(), 4);
    ASSERT_NE(near, 0u);

    add("FarA", 100);  // another patch of ground
    const FrameDraw& f = Build();
    EXPECT_EQ(builder.Batches(), 2u);
    EXPECT_EQ(revisionAt(f, 4), near) << "the near batch was made again";
    const uint64_t far = revisionAt(f, 100);
    EXPECT_NE(far, 0u);

    add("NearD", 10);  // joins the near batch
    const FrameDraw& g = Build();
    EXPECT_EQ(builder.BatchedRenderers(), 5u);
    EXPECT_NE(revisionAt(g, 4), near);
    EXPECT_EQ(revisionAt(g, 100), far) << "the far batch was made again";

    props[1]->SetEnabled(false);  // leaves the near batch
    const FrameDraw& h = Build();
    EXPECT_EQ(revisionAt(h, 100), far);
    FrameBuilder fresh;
    EXPECT_EQ(positions(h), positions(fresh.Build(540, 960, 1.0f / 60, now)));
    EXPECT_EQ(builder.BatchedRenderers(), fresh.BatchedRenderers());
    EXPECT_EQ(BatchedVertices(h), 4 * MeshLibrary::Get("cube")->parts[0].mesh.vertices.size());
}

TEST_F(FrameDrawCache, RenderersThatComeAndGoDuringPlayAllocateNothingOnceWarmedUp) {
    if (!GETAWAY_ALLOCATIONS_COUNTED) GTEST_SKIP() << "the sanitizer allocates on its own";
    auto* mover = SceneObject::Create("Mover");
    mover->AddComponent<MeshRenderer>()->SetMesh("sphere");
    auto* holderA = SceneObject::Create("HolderA");
    auto* holderB = SceneObject::Create("HolderB");
    holderB->SetPosition({2, 0, 2});
    auto* sprite = SceneObject::Create("Marker")->AddComponent<SpriteRenderer>();
    Frames(1);
    auto round = [&](int i) {
        props[i % 3]->SetEnabled(i % 2 == 0);
        street->GetChild(1)->SetActive(i % 3 != 0);
        mover->SetParent(i % 2 ? holderA : holderB);
        mover->SetLocalPosition({0.1f * static_cast<float>(i % 5), 0, 0});
        sprite->SetEnabled(i % 4 != 0);
        World::Get().RunFrame();
        Build();
    };
    for (int i = 0; i < 24; ++i) round(i);
    size_t count = 0;
    {
        AllocScope scope;
        for (int i = 0; i < 24; ++i) round(i);
        count = scope.Count();
    }
    EXPECT_EQ(count, 0u);
    // And they were all drawn as they stood at the end.
    const FrameDraw& f = Build();
    EXPECT_EQ(f.sprites.size(), 1u);
    EXPECT_FALSE(OwnParts(f).empty());
}

}  // namespace

TEST_F(FrameDrawCache, ABatchedRendererDestroyedWhileAHandleToItIsKeptLeavesItsBatch) {
    Build();
    ASSERT_EQ(builder.BatchedRenderers(), 3u);
    // Someone else (a fading building, say) keeps a handle: the object's cell outlives it.
    Ref<MeshRenderer> kept = props[1];
    props[1]->Obj()->Destroy();
    Frames(1);
    EXPECT_FALSE(kept);
    const FrameDraw& f = Build();
    EXPECT_EQ(builder.BatchedRenderers(), 2u);
    const size_t cubeVertices = MeshLibrary::Get("cube")->parts[0].mesh.vertices.size();
    EXPECT_EQ(BatchedVertices(f), 2 * cubeVertices);
}

// A renderer that left its batch no longer has its object watched (its moves would make the
// builder look at every batch again), unless another renderer of the object is still batched.
TEST_F(FrameDrawCache, AnObjectIsWatchedWhileARendererOfItIsBatched) {
    auto* second = props[2]->Obj()->AddComponent<MeshRenderer>();
    second->SetMesh("sphere");
    Frames(1);
    builder.Reset();
    Build();
    ASSERT_EQ(builder.BatchedRenderers(), 4u);
    props[0]->SetColor({1, 0, 0, 1});
    props[2]->SetColor({1, 0, 0, 1});
    Build();
    ASSERT_EQ(builder.BatchedRenderers(), 2u);
    const uint64_t moves = World::Get().WatchedMoves();
    props[0]->Obj()->SetLocalPosition({0, 0.5f, 6});
    EXPECT_EQ(World::Get().WatchedMoves(), moves) << "it left its batch";
    Build();
    props[2]->Obj()->SetLocalPosition({0, 0.5f, -6});
    EXPECT_GT(World::Get().WatchedMoves(), moves) << "its sphere is still batched";
}
