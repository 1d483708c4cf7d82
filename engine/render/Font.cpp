/*
 * Turns font names into mapped TrueType files and answers text widths and glyph pictures from
 * them. Get finds or loads a font once and keeps it in a process-wide cache, and Load fills in the
 * mapping that the metric methods read through. GetGlyph bakes glyphs as they are asked for into a
 * shared atlas, and the shelf position, pixels and version move together there. The hook at the
 * end routes label measuring through the same metrics, with a rough estimate when no font loads.
 */
#include "engine/render/Font.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/log/Log.h"
#include "engine/storage/DataPaths.h"
#include "engine/ui/UiText.h"

#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#include <stb/stb_truetype.h>
#pragma GCC diagnostic pop

namespace engine {

// Owns the mapping. Since info holds pointers into data, both must live and die together.
struct Font::Impl {
    stbtt_fontinfo info;  // points into the mapped file
    const unsigned char* data = nullptr;
    size_t size = 0;
    ~Impl() {
        if (data) ::munmap(const_cast<unsigned char*>(data), size);
    }
};

namespace {
// Built on first use, so it is ready however early a caller asks for a font.
std::map<std::string, std::unique_ptr<Font>>& Cache() {
    static std::map<std::string, std::unique_ptr<Font>> c;
    return c;
}
}  // namespace

// Needs i < s.size(). The lead byte gives the number of continuation bytes, each adding six bits:
// E2 82 AC keeps 2 from the lead, then becomes 0x82, then 0x20AC.
uint32_t NextCodepoint(std::string_view s, size_t& i) {
    auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = byte(i++);
    if (c < 0x80) return c;
    int extra = (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
    // The bad lead byte is already consumed, so a caller's loop still moves forward.
    if (extra < 0) return 0xFFFD;
    uint32_t cp = c & (0x3F >> extra);
    for (int k = 0; k < extra; ++k) {
        // The byte that broke the sequence is not consumed; the next call starts on it and no
        // valid character is lost.
        if (i >= s.size() || (byte(i) & 0xC0) != 0x80) return 0xFFFD;
        cp = (cp << 6) | (byte(i++) & 0x3F);
    }
    return cp > 0x10FFFF ? 0xFFFD : cp;
}

bool Font::IsValidName(const std::string& name) {
    if (name.empty() || name.size() > 64) return false;
    for (char c : name)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_')) return false;
    return true;
}

std::vector<std::string> Font::SearchDirs() {
    // An explicit folder replaces the system ones.
    if (const char* env = std::getenv("GETAWAY_FONT_DIR"); env && *env) return {env};
    std::vector<std::string> dirs;
    dirs.push_back("/usr/share/fonts/truetype/dejavu");
    dirs.push_back("/usr/share/fonts/dejavu");
    dirs.push_back("/usr/local/share/fonts");
    return dirs;
}

// The cache owns the font and callers get a plain pointer. Failures are cached as null too, so a
// missing font costs one search and one error line, not one per call.
Font* Font::Get(const std::string& name) {
    auto& cache = Cache();
    if (auto it = cache.find(name); it != cache.end()) return it->second.get();
    std::unique_ptr<Font> font(new Font());
    std::string error;
    if (!IsValidName(name)) {
        error = "is not a font name (letters, digits, '-' and '_' only)";
    } else {
        for (auto& dir : SearchDirs()) {
            std::string path = dir + "/" + name + ".ttf";
            // A missing file leaves error untouched, so a message about an unreadable file in an
            // earlier folder survives the later misses.
            if (font->Load(name, path, error)) break;
        }
    }
    if (!font->impl_) {
        std::string where;
        for (auto& d : SearchDirs()) where += (where.empty() ? "" : ", ") + d;
        Log::Error("Font \"" + name + "\" " +
                   (error.empty() ? "was not found in " + where +
                                        " (the fonts-dejavu-core package provides it)"
                                  : error));
        cache[name] = nullptr;
        return nullptr;
    }
    Font* raw = font.get();
    cache[name] = std::move(font);
    return raw;
}

// Defined here because destroying impl_ needs the full Impl type, which the header only declares.
Font::~Font() = default;

bool Font::Load(const std::string& name, const std::string& path, std::string& error) {
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return false;
    // Mapped rather than read: only the tables and glyphs in use become resident.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        error = "in " + path + " cannot be read: " + std::strerror(errno);
        if (fd >= 0) ::close(fd);
        return false;
    }
    auto impl = std::make_unique<Impl>();
    // A zero-length mapping is an error, so an empty file leaves data null and is reported below
    // as not being a font.
    if (st.st_size > 0) {
        void* map = ::mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
        if (map != MAP_FAILED) {
            impl->data = static_cast<const unsigned char*>(map);
            impl->size = static_cast<size_t>(st.st_size);
        }
    }
    ::close(fd);
    int offset = impl->data ? stbtt_GetFontOffsetForIndex(impl->data, 0) : -1;
    if (offset < 0 || !stbtt_InitFont(&impl->info, impl->data, offset)) {
        error = "in " + path + " is not a TrueType font";
        return false;
    }
    // Set only after everything succeeded: Get takes a non-null impl_ as the sign of a loaded
    // font.
    impl_ = std::move(impl);
    name_ = name;
    return true;
}

// Pixels per font unit. With 2048 units to the em and size 42, an advance of 1024 units becomes 21
// pixels.
float Font::EmScale(float size) const {
    return stbtt_ScaleForMappingEmToPixels(&impl_->info, size);
}

float Font::Advance(uint32_t cp, float size) const {
    int adv = 0, lsb = 0;
    stbtt_GetCodepointHMetrics(&impl_->info, static_cast<int>(cp), &adv, &lsb);
    return static_cast<float>(adv) * EmScale(size);
}

float Font::Kerning(uint32_t a, uint32_t b, float size) const {
    return static_cast<float>(stbtt_GetCodepointKernAdvance(&impl_->info, static_cast<int>(a),
                                                            static_cast<int>(b))) *
           EmScale(size);
}

float Font::Measure(std::string_view text, float size) const {
    float w = 0;
    // Zero means no previous glyph, so the first one gets no kerning.
    uint32_t prev = 0;
    for (size_t i = 0; i < text.size();) {
        uint32_t cp = NextCodepoint(text, i);
        if (prev) w += Kerning(prev, cp, size);
        w += Advance(cp, size);
        prev = cp;
    }
    return w;
}

float Font::Ascent(float size) const {
    int a = 0, d = 0, g = 0;
    stbtt_GetFontVMetrics(&impl_->info, &a, &d, &g);
    return static_cast<float>(a) * EmScale(size);
}

float Font::Descent(float size) const {
    int a = 0, d = 0, g = 0;
    stbtt_GetFontVMetrics(&impl_->info, &a, &d, &g);
    return static_cast<float>(d) * EmScale(size);
}

const Font::Glyph& Font::GetGlyph(uint32_t cp) {
    if (auto it = glyphs_.find(cp); it != glyphs_.end()) return it->second;
    Glyph g;
    g.advance = Advance(cp, BAKE_SIZE);
    int w = 0, h = 0, xoff = 0, yoff = 0;
    // The outline sits at 128 and the value drops 25.6 per pixel, reaching 0 at PADDING (5) pixels
    // outside. Blank glyphs such as the space give no bitmap and keep just their advance.
    unsigned char* sdf =
        stbtt_GetCodepointSDF(&impl_->info, EmScale(BAKE_SIZE), static_cast<int>(cp), PADDING, 128,
                              128.0f / PADDING, &w, &h, &xoff, &yoff);
    if (sdf && w > 0 && h > 0) {
        // Shelves fill left to right with one empty pixel between glyphs. At shelfX_ 1000 a glyph
        // 30 wide would need 1031, so a new shelf starts below the tallest glyph of this one.
        if (shelfX_ + w + 1 > ATLAS_SIZE) {
            shelfX_ = 0;
            shelfY_ += shelfH_ + 1;
            shelfH_ = 0;
        }
        // A glyph that does not fit is still remembered, with inAtlas false, and is not tried
        // again.
        if (shelfY_ + h + 1 <= ATLAS_SIZE) {
            // Most text needs a few shelves of the atlas: rows are added as shelves reach them.
            constexpr int ROWS_STEP = 64;
            // Rounds up to a step of 64 rows: a bottom edge at 40 gives 64 rows, one at 100 gives
            // 128, capped at ATLAS_SIZE.
            const size_t rows = std::min<size_t>(
                ATLAS_SIZE, (static_cast<size_t>(shelfY_ + h) + ROWS_STEP) / ROWS_STEP * ROWS_STEP);
            if (rows * ATLAS_SIZE > atlas_.size()) {
                atlas_.reserve(rows * ATLAS_SIZE);
                // The row width is fixed, so adding rows at the end leaves baked glyphs where they
                // were.
                atlas_.resize(rows * ATLAS_SIZE, 0);
            }
            for (int row = 0; row < h; ++row)
                std::memcpy(&atlas_[static_cast<size_t>(shelfY_ + row) * ATLAS_SIZE + shelfX_],
                            sdf + static_cast<size_t>(row) * w, static_cast<size_t>(w));
            g.inAtlas = true;
            g.x = shelfX_;
            g.y = shelfY_;
            g.w = w;
            g.h = h;
            g.xoff = static_cast<float>(xoff);
            g.yoff = static_cast<float>(yoff);
            shelfX_ += w + 1;
            shelfH_ = std::max(shelfH_, h);
            ++atlasVersion_;
        }
    }
    if (sdf) stbtt_FreeSDF(sdf, nullptr);
    // References into an unordered_map survive later insertions, so the returned glyph stays valid
    // as more are baked.
    return glyphs_[cp] = g;
}

void InstallFontTextMetrics() {
    Text::measureHook = [](const Text& t, std::string_view run) -> float {
        Font* f = Font::Get(Font::IsValidName(t.font) ? t.font : Font::DEFAULT_FONT);
        if (!f) f = Font::Get(Font::DEFAULT_FONT);
        if (f) return f->Measure(run, t.fontSize);
        // Without a font, each code point counts as 0.55 em; continuation bytes are skipped. Four
        // characters at size 20 measure 44.
        size_t glyphs = 0;
        for (unsigned char c : run) glyphs += (c & 0xC0) != 0x80;
        return static_cast<float>(glyphs) * t.fontSize * 0.55f;
    };
}

}  // namespace engine
