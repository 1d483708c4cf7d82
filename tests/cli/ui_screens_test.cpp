// Every screen laid out on the desktop window, phone screens and a notched phone: buttons stay
// on the screen, clear of the notch, and never cover one another.
#include <gtest/gtest.h>

#include "cli/ui_support.h"

using namespace uicli;

namespace {

// Script times below are offsets from this, so a change here shifts every step together and keeps
// the gaps between a click and its dump.
constexpr double INIT = 1.183;

// The y axis runs upward from the bottom edge, so `bottom` bounds l.y and `top` bounds the upper
// edge. On 1440x3120 with insets 130 and 70, a button may span y 69 to 2991, counting one pixel of
// slack for the whole-pixel rects that dump-ui prints.
bool Inside(const UiLine& l, float w, float h, float top, float bottom) {
    return l.x >= -1 && l.y >= bottom - 1 && l.x + l.w <= w + 1 && l.y + l.h <= h - top + 1;
}

// Touching edges, or a one-pixel overlap from rounding, do not count: a button at x 0, 100 wide,
// is clear of one at x 99 but not of one at x 98.
bool Overlap(const UiLine& a, const UiLine& b) {
    return a.x < b.x + b.w - 1 && b.x < a.x + a.w - 1 && a.y < b.y + b.h - 1 && b.y < a.y + a.h - 1;
}

// The added slash makes this match whole path parts: "Panel" is a parent of "Panel/Close", but
// "Panel/Close" is not a parent of "Panel/CloseButton".
bool Nested(const std::string& a, const std::string& b) {
    return a.rfind(b + "/", 0) == 0 || b.rfind(a + "/", 0) == 0;
}

}  // namespace

TEST(Screens, ButtonsStayOnScreenClearOfTheNotchAndApart) {
    struct Case {
        int w, h;
        float top, bottom;  // safe-area insets in pixels
    };
    const Case cases[] = {
        {540, 960, 0, 0}, {576, 1280, 0, 0}, {1080, 1920, 0, 0}, {1440, 3120, 130, 70}};
    // Start menu, settings, the in-game menu, the fail menu and the rate offer.
    std::string s = At(INIT + 0.8, "dump-ui") + At(INIT + 0.9, "click StartMenu/SettingsButton") +
                    At(INIT + 1.7, "dump-ui") +
                    At(INIT + 1.8, "click SettingsMenu/Panel/CloseButton") +
                    At(INIT + 2.6, "tap 270 450") + At(INIT + 3.3, "dump-ui") +
                    At(INIT + 3.4, "console fail") + At(INIT + 4.3, "dump-ui") +
                    At(INIT + 4.4, "console level 4") + At(INIT + 4.4 + 0.28 + 4.0, "dump-ui");
    for (auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        TempDir data;
        // The array takes the bottom inset second and the top inset fourth, the reverse of their
        // order in Case.
        std::string insets = "UiScreen.safeAreaInsets=[0," + std::to_string(c.bottom) + ",0," +
                             std::to_string(c.top) + "]";
        // The run ends 0.12 s after the last dump, at INIT + 8.68; a shorter one would lose the
        // RateOffer block.
        auto r = RunGetaway(data,
                            {"--run-for", std::to_string(INIT + 8.8), "--screen",
                             std::to_string(c.w) + "x" + std::to_string(c.h), "--config", insets,
                             "--config", "AppConfig.ads=false"},
                            s);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        auto dumps = Dumps(r.out);
        // Dumps pair with `screens` by position, so the count must match before indexing, and both
        // must follow the script's order.
        ASSERT_EQ(dumps.size(), 5u) << r.out;
        const char* screens[] = {"StartMenu", "SettingsMenu", "InGameMenu", "FailMenu",
                                 "RateOffer"};
        for (size_t d = 0; d < dumps.size(); ++d) {
            SCOPED_TRACE(screens[d]);
            std::vector<std::pair<std::string, UiLine>> buttons;
            for (auto& [path, l] : dumps[d].objects) {
                if (path.rfind(screens[d], 0) == 0 && l.input) buttons.push_back({path, l});
                // Text is checked on every shown object, whichever screen it belongs to, and for
                // width only.
                if (l.text && !l.text->empty()) {
                    EXPECT_LE(l.w, c.w + 1.0f) << path;
                }
            }
            // Without this, a screen that never opened would pass, as the loops below would have
            // nothing to check.
            EXPECT_FALSE(buttons.empty());
            // Full-screen targets are skipped here only; the pair check below still sees them
            // unless they are nested or named Background.
            for (auto& [path, l] : buttons) {
                // Full-screen tap targets cover the unsafe areas on purpose.
                if (l.w >= c.w - 1 && l.h >= c.h - 1) continue;
                EXPECT_TRUE(Inside(l, c.w, c.h, c.top, c.bottom))
                    << path << " at " << l.x << "," << l.y << " " << l.w << "x" << l.h;
            }
            for (size_t a = 0; a < buttons.size(); ++a)
                for (size_t b = a + 1; b < buttons.size(); ++b) {
                    auto& [pa, la] = buttons[a];
                    auto& [pb, lb] = buttons[b];
                    // Backgrounds that close a menu sit behind everything by design.
                    if (Nested(pa, pb) || pa.find("Background") != std::string::npos ||
                        pb.find("Background") != std::string::npos)
                        continue;
                    EXPECT_FALSE(Overlap(la, lb)) << pa << " and " << pb;
                }
        }
    }
}
