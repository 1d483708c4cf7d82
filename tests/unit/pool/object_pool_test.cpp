/*
 * Runs an object pool inside a live engine world and checks how copies are prepared, handed out,
 * returned and refused. The fixture rebuilds the world before each test with the event and
 * resource managers on one object and the pool on another, because preparation is a step of the
 * loading queue. Copies report through one shared counter, cleared in SetUp and again where a test
 * wants to ignore preparation. Time moves only when a test runs a frame, so delays are checked by
 * counting frames.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/content/Content.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/time/Time.h"
#include "framework/core/EventManager.h"
#include "framework/core/ObjectPool.h"
#include "framework/core/ResourceManager.h"

using engine::LogCapture;
using engine::LogLevel;
using engine::SceneObject;

namespace PoolTests {

struct Counts {
    int starts = 0;
    int recycles = 0;
};

// A pooled copy that counts what it is told.
class CountingReusable : public ReusableObject {
public:
    // Static because copies are built from a template by component name and the tests never
    // construct one themselves. The totals cover all copies alive in a test, not one.
    static inline Counts counts;
    void OnStart() override { ++counts.starts; }
    void OnRecycle() override { ++counts.recycles; }
};

// Makes the pool's inner steps callable from the tests through the using declarations and counts
// how often Init runs.
class TestPool : public ObjectPool {
public:
    int inits = 0;
    void Init() override { ++inits; }
    using ObjectPool::GetObject;
    using ObjectPool::GetPooledTemplate;
    using ObjectPool::GetStepName;
    using ObjectPool::InitPoolForTemplate;
};

// Builds the template in memory, so no content file is read. The name also becomes the name of
// each copy, which RootsNamed and the expected log lines rely on. A null component leaves
// "components" out, giving a template whose copies cannot be pooled.
std::shared_ptr<const engine::Template> MakeTemplate(const std::string& name,
                                                     const char* component) {
    auto t = std::make_shared<engine::Template>();
    t->resourcePath = "Test/" + name;
    t->file = "Test/" + name + ".json";
    t->root = {{"name", name}, {"children", {{{"name", "Mesh"}}}}};
    if (component) t->root["components"] = {{{"type", component}}};
    return t;
}

class ObjectPoolTest : public ::testing::Test {
protected:
    // Starts by destroying the world, so objects of an earlier test cannot take part. The
    // component type is registered before a template that names it is used, and the resource
    // manager exists before the pool that queues its preparation there.
    void SetUp() override {
        engine::World::Destroy();
        engine::ComponentRegistry::Register<CountingReusable>("CountingReusable");
        CountingReusable::counts = {};
        auto* boot = SceneObject::Create("Boot");
        boot->AddComponent<EventManager>();
        resources_ = boot->AddComponent<ResourceManager>();
        holder_ = SceneObject::Create("Pool");
        pool_ = holder_->AddComponent<TestPool>();
        gem_ = MakeTemplate("Gem", "CountingReusable");
    }
    void TearDown() override {
        engine::World::Destroy();
        // The time scale is global: a test that stopped time would otherwise leave later delays
        // standing still.
        engine::Time::SetTimeScale(1);
    }
    void Frame() { engine::World::Get().RunFrame(); }
    // Runs the loading queue (the pool's preparation step among it).
    void Prepare() {
        // The pool adds its loading step during a frame, so one has to pass before the queue is
        // processed.
        Frame();
        resources_->ProcessLoadingQueue();
        // Bounded to six frames, so a queue that never finishes fails the assertion instead of
        // hanging. That assertion leaves only this helper; the calling test goes on.
        for (int i = 0; i < 6 && !resources_->IsLoadingDone(); ++i) Frame();
        ASSERT_TRUE(resources_->IsLoadingDone());
    }
    // Looks at scene roots only, so idle copies parked under the pool are not counted, nor are
    // objects already marked destroyed but still listed.
    size_t RootsNamed(const std::string& name) const {
        size_t n = 0;
        auto* scene = engine::World::Get().ActiveScene();
        for (size_t i = 0; i < scene->RootCount(); ++i)
            n += scene->GetRoot(i)->GetName() == name && !scene->GetRoot(i)->IsDestroyed();
        return n;
    }

    ResourceManager* resources_ = nullptr;
    SceneObject* holder_ = nullptr;
    TestPool* pool_ = nullptr;
    std::shared_ptr<const engine::Template> gem_;
};

TEST_F(ObjectPoolTest, PreparationRunsAsANamedLoadingStep) {
    pool_->pooledTemplates = {{"", gem_, 3}, {"", MakeTemplate("Key", "CountingReusable"), 0}};
    Frame();
    // A single step covers both templates, and it carries the qualified type name of the derived
    // pool.
    ASSERT_EQ(resources_->loadingNames.size(), 1u);
    EXPECT_EQ(resources_->loadingNames[0], "PoolTests.TestPool");
    Prepare();
    EXPECT_EQ(pool_->inits, 1);
    EXPECT_EQ(pool_->IdleCount(gem_), 3u);
    EXPECT_EQ(holder_->ChildCount(), 3u);
    for (size_t i = 0; i < holder_->ChildCount(); ++i)
        EXPECT_FALSE(holder_->GetChild(i)->ActiveSelf());
    // Each prepared copy is started once and recycled once, so three copies give 3 and 3; the
    // template with size 0 adds nothing.
    EXPECT_EQ(CountingReusable::counts.starts, 3);
    EXPECT_EQ(CountingReusable::counts.recycles, 3);
    // poolSize 0: the template has its list, and no copies.
    EXPECT_TRUE(pool_->HasList(pool_->pooledTemplates[1].template_));
    EXPECT_EQ(pool_->IdleCount(pool_->pooledTemplates[1].template_), 0u);
}

TEST_F(ObjectPoolTest, IdleCopyFirstThenANewOne) {
    pool_->InitPoolForTemplate(gem_, 1);
    SceneObject* idle = holder_->GetChild(0);
    // Preparation has already started the idle copy once. Cleared here, the two starts below
    // belong to the two GetObject calls: one for the reused copy, one for the new one.
    CountingReusable::counts = {};
    SceneObject* first = pool_->GetObject(gem_);
    SceneObject* second = pool_->GetObject(gem_);
    EXPECT_EQ(first, idle);
    EXPECT_TRUE(first->ActiveSelf());
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(CountingReusable::counts.starts, 2);
    // Recycle is passed no template, so a copy made on demand must carry the one it came from, as
    // a prepared copy does.
    EXPECT_EQ(second->GetComponent<ReusableObject>()->GetTemplate(), gem_);
}

TEST_F(ObjectPoolTest, RecycleParksTheCopyUnderThePool) {
    auto* parent = SceneObject::Create("Level");
    parent->SetLocalPosition({10, 0, 0});
    SceneObject* copy = pool_->GetObject(gem_, parent);
    ASSERT_EQ(copy->GetParent(), parent);
    // With the parent at x = 10 the copy stands at (11, 2, 3) in the world. After the return its
    // local position is still (1, 2, 3), so the move to the pool keeps local values, while the
    // rotation is reset.
    copy->SetLocalPosition({1, 2, 3});
    copy->SetLocalRotation(engine::Quat::Euler(0, 90, 0));
    pool_->Recycle(copy);
    EXPECT_EQ(copy->GetParent(), holder_);
    EXPECT_EQ(copy->LocalPosition(), engine::Vec3(1, 2, 3));  // local placement kept
    EXPECT_EQ(copy->Rotation(), engine::Quat::Identity());
    EXPECT_FALSE(copy->ActiveSelf());
    EXPECT_EQ(pool_->IdleCount(gem_), 1u);
}

TEST_F(ObjectPoolTest, DestroyedIdleCopiesAreSkipped) {
    pool_->InitPoolForTemplate(gem_, 2);
    SceneObject* doomed = holder_->GetChild(0);
    SceneObject* survivor = holder_->GetChild(1);
    doomed->Destroy();
    // Lets the destruction complete, so the pool has to pass over an entry whose object is gone.
    Frame();
    EXPECT_EQ(pool_->GetObject(gem_), survivor);
    EXPECT_EQ(RootsNamed("Gem"), 0u);  // no new copy was needed
}

// Returning the same copy twice must not let two callers get it.
TEST_F(ObjectPoolTest, DoubleRecycleIsRefused) {
    SceneObject* copy = pool_->GetObject(gem_);
    pool_->Recycle(copy);
    LogCapture log;
    pool_->Recycle(copy);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Object \"Gem\" is already in the pool"));
    EXPECT_EQ(pool_->IdleCount(gem_), 1u);
    EXPECT_EQ(CountingReusable::counts.recycles, 1);
    // One idle entry serves one call; the next has to create a copy. Had the second return been
    // stored, b would be the same object as a.
    SceneObject* a = pool_->GetObject(gem_);
    SceneObject* b = pool_->GetObject(gem_);
    EXPECT_EQ(a, copy);
    EXPECT_NE(b, copy);
}

TEST_F(ObjectPoolTest, RecyclingWhatCannotBePooledChangesNothing) {
    LogCapture log;
    SceneObject* copy = pool_->GetObject(gem_);
    copy->Destroy();
    // No frame has run since Destroy, so the pointer can still be passed and the pool has to
    // notice the destroyed mark itself.
    pool_->Recycle(copy);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "Cannot recycle an object that was destroyed"));
    auto* stranger = SceneObject::Create("Stranger");
    pool_->Recycle(stranger);
    EXPECT_TRUE(
        log.Contains(LogLevel::Error, "\"Stranger\" doesn't have a ReusableObject component"));
    EXPECT_EQ(stranger->GetParent(), nullptr);
    Frame();
    EXPECT_EQ(pool_->IdleCount(gem_), 0u);
}

// Copies of such a template can never be returned: none is left behind in the scene, and the
// pool goes on serving other templates.
TEST_F(ObjectPoolTest, TemplateWithoutReusableObject) {
    auto plain = MakeTemplate("Plain", nullptr);
    LogCapture log;
    EXPECT_EQ(pool_->GetObject(plain), nullptr);
    pool_->InitPoolForTemplate(plain, 5);
    // One error comes from GetObject and one from InitPoolForTemplate: the request for five copies
    // gives up at the first instead of logging five times.
    EXPECT_EQ(
        log.Count(LogLevel::Error, "Object \"Plain\" doesn't have a ReusableObject component."), 2);
    Frame();
    EXPECT_EQ(RootsNamed("Plain"), 0u);
    EXPECT_NE(pool_->GetObject(gem_), nullptr);
}

TEST_F(ObjectPoolTest, MissingTemplateFileIsLoggedAndSkipped) {
    // The first entry has only a path and must be loaded; the second brings its template. The
    // failed load must not end the loop, or the gem would get no copy.
    pool_->pooledTemplates = {{"Nowhere/Missing", nullptr, 2}, {"", gem_, 1}};
    LogCapture log;
    Prepare();
    EXPECT_TRUE(
        log.Contains(LogLevel::Error, "Could not load the pooled template \"Nowhere/Missing\""));
    EXPECT_EQ(pool_->IdleCount(gem_), 1u);
}

// The last argument of Recycle picks the clock: true counts real time, false counts game time,
// which the time scale can stop. Half a second is 30 frames, so 25 frames are too few and 35 are
// enough.
TEST_F(ObjectPoolTest, DelayedRecycleCountsTheChosenTime) {
    SceneObject* scaled = pool_->GetObject(gem_);
    SceneObject* real = pool_->GetObject(gem_);
    engine::Time::SetTimeScale(0);
    pool_->Recycle(scaled, 0.5f, false);
    pool_->Recycle(real, 0.5f, true);
    for (int i = 0; i < 25; ++i) Frame();  // under half a second at 60 frames per second
    EXPECT_TRUE(real->ActiveSelf());
    for (int i = 0; i < 10; ++i) Frame();
    EXPECT_FALSE(real->ActiveSelf());
    for (int i = 0; i < 120; ++i) Frame();
    EXPECT_TRUE(scaled->ActiveSelf());  // game time stands still
    EXPECT_EQ(pool_->PendingDelayedRecycles(), 1u);
    engine::Time::SetTimeScale(1);
    // Game time runs again from where it stood: 35 frames give about 0.58 s, past the 0.5 s the
    // first copy was waiting for.
    for (int i = 0; i < 35; ++i) Frame();
    EXPECT_FALSE(scaled->ActiveSelf());
    EXPECT_EQ(pool_->IdleCount(gem_), 2u);
}

TEST_F(ObjectPoolTest, DelayedRecycleOfADestroyedCopyIsDropped) {
    SceneObject* copy = pool_->GetObject(gem_);
    pool_->Recycle(copy, 0.1f, true);
    copy->Destroy();
    // The delay is about 6 frames, so 20 are well past it. The request must vanish without adding
    // the dead copy to the idle list.
    for (int i = 0; i < 20; ++i) Frame();
    EXPECT_EQ(pool_->PendingDelayedRecycles(), 0u);
    EXPECT_EQ(pool_->IdleCount(gem_), 0u);
}

// An index below zero or equal to the size gives null instead of reading outside the list; with
// one entry only index 0 is valid.
TEST_F(ObjectPoolTest, PooledTemplateByIndex) {
    pool_->pooledTemplates = {{"", gem_, 4}};
    EXPECT_EQ(pool_->GetPooledTemplate(-1), nullptr);
    EXPECT_EQ(pool_->GetPooledTemplate(1), nullptr);
    ASSERT_NE(pool_->GetPooledTemplate(0), nullptr);
    EXPECT_EQ(pool_->GetPooledTemplate(0)->poolSize, 4);
}

TEST_F(ObjectPoolTest, ReadsItsTemplatesFromContent) {
    // The second record leaves out poolSize, which then reads as 0, so its template is known but
    // nothing is prepared for it.
    engine::Json fields = {
        {"pooledTemplates",
         {{{"template", "Pickups/Gem"}, {"poolSize", 12}}, {{"template", "Pickups/Key"}}}}};
    engine::FieldReader reader(fields, "Scenes/Game.json", "LevelPool", nullptr, "TestPool");
    pool_->Read(reader);
    ASSERT_EQ(pool_->pooledTemplates.size(), 2u);
    EXPECT_EQ(pool_->pooledTemplates[0].path, "Pickups/Gem");
    EXPECT_EQ(pool_->pooledTemplates[0].poolSize, 12);
    EXPECT_EQ(pool_->pooledTemplates[1].poolSize, 0);

    // Unlike poolSize, "template" is required. The error has to name both the field and the
    // content file, so the faulty record can be found.
    engine::Json bad = {{"pooledTemplates", {{{"poolSize", 3}}}}};
    engine::FieldReader badReader(bad, "Scenes/Game.json", "LevelPool", nullptr, "TestPool");
    try {
        pool_->Read(badReader);
        FAIL() << "a record without template was accepted";
    } catch (const engine::ContentError& e) {
        EXPECT_NE(e.Line().find("pooledTemplates"), std::string::npos) << e.Line();
        EXPECT_NE(e.Line().find("Scenes/Game.json"), std::string::npos) << e.Line();
    }
}

}  // namespace PoolTests
