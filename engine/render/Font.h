#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace engine {

// A TrueType font from the system's DejaVu package, with glyphs baked on demand into one
// signed-distance atlas, so text stays sharp at every size. Sizes are em sizes in pixels
// (or UI units: the same number).
class Font {
public:
    static constexpr int ATLAS_SIZE = 1024;
    static constexpr float BAKE_SIZE = 42;  // em size glyphs are baked at
    static constexpr int PADDING = 5;       // distance field reach around each glyph
    static constexpr const char* DEFAULT_FONT = "DejaVuSans";

    struct Glyph {
        bool inAtlas = false;
        int x = 0, y = 0, w = 0, h = 0;  // atlas pixels
        float xoff = 0, yoff = 0;  // of the bitmap's top-left from the pen, bake pixels, y down
        float advance = 0;         // bake pixels
    };

    // The font called `name` ("DejaVuSans-Bold"); null when it cannot be found or read, with
    // one error line naming where it was looked for.
    static Font* Get(const std::string& name);
    // Where fonts are looked for, in order; only $GETAWAY_FONT_DIR when it is set.
    static std::vector<std::string> SearchDirs();
    // Letters, digits, '-' and '_' only: a font name never becomes another path.
    static bool IsValidName(const std::string& name);

    float Measure(std::string_view utf8, float size) const;
    float Advance(uint32_t codepoint, float size) const;
    float Kerning(uint32_t a, uint32_t b, float size) const;
    float Ascent(float size) const;
    float Descent(float size) const;  // negative, below the baseline

    // Bakes the glyph into the atlas on first use.
    const Glyph& GetGlyph(uint32_t codepoint);
    // The atlas's rows from the top down to the lowest shelf begun (ATLAS_SIZE pixels each);
    // the rows below hold nothing yet and are not kept.
    const std::vector<uint8_t>& AtlasPixels() const { return atlas_; }
    int AtlasRows() const { return static_cast<int>(atlas_.size() / ATLAS_SIZE); }
    // Bumped whenever the atlas changed.
    int AtlasVersion() const { return atlasVersion_; }
    const std::string& Name() const { return name_; }
    ~Font();

private:
    Font() = default;
    bool Load(const std::string& name, const std::string& path, std::string& error);
    float EmScale(float size) const;

    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::string name_;
    std::vector<uint8_t> atlas_;
    int atlasVersion_ = 0;
    int shelfX_ = 0, shelfY_ = 0, shelfH_ = 0;
    std::unordered_map<uint32_t, Glyph> glyphs_;
};

// Next code point of UTF-8 text at `i` (advanced past it); U+FFFD for a broken sequence.
uint32_t NextCodepoint(std::string_view text, size_t& i);

// Lays labels out (and finds their touched glyphs) with the metrics they are drawn with;
// builds that draw install it at start.
void InstallFontTextMetrics();

}  // namespace engine
