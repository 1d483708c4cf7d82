/*
 * Checks the DSceneObject helpers that remove an object and set its layer, using real objects in
 * the shared World. The fixture destroys that World before and after each test, so no test starts
 * with objects left by another.
 */
#include <gtest/gtest.h>

#include "engine/core/Layers.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "framework/core/Utils/DSceneObject.h"

using engine::SceneObject;
using Utils::DSceneObject;

namespace {

class DSceneObjectTest : public ::testing::Test {
protected:
    void SetUp() override { engine::World::Destroy(); }
    void TearDown() override { engine::World::Destroy(); }
};

TEST_F(DSceneObjectTest, DestroySafeLeavesTheHierarchyAtOnce) {
    auto* level = SceneObject::Create("Level");
    auto* copy = SceneObject::Create("Copy", level);
    engine::Ref<SceneObject> ref(copy);
    DSceneObject::DestroySafe(copy);
    // These checks come before RunFrame on purpose: the parent and the Ref must let go without
    // waiting for a frame.
    EXPECT_EQ(level->ChildCount(), 0u);
    EXPECT_EQ(level->FindOrNull("Copy"), nullptr);
    EXPECT_FALSE(ref);
    engine::World::Get().RunFrame();
    // Leaving the parent must not turn the object into a root of the scene.
    EXPECT_EQ(engine::World::Get().ActiveScene()->FindRoot("Copy"), nullptr);
    DSceneObject::DestroySafe(nullptr);
    DSceneObject::DestroySafe(ref.Get());
}

TEST_F(DSceneObjectTest, SetLayerOnTheWholeTreeOrOnlyTheObject) {
    auto* root = SceneObject::Create("Menu");
    auto* child = SceneObject::Create("Panel", root);
    auto* grandchild = SceneObject::Create("Button", child);
    DSceneObject::SetLayer(root, "UI", true);
    EXPECT_EQ(root->GetLayer(), engine::Layers::UI);
    EXPECT_EQ(child->GetLayer(), engine::Layers::UI);
    EXPECT_EQ(grandchild->GetLayer(), engine::Layers::UI);
    DSceneObject::SetLayer(root, "Default", false);
    EXPECT_EQ(root->GetLayer(), engine::Layers::DEFAULT);
    // Still UI from the first call, which shows that false stops at the object itself.
    EXPECT_EQ(grandchild->GetLayer(), engine::Layers::UI);
}

TEST_F(DSceneObjectTest, UnknownLayerChangesNothing) {
    auto* root = SceneObject::Create("Menu");
    // A layer other than Default is set first, so that falling back to Default for an unknown name
    // would be noticed.
    root->SetLayer(engine::Layers::UI);
    engine::LogCapture log;
    DSceneObject::SetLayer(root, "NoSuchLayer", true);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Unknown layer \"NoSuchLayer\""));
    EXPECT_EQ(root->GetLayer(), engine::Layers::UI);
}

}  // namespace
