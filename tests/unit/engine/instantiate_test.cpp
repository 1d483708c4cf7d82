/*
 * Feeds Instantiate templates that go wrong at different depths, once at the scene's top and once
 * under a parent, and checks that the error leaves no new root and no new child behind.
 */
#include <gtest/gtest.h>

#include "engine/content/Content.h"
#include "engine/core/World.h"
#include "engine/ui/UiBasics.h"

// A template that fails part-way through leaves nothing behind, wherever it fails.
TEST(Instantiate, AFailedCopyLeavesNoHalfBuiltObjects) {
    engine::World::Destroy();
    engine::RegisterUiBasics();
    auto* parent = engine::SceneObject::Create("Parent");
    const char* bad[] = {
        R"({"name":"A","components":[{"type":"Camera","farClip":"far"}]})",
        R"({"name":"A","children":[{"name":"B","components":[{"type":"Nope"}]}]})",
        R"({"name":"A","components":[{"type":"Image","color":"#zz"}]})",
    };
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        engine::Template t{"Test", "test.json", engine::Json::parse(text)};
        size_t roots = engine::World::Get().ActiveScene()->RootCount();
        EXPECT_THROW(engine::Instantiate(t), engine::ContentError);
        EXPECT_THROW(engine::Instantiate(t, parent), engine::ContentError);
        // The counts are read after a frame has run, so objects whose removal waits for the next
        // frame are not mistaken for leftovers.
        engine::World::Get().RunFrame();
        EXPECT_EQ(engine::World::Get().ActiveScene()->RootCount(), roots);
        EXPECT_EQ(parent->ChildCount(), 0u);
    }
    engine::World::Destroy();
}
