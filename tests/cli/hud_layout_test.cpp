// What the heads-up display and the start menu show, read from `dump-ui` on a small phone, the
// desktop window and a tall notched phone: labels fit their boxes, the cross-promotion tile
// leaves the progress bar's level circles free, the key slots say what they are for, the
// in-game SKIP shows the video mark, and no score is shown before there is one.
#include <gtest/gtest.h>

#include "cli/ui_support.h"

using namespace uicli;

namespace {

constexpr double INIT = 1.183;

bool Overlap(const UiLine& a, const UiLine& b) {
    return a.x < b.x + b.w - 1 && b.x < a.x + a.w - 1 && a.y < b.y + b.h - 1 && b.y < a.y + a.h - 1;
}

}  // namespace

TEST(HudLayout, LabelsFitTheTileClearsTheLevelCirclesAndNoScoreShowsBeforePoints) {
    struct Case {
        int w, h;
        float top, bottom;  // safe-area insets in pixels
    };
    const Case cases[] = {{540, 960, 0, 0}, {1080, 1920, 0, 0}, {1440, 3120, 130, 70}};
    // The start menu of level 3 (bottom buttons and the cross-promotion tile), then the level
    // being played before any points.
    for (const Case& c : cases) {
        const std::string script =
            At(INIT + 0.2, "console level 3") + At(INIT + 1.6, "dump-ui") +
            At(INIT + 2.4, "tap " + std::to_string(c.w / 2) + " " + std::to_string(c.h / 2)) +
            At(INIT + 3.4, "dump-ui");
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        TempDir data;
        const std::string insets = "UiScreen.safeAreaInsets=[0," + std::to_string(c.bottom) +
                                   ",0," + std::to_string(c.top) + "]";
        auto r = RunGetaway(data,
                            {"--run-for", std::to_string(INIT + 3.5), "--screen",
                             std::to_string(c.w) + "x" + std::to_string(c.h), "--config", insets},
                            script);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        auto dumps = Dumps(r.out);
        ASSERT_EQ(dumps.size(), 2u) << r.out;
        const UiDump& menu = dumps[0];
        const UiDump& play = dumps[1];

        ASSERT_TRUE(menu.Has("StartMenu/ButtonsBar/ChallengesButton/Text")) << r.out;
        ASSERT_TRUE(menu.Has("HelvixAd")) << r.out;
        for (const UiDump* d : {&menu, &play})
            for (auto& [path, l] : d->objects)
                if (l.text && !l.text->empty()) {
                    EXPECT_LE(l.ink, l.w + 1) << path << " \"" << *l.text << "\"";
                }
        for (const char* circle : {"ProgressBar/CurrentLevel", "ProgressBar/NextLevel"}) {
            ASSERT_TRUE(menu.Has(circle));
            EXPECT_FALSE(Overlap(menu.At("HelvixAd"), menu.At(circle))) << circle;
        }

        // Key slots say what three of them open; the SKIP of a level carries the video mark.
        EXPECT_EQ(play.Text("Inventory/Keys/Caption"), "3 KEYS: +50 GEMS");
        ASSERT_TRUE(play.Has("InGameMenu/SkipButton")) << r.out;
        ASSERT_TRUE(play.Has("InGameMenu/SkipButton/AdIcon"));
        EXPECT_TRUE(play.At("InGameMenu/SkipButton/AdIcon").color.has_value());
        // A run without points shows no "0" over the street.
        EXPECT_FALSE(play.Has("ScoreGroup/Text")) << play.Text("ScoreGroup/Text");
    }
}
