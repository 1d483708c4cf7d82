// The video ad plays in the real window: its pixels change from one moment to the next.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>

#include "cli/WindowRun.h"
#include "engine/render/ImageCodec.h"

using namespace testsupport;

TEST(CrossPromoWindow, TheVideoPlaysInsideTheAd) {
    if (!HaveXvfb()) GTEST_SKIP() << "xvfb-run is not installed";
    TempDir data;
    auto r = RunGetawayInWindow(data, "2.5 dump-ui\n2.5 screenshot\n3.0 screenshot\n3.1 quit\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err.find("running headless"), std::string::npos) << "a real window was opened";
    // The video's line of dump-ui: "ui HelvixAd/VideoParent/Video input=0 rect=X,Y,W,H".
    auto at = r.out.find("ui HelvixAd/VideoParent/Video ");
    ASSERT_NE(at, std::string::npos) << r.out;
    at = r.out.find("rect=", at);
    int x = 0, y = 0, w = 0, h = 0;
    ASSERT_EQ(std::sscanf(r.out.c_str() + at, "rect=%d,%d,%d,%d", &x, &y, &w, &h), 4) << r.out;
    ASSERT_GT(w, 20);
    ASSERT_GT(h, 10);
    engine::RgbaImage shots[2];
    for (int i = 0; i < 2; ++i) {
        auto p = data / "Screenshots" / ("Screenshot-" + std::to_string(i + 1) + ".png");
        std::string error;
        ASSERT_TRUE(engine::DecodeImage(ReadText(p), shots[i], &error)) << p << ": " << error;
        ASSERT_EQ(shots[i].width, 540);
    }
    // Inside the ad (rows top first in the picture, bottom first in the UI), a little in
    // from its edges.
    int changed = 0, inside = 0;
    std::set<uint32_t> colours;
    for (int row = shots[0].height - (y + h) + 2; row < shots[0].height - y - 2; ++row)
        for (int col = x + 2; col < x + w - 2; ++col) {
            size_t i = (static_cast<size_t>(row) * shots[0].width + col) * 4;
            const uint8_t* a = &shots[0].pixels[i];
            const uint8_t* b = &shots[1].pixels[i];
            ++inside;
            if (std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) > 24)
                ++changed;
            colours.insert(a[0] << 16 | a[1] << 8 | a[2]);
        }
    // Either sample moves something: the runner square, or the waves and the boat.
    EXPECT_GT(changed, inside / 200) << changed << " of " << inside << " pixels changed";
    EXPECT_GT(colours.size(), 20u) << "a flat colour, not a video frame";
}
