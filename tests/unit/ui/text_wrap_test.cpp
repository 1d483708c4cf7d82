/*
 * Wraps sample texts at spaces and compares the resulting lines; existing breaks and overlong
 * words stay whole.
 */
#include <gtest/gtest.h>

#include "engine/ui/UiText.h"

TEST(TextWrap, BreaksAtSpacesToFitTheWidth) {
    engine::Text t;
    t.fontSize = 10;  // the fallback metrics: 5.5 units a glyph
    struct Case {
        const char* text;
        float width;
        const char* expected;
    };
    // 60 units hold ten glyphs: "Myket is" has eight, and adding " not" would make twelve.
    const Case cases[] = {
        {"Myket is not installed on your device", 60, "Myket is\nnot\ninstalled\non your\ndevice"},
        {"short", 60, "short"},
        {"averyveryverylongword fits", 30, "averyveryverylongword\nfits"},
        {"kept\nbreaks stay", 200, "kept\nbreaks stay"},
        {"", 50, ""},
    };
    for (auto& c : cases) EXPECT_EQ(t.WrapToWidth(c.text, c.width), c.expected) << c.text;
}
