// Sharing where no share sheet opens says for two seconds what was shared, through the real
// game headless: the start menu's share button, then dump-ui every tenth of a second.
#include <gtest/gtest.h>

#include "cli/ui_support.h"

using namespace uicli;

TEST(ShareNotice, SaysWhatWasSharedForTwoSecondsAndTakesNoTaps) {
    TempDir data;
    std::string script = At(2.5, "click StartMenu/ShareButton");
    for (double t = 2.5; t < 5.5; t += 0.1) script += At(t, "dump-ui");
    auto run = Play(data, script, 5.6);
    ASSERT_EQ(run.r.exitCode, 0) << run.r.err;
    ASSERT_EQ(PlatformCalls(data, "shareImage").size(), 1u);
    double shownAt = -1;
    for (auto& l : run.trace)
        if (l.what.rfind("share notice ", 0) == 0) shownAt = l.t;
    ASSERT_GT(shownAt, 0) << "no notice";
    size_t shown = 0;
    for (const UiDump& d : run.dumps) {
        const bool expected = d.t >= shownAt && d.t < shownAt + 2.0 - 1e-6;
        EXPECT_EQ(d.Has("ShareNotice"), expected) << d.t;
        if (!d.Has("ShareNotice")) continue;
        ++shown;
        // Headless nothing reaches a clipboard: the first line of the text, cut to fit.
        EXPECT_EQ(d.Text("ShareNotice/Text"), "Shared: Have you ever played Getaway?...");
        EXPECT_FALSE(d.At("ShareNotice").input);
        EXPECT_FALSE(d.At("ShareNotice/Text").input);
    }
    EXPECT_GE(shown, 19u);
}
