// The DejaVu font the UI is drawn with: metrics that layout and drawing share, glyphs baked
// on demand, and names that never become paths.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/log/Log.h"
#include "engine/render/Font.h"

using engine::Font;

// Measure has to agree with the per-glyph calls, since text laid out with one and drawn with the
// other would drift apart.
TEST(Font, MeasuresAsTheSumOfItsAdvancesAndKerning) {
    Font* f = Font::Get("DejaVuSans-Bold");
    ASSERT_NE(f, nullptr) << "the fonts-dejavu-core package is needed";
    const float size = 36;
    // Kerning belongs to the ordered pair, so two glyphs have two advances and one kerning term
    // between them.
    float sum = f->Advance('A', size) + f->Kerning('A', 'V', size) + f->Advance('V', size);
    EXPECT_FLOAT_EQ(f->Measure("AV", size), sum);
    EXPECT_FLOAT_EQ(f->Measure("TAP", 72), 2 * f->Measure("TAP", 36)) << "linear in the size";
    EXPECT_GT(f->Measure("WWW", size), f->Measure("iii", size));
    EXPECT_FLOAT_EQ(f->Measure("", size), 0);
    EXPECT_GT(f->Ascent(size), 0);
    // Descent is signed, below the baseline being negative, so a line's height is Ascent minus
    // Descent, not their sum.
    EXPECT_LT(f->Descent(size), 0);
    // Text in other scripts and broken UTF-8 measure without trouble.
    EXPECT_GT(f->Measure("\xC3\xA9t\xC3\xA9", size), 0);
    // The explicit length stops after two bytes of a three-byte sequence, so the decoder meets the
    // end of the string in the middle of a character and must still give a width.
    EXPECT_GT(f->Measure(std::string("\xE2\x82", 2), size), 0);
}

TEST(Font, GlyphsAreBakedOnceIntoTheAtlas) {
    Font* f = Font::Get("DejaVuSans");
    ASSERT_NE(f, nullptr);
    // The version is compared with its earlier value, not with a fixed number. This needs 'Q' to
    // be unbaked here, as a glyph already in the atlas would leave the version as it is.
    int before = f->AtlasVersion();
    const Font::Glyph& g = f->GetGlyph('Q');
    ASSERT_TRUE(g.inAtlas);
    // The box includes the padding on both sides, so only a width above twice PADDING leaves
    // columns for the outline itself.
    EXPECT_GT(g.w, Font::PADDING * 2);
    int after = f->AtlasVersion();
    EXPECT_GT(after, before);
    f->GetGlyph('Q');
    EXPECT_EQ(f->AtlasVersion(), after) << "a second use bakes nothing";
    // The glyph's middle is inside the outline: above the distance field's edge value.
    const auto& px = f->AtlasPixels();
    int inside = 0;
    // Pixels are stored row by row, ATLAS_SIZE to a row: x = 5, y = 2 is at index 2 * ATLAS_SIZE +
    // 5.
    for (int y = g.y; y < g.y + g.h; ++y)
        for (int x = g.x; x < g.x + g.w; ++x)
            inside += px[static_cast<size_t>(y) * Font::ATLAS_SIZE + x] > 128;
    EXPECT_GT(inside, 20);
    EXPECT_FALSE(f->GetGlyph(' ').inAtlas) << "nothing to draw for a space";
}

TEST(Font, TheAtlasKeepsOnlyTheRowsItsShelvesReach) {
    Font* f = Font::Get("DejaVuSans-Bold");
    ASSERT_NE(f, nullptr);
    int lowest = 0;
    for (uint32_t cp = 32; cp < 127; ++cp) {
        const Font::Glyph& g = f->GetGlyph(cp);
        if (g.inAtlas) lowest = std::max(lowest, g.y + g.h);
    }
    // With nothing baked, lowest would stay 0 and the row check below would prove little.
    ASSERT_GT(lowest, 0);
    EXPECT_GT(f->AtlasRows(), lowest) << "every baked row and the gap below it are kept";
    EXPECT_LE(f->AtlasRows(), Font::ATLAS_SIZE / 2) << "the empty rows below are not";
    EXPECT_EQ(f->AtlasPixels().size(), static_cast<size_t>(f->AtlasRows()) * Font::ATLAS_SIZE);
}

TEST(Font, NamesThatAreNotFontNamesAreRefused) {
    engine::LogCapture log;
    for (const char* bad : {"../../../../etc/passwd", "/usr/share/fonts/x", "a b", ""}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(Font::Get(bad), nullptr);
    }
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "is not a font name"));
    EXPECT_EQ(Font::Get("NoSuchFontAnywhere"), nullptr);
    EXPECT_TRUE(
        log.Contains(engine::LogLevel::Error,
                     "\"NoSuchFontAnywhere\" was not found in /usr/share/fonts/truetype/dejavu"));
    // The first report is dropped here, so any line found afterwards comes from the second lookup.
    log.Clear();
    Font::Get("NoSuchFontAnywhere");
    EXPECT_TRUE(log.Lines().empty()) << "said once";
}
