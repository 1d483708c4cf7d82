#include <gtest/gtest.h>

#include "engine/core/World.h"
#include "framework/core/App.h"

TEST(GameTime, ClocksAdvanceByTheCappedDelta) {
    engine::World::Destroy();
    // A hitch of 0.5 s counts as a fifteenth of a second.
    float capped = std::min(0.5f, GameTime::MAX_DELTA_TIME);
    GameTime::Advance(capped, capped);
    EXPECT_FLOAT_EQ(GameTime::TimeSinceStart(), 0.06666667f);
    EXPECT_FLOAT_EQ(GameTime::RealTimeSinceStart(), 0.06666667f);
    // At time scale 0 the game clock stands still while the real one runs.
    GameTime::Advance(0.0f, 0.02f);
    EXPECT_FLOAT_EQ(GameTime::TimeSinceStart(), 0.06666667f);
    EXPECT_FLOAT_EQ(GameTime::RealTimeSinceStart(), 0.08666667f);
    EXPECT_FLOAT_EQ(GameTime::UnscaledTimeSinceStart(), 0.08666667f);
}

TEST(GameTime, FrameEquivalenceKeepsTheRemainderAndNeverGoesNegative) {
    struct Step {
        float delta;
        int expected;
        float remainder;
    };
    const Step steps[] = {
        {0.04f, 2, 0.04f - 2.0f / 60.0f},
        {0.004f, 1, 0.0f},  // would become negative
        {1.0f / 60.0f, 1, 0.0f},
        {0.1f, 6, 0.0f},
    };
    engine::World::Destroy();
    int64_t frame = 0;
    for (auto& s : steps) {
        GameTime::EvaluateFrameEquivalence(++frame, s.delta, s.delta, 60);
        EXPECT_EQ(GameTime::S().frameEquivalence, s.expected) << s.delta;
        EXPECT_NEAR(GameTime::S().equivalenceTimer, s.remainder, 1e-6) << s.delta;
        EXPECT_EQ(GameTime::S().unscaledFrameEquivalence, s.expected);
    }
    // Evaluated once per engine frame: a second request in the same frame keeps the values.
    GameTime::EvaluateFrameEquivalence(frame, 1.0f, 1.0f, 60);
    EXPECT_EQ(GameTime::S().frameEquivalence, 6);
}

TEST(AppConfig, BannerAdsNeedAdsAndStoresReadByName) {
    struct Case {
        bool ads, banner, expected;
    };
    for (Case c : {Case{true, true, true}, Case{true, false, false}, Case{false, true, false},
                   Case{false, false, false}}) {
        App::currentConfig->ads = c.ads;
        App::currentConfig->bannerAds = c.banner;
        EXPECT_EQ(App::AreBannerAdsEnabled(), c.expected) << c.ads << c.banner;
        EXPECT_EQ(App::AreAdsEnabled(), c.ads);
    }
    App::currentConfig = AppConfig{};
    EXPECT_EQ(App::GetDefaultLanguage(), "English");
}
