// What the camera lets the player see: a building between the camera and the villain fades
// out while it is in the way and comes back after, so he is never hidden for long; the
// segment-and-box test the fading and the level checker share.
#include <gtest/gtest.h>

#include "game/CameraSight.h"
#include "support/GameRun.h"
#include "unit/gameplay/FixtureContent.h"
#include "unit/gameplay/GameplayWorld.h"

using namespace gameplaytest;
using engine::Vec3;

TEST(CameraSight, ASegmentHitsABoxOnlyWhereItPassesThroughIt) {
    const CameraSight::Box box{{-1, 0, -1}, {1, 2, 1}};
    struct Case {
        const char* name;
        Vec3 a, b;
        bool hits;
    } cases[] = {
        {"straight through", {0, 1, -5}, {0, 1, 5}, true},
        {"ends inside", {0, 1, -5}, {0, 1, 0}, true},
        {"stops short", {0, 1, -5}, {0, 1, -1.5f}, false},
        {"passes above", {0, 3, -5}, {0, 3, 5}, false},
        {"diagonal over a corner", {-3, 1, 0}, {0, 1, 3}, false},
        {"diagonal through a corner", {-2, 1, 0}, {0, 1, 2}, true},
        {"from high down behind it", {0, 15, -12}, {0, 1, 2}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CameraSight::SegmentHitsBox(c.a, c.b, box), c.hits);
        EXPECT_EQ(CameraSight::SegmentHitsBox(c.b, c.a, box), c.hits) << "either way round";
    }
}

TEST(CameraSight, AWallInTheWayFadesSoTheVillainIsNeverHiddenLongAndComesBack) {
    testsupport::TempDir dir, data;
    const auto content = MakeFixtureContent(dir.Path(), {"wall"});
    GameplayWorld world(data.Path(), content);
    ASSERT_TRUE(world.booted);
    GameplayWorld::Tap();
    ASSERT_TRUE(GameplayWorld::RunUntil(
        [] { return VillainController::Current() && VillainController::Current()->started; },
        900));
    const CameraSight* sight = CameraSight::Main();
    ASSERT_NE(sight, nullptr);
    ASSERT_EQ(sight->Buildings().size(), 1u);
    int hiddenFrames = 0, longest = 0;
    float faintest = 1;
    std::vector<Vec3> watched;
    for (int frame = 0; frame < 900 && !VillainController::Current()->HasWon(); ++frame) {
        GameplayWorld::Frames(1);
        CameraSight::Watched(watched);
        bool hidden = watched.size() >= 2;
        for (const Vec3& p : watched) hidden = hidden && sight->Hidden(p);
        hiddenFrames = hidden ? hiddenFrames + 1 : 0;
        longest = std::max(longest, hiddenFrames);
        faintest = std::min(faintest, sight->Buildings()[0].opacity);
    }
    ASSERT_TRUE(VillainController::Current()->HasWon());
    EXPECT_EQ(faintest, CameraSight::FADED_OPACITY) << "the wall stood in the way";
    // 60 frames a second: at most a fifth of a second behind the wall.
    EXPECT_LE(longest, 12);
    GameplayWorld::Frames(30);
    EXPECT_EQ(sight->Buildings()[0].opacity, 1.0f) << "whole again once nothing is behind it";
}
