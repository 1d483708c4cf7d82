/*
 * Turns the frame's UI items into quads in one vertex buffer and paints them in the frame's order.
 * DrawUi sets blending and a pixel projection, then passes each item to a shape, picture, icon or
 * text method. These call StartUiRun first and append to uiVertices_ second, because a run records
 * the index where its vertices begin. DrawUiRuns then uploads everything once and makes one draw
 * call per run that holds vertices. Rectangles are in pixels with y growing upwards.
 */
#include <algorithm>
#include <cmath>

#include "engine/render/Font.h"
#include "engine/render/gl/GlRenderer.h"
#include "engine/render/gl/GlShapes.h"
#include "engine/ui/UiBasics.h"
#include "engine/ui/UiText.h"

namespace engine {

namespace {
// Icons drawn from the font's symbol glyphs: sprite "icon-NAME".
struct Icon {
    const char* name;
    uint32_t codepoint;
};
// Several names may share a symbol: "icon-star" and "icon-rate" both give 0x2605.
const Icon kIcons[] = {
    {"icon-settings", 0x2699},      {"icon-close", 0x2715}, {"icon-play", 0x25B6},
    {"icon-restart", 0x21BB},       {"icon-sound", 0x266A}, {"icon-star", 0x2605},
    {"icon-rate", 0x2605},          {"icon-heart", 0x2665}, {"heart", 0x2665},
    {"icon-check", 0x2714},         {"icon-home", 0x2302},  {"icon-back", 0x25C0},
    {"icon-key", 0x26B7},           {"icon-share", 0x27A6}, {"icon-video", 0x25B6},
    {"icon-trophy", 0x2655},        {"icon-info", 0x2139},  {"icon-challenges", 0x2691},
    {"icon-skins", 0x265B},         {"icon-skip", 0x00BB},  {"icon-vibration", 0x224B},
    {"icon-notifications", 0x266B},
};

// Names must match exactly. 0 means the sprite is no icon, and DrawUi relies on that to go on to
// the shapes, so no entry may use codepoint 0.
uint32_t IconCodepoint(const std::string& sprite) {
    for (auto& i : kIcons)
        if (sprite == i.name) return i.codepoint;
    return 0;
}

// Turns anticlockwise with y upwards: (14, 10) about the pivot (10, 10) by 90 degrees has d = (4,
// 0) and lands on (10, 14). At 0 degrees the point comes back exactly as given, without the
// rounding of sine and cosine.
Vec2 Rotated(Vec2 p, Vec2 pivot, float degrees) {
    if (degrees == 0) return p;
    float a = degrees * DEG2RAD, c = std::cos(a), s = std::sin(a);
    Vec2 d = p - pivot;
    return {pivot.x + d.x * c - d.y * s, pivot.y + d.x * s + d.y * c};
}
}  // namespace

// Two triangles from `lo` to `hi` (pixels) with texture coordinates `uvLo`..`uvHi`, turned
// with the item about its pivot and tinted with its colour, drawn as `style` says.
void GlRenderer::AppendQuad(std::vector<UiVertex>& out, const UiDrawItem& item, Vec2 lo, Vec2 hi,
                            Vec2 uvLo, Vec2 uvHi, const UiStyle& style) {
    // Corners run anticlockwise from `lo`, and uv[i] belongs to c[i], so both lists must keep the
    // same order.
    const Vec2 c[4] = {{lo.x, lo.y}, {hi.x, lo.y}, {hi.x, hi.y}, {lo.x, hi.y}};
    const Vec2 uv[4] = {{uvLo.x, uvLo.y}, {uvHi.x, uvLo.y}, {uvHi.x, uvHi.y}, {uvLo.x, uvHi.y}};
    // The triangles share the diagonal from `lo` to `hi`. Shared corners are written twice because
    // DrawUiRuns draws without an index buffer.
    for (int i : {0, 1, 2, 0, 2, 3}) {
        // Turning the corners here, and not with a matrix per item, lets items with different
        // angles share one draw call.
        Vec2 p = Rotated(c[i], item.pivotPoint, item.rotation);
        out.push_back({{p.x, p.y, 0, uv[i].x, uv[i].y, item.color.r, item.color.g, item.color.b,
                        item.color.a},
                       style});
    }
}

// A glyph's bitmap as a quad, scaled from the bake size by `k`, its top-left at `topLeft`.
void GlRenderer::AppendGlyph(std::vector<UiVertex>& out, const UiDrawItem& item,
                             const Font::Glyph& g, Vec2 topLeft, float k) {
    // Glyph places are in atlas pixels; this brings them into the 0 to 1 range of texture
    // coordinates.
    const float inv = 1.0f / Font::ATLAS_SIZE;
    UiStyle text;
    text.mode = UI_TEXT;
    // The atlas has its first row at the top while y grows upwards, so v is swapped. With g.h =
    // 40, k = 0.5 and topLeft.y = 100 the quad spans y 80 to 100, taking g.y + 40 at its bottom
    // and g.y at its top.
    AppendQuad(out, item, {topLeft.x, topLeft.y - g.h * k}, {topLeft.x + g.w * k, topLeft.y},
               {g.x * inv, (g.y + g.h) * inv}, {(g.x + g.w) * inv, g.y * inv}, text);
}

// Binds the font's texture to whichever texture unit is active, so the caller must pick the unit
// first. The texture is made at the font's first use.
GLuint GlRenderer::TextureFor(Font& font) {
    auto& t = fontTextures_[&font];
    if (!t.texture) t.texture = CreateLinearClampedTexture();
    gl::BindTexture(GL_TEXTURE_2D, t.texture);
    // The whole atlas is sent again only when its version differs from the one last uploaded.
    if (t.version != font.AtlasVersion()) {
        // Rows are single bytes with no padding between them; the default alignment of 4 would
        // expect padding wherever a row's length is not a multiple of 4.
        gl::PixelStorei(GL_UNPACK_ALIGNMENT, 1);
        gl::TexImage2D(GL_TEXTURE_2D, 0, GL_R8, Font::ATLAS_SIZE, Font::ATLAS_SIZE, 0, GL_RED,
                       GL_UNSIGNED_BYTE, font.AtlasPixels().data());
        t.version = font.AtlasVersion();
    }
    return t.texture;
}

// Extends the last run if nothing it needs conflicts, else opens a new one. Texture 0 and a null
// font mean "no need", and a run can take on a missing one later: text in font F, a plain box and
// picture T fit one run, while a second picture U after them starts another.
void GlRenderer::StartUiRun(bool shape, GLuint texture, Font* font) {
    if (!uiRuns_.empty()) {
        UiRun& r = uiRuns_.back();
        if ((!texture || !r.texture || r.texture == texture) &&
            (!font || !r.font || r.font == font)) {
            // One quad that needs the fuller program moves the whole run to it, including the
            // quads already there.
            r.shapes = r.shapes || shape;
            if (texture) r.texture = texture;
            if (font) r.font = font;
            return;
        }
    }
    // The run starts at the next vertex to be appended, which also marks the end of the run before
    // it.
    uiRuns_.push_back({uiVertices_.size(), shape, texture, font});
}

void GlRenderer::DrawUiRuns() {
    if (uiVertices_.empty()) return;
    gl::BindVertexArray(uiVao_);
    gl::BindBuffer(GL_ARRAY_BUFFER, uiVbo_);
    gl::BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(uiVertices_.size() * sizeof(UiVertex)),
                   uiVertices_.data(), GL_STREAM_DRAW);
    // No program has the number -1, so the first run drawn always selects its own.
    int program = -1;
    for (size_t i = 0; i < uiRuns_.size(); ++i) {
        const UiRun& r = uiRuns_[i];
        // Runs starting at 0, 12 and 30 with 48 vertices in all draw 12, 18 and 18 vertices.
        const size_t end = i + 1 < uiRuns_.size() ? uiRuns_[i + 1].first : uiVertices_.size();
        // A run may stay empty, for example when DrawText names its font but none of the glyphs is
        // in the atlas.
        if (end == r.first) continue;
        const int wanted = r.shapes ? UI_PROGRAM_ANY : UI_PROGRAM_SIMPLE;
        if (wanted != program) {
            program = wanted;
            gl::UseProgram(uiPrograms_[program].id);
        }
        if (r.font) {
            // Bound here, after every glyph of the frame was laid out: the atlas only grows,
            // so quads laid out earlier keep their places in it.
            gl::ActiveTexture(GL_TEXTURE1);
            TextureFor(*r.font);
            // Pictures live on unit 0 and the font on unit 1, matching u_tex and u_font as set in
            // DrawUi, so unit 0 must be active again before the picture is bound.
            gl::ActiveTexture(GL_TEXTURE0);
        }
        if (r.texture) gl::BindTexture(GL_TEXTURE_2D, r.texture);
        gl::DrawArrays(GL_TRIANGLES, static_cast<GLint>(r.first),
                       static_cast<GLsizei>(end - r.first));
        ++stats_.drawCalls;
        stats_.triangles += static_cast<int>((end - r.first) / 3);
    }
}

void GlRenderer::UseFont(Font& font) {
    StartUiRun(false, 0, &font);
}

// Shape, fill, size and corner radius travel in each vertex and not in uniforms, so different
// shapes can share a draw call. The texture coordinates simply run from 0 to 1 across the
// rectangle.
void GlRenderer::DrawUiShape(const UiDrawItem& item, int shape, int fillMethod, float fill,
                             bool clockwise) {
    const PixelRect& r = item.rect;
    if (r.width <= 0 || r.height <= 0) return;
    // Boxes, circles, rings, diamonds and the video-ad badge, whole or cut straight, are
    // drawn without the other shapes' code.
    const bool simple =
        shape == 0 || shape == 1 || shape == 2 || shape == 4 || shape == 6 || shape == 12;
    // Fill method 3, the radial one, needs the fuller program whatever the shape.
    StartUiRun(!simple || fillMethod == 3, 0, nullptr);
    UiStyle style{UI_SHAPE,
                  static_cast<float>(shape),
                  static_cast<float>(fillMethod),
                  clockwise ? 1.0f : 0.0f,
                  r.width,
                  r.height,
                  item.cornerRadius,
                  Clamp01(fill)};
    AppendQuad(uiVertices_, item, {r.x, r.y}, {r.xMax(), r.yMax()}, {0, 0}, {1, 1}, style);
}

// Returns false, with no run started and nothing appended, when the rectangle is empty or the
// texture cannot be bound, so the caller can draw something else instead.
bool GlRenderer::DrawTextured(const UiDrawItem& item, const std::string& texture, Vec2 uv,
                              Vec2 uvSize) {
    const PixelRect& r = item.rect;
    if (r.width <= 0 || r.height <= 0) return false;
    // Uploaded now if it changed; a run per texture.
    gl::ActiveTexture(GL_TEXTURE0);
    GLuint id = runtimeTextures_.Bind(texture);
    if (!id) return false;
    // A later item may bind another picture to this unit, so the run keeps the id and DrawUiRuns
    // binds it again.
    StartUiRun(false, id, nullptr);
    // Rows are stored top first: the top of the rectangle takes v = uv.y.
    UiStyle image;
    image.mode = UI_IMAGE;
    AppendQuad(uiVertices_, item, {r.x, r.y}, {r.xMax(), r.yMax()}, {uv.x, uv.y + uvSize.y},
               {uv.x + uvSize.x, uv.y}, image);
    return true;
}

// Without a usable picture the rectangle is drawn as shape 0, whole, in the item's colour.
void GlRenderer::DrawRawImage(const UiDrawItem& item) {
    const RawImage* raw = item.rawImage;
    if (!raw ||
        !DrawTextured(item, raw->texture, {raw->uvX, raw->uvY}, {raw->uvWidth, raw->uvHeight}))
        DrawUiShape(item, 0, 0, 1, true);
}

void GlRenderer::DrawIcon(const UiDrawItem& item, uint32_t codepoint) {
    Font* font = Font::Get(Font::DEFAULT_FONT);
    if (!font) return;
    const Font::Glyph& g = font->GetGlyph(codepoint);
    if (!g.inAtlas) return;
    const PixelRect& r = item.rect;
    // Fit the glyph's bitmap (less its padding) into the rectangle, centred.
    float gw = static_cast<float>(g.w - 2 * Font::PADDING),
          gh = static_cast<float>(g.h - 2 * Font::PADDING);
    if (gw <= 0 || gh <= 0) return;
    // The smaller ratio keeps the glyph's proportions, and 0.9 leaves a margin. A 40 by 50 glyph
    // in a 100 by 100 rectangle gets min(2.5, 2) * 0.9 = 1.8 and is drawn 72 by 90.
    float k = std::min(r.width / gw, r.height / gh) * 0.9f;
    Vec2 center = r.Center();
    UseFont(*font);
    // The full size with padding is used here; the padding is equal on both sides, so the visible
    // part stays centred.
    AppendGlyph(uiVertices_, item, g, {center.x - g.w * k / 2, center.y + g.h * k / 2}, k);
}

void GlRenderer::DrawText(const UiDrawItem& item) {
    const Text& t = *item.text;
    Font* font = Font::Get(Font::IsValidName(t.font) ? t.font : Font::DEFAULT_FONT);
    if (!font) font = Font::Get(Font::DEFAULT_FONT);
    if (!font) return;
    // The text and its line list are members so that their memory is reused. The lines are views
    // into this string, so it must not change until the last glyph is laid out.
    std::string& shown = shownText_;
    t.ShownText(shown);
    if (shown.empty()) return;
    const float px = t.fontSize * item.pixelScale;
    const float lh = t.LineHeight() * item.pixelScale;
    std::vector<std::string_view>& lines = lines_;
    lines.clear();
    // Empty lines count: "a\n" gives "a" and "", and the block is two lines high.
    for (size_t b = 0;;) {
        size_t e = shown.find('\n', b);
        lines.emplace_back(shown.data() + b, (e == std::string::npos ? shown.size() : e) - b);
        if (e == std::string::npos) break;
        b = e + 1;
    }
    // The same block and line placement the UI uses to find characters under a touch.
    const PixelRect& r = item.rect;
    // Alignment counts 0 to 8 row by row from the top left: 0 to 2 top, 3 to 5 middle, 6 to 8
    // bottom, and the remainder by 3 gives left, centre or right.
    int a = static_cast<int>(t.alignment);
    float blockH = lh * static_cast<float>(lines.size());
    // The y of the block's upper edge. For a rectangle from y 0 to 100 and a block 40 high it is
    // 100, 70 or 40 for top, middle and bottom.
    float top = a <= 2 ? r.yMax() : a <= 5 ? r.y + (r.height + blockH) * 0.5f : r.y + blockH;
    float ascent = font->Ascent(px), descent = font->Descent(px);
    float k = px / Font::BAKE_SIZE;
    UseFont(*font);
    std::vector<UiVertex>& v = uiVertices_;
    for (size_t li = 0; li < lines.size(); ++li) {
        std::string_view line = lines[li];
        float lineTop = top - lh * static_cast<float>(li);
        // The spare line height is split evenly above and below. Descent is negative: with lineTop
        // 100, line height 24, ascent 16 and descent -4, 4 are spare and the baseline is at 100 -
        // 2 - 16 = 82.
        float baseline = lineTop - (lh - (ascent - descent)) * 0.5f - ascent;
        float w = font->Measure(line, px);
        int col = a % 3;
        float pen = col == 0 ? r.x : col == 1 ? r.x + (r.width - w) * 0.5f : r.xMax() - w;
        uint32_t prev = 0;
        for (size_t i = 0; i < line.size();) {
            // Moves `i` past the character it reads; the loop has no other step.
            uint32_t cp = NextCodepoint(line, i);
            // `prev` starts at 0 on each line, so there is no kerning across a line break.
            if (prev) pen += font->Kerning(prev, cp, px);
            const Font::Glyph& g = font->GetGlyph(cp);
            // A glyph that is not in the atlas draws nothing but still moves the pen on.
            if (g.inAtlas) AppendGlyph(v, item, g, {pen + g.xoff * k, baseline - g.yoff * k}, k);
            pen += font->Advance(cp, px);
            prev = cp;
        }
    }
}

// Depth testing is off so that painting order alone decides what covers what. Depth test and depth
// writes are switched on again at the end, while blending stays on.
void GlRenderer::DrawUi(const FrameDraw& f) {
    if (f.ui.empty()) return;
    gl::Disable(GL_DEPTH_TEST);
    gl::DepthMask(GL_FALSE);
    gl::Enable(GL_BLEND);
    // Alpha has its own factors so that coverage adds up properly: 0.5 over 0.5 gives 0.5 + 0.5 *
    // 0.5 = 0.75.
    gl::BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    Mat4 pixels =
        Mat4::Ortho(0, static_cast<float>(f.width), 0, static_cast<float>(f.height), -1, 1);
    // Uniforms belong to a program and keep their values, so they are set for each one here and
    // DrawUiRuns only has to switch.
    for (GlProgram& p : uiPrograms_) {
        gl::UseProgram(p.id);
        gl::UniformMatrix4fv(p.U("u_viewProj"), 1, GL_FALSE, pixels.m);
        gl::Uniform1i(p.U("u_tex"), 0);
        gl::Uniform1i(p.U("u_font"), 1);
    }
    // Items go out in runs, one call each from one upload of the frame's quads, a run ending
    // where another program, picture or font is needed: the order they are painted in stays
    // the frame's.
    uiVertices_.clear();
    // Runs hold indices into the vertices, so both lists must be emptied together.
    uiRuns_.clear();
    for (const UiDrawItem& item : f.ui) {
        if (item.color.a <= 0) continue;
        switch (item.kind) {
            case UiDrawItem::Kind::Image: {
                const Image& img = *item.image;
                const std::string& sprite = img.ShownSprite();
                // A named picture comes first; if it cannot be drawn, the sprite name is tried as
                // an icon and then as a shape.
                if (!img.image.empty() && DrawTextured(item, img.image, {0, 0}, {1, 1})) break;
                if (uint32_t cp = IconCodepoint(sprite)) {
                    DrawIcon(item, cp);
                    break;
                }
                int shape = ShapeIndex(SpriteShapeFromName(sprite, ""));
                int fm = 0;
                if (img.type == ImageType::Filled) {
                    fm = img.fillMethod == FillMethod::Horizontal  ? 1
                         : img.fillMethod == FillMethod::Vertical  ? 2
                         : img.fillMethod == FillMethod::Radial360 ? 3
                                                                   : 0;
                }
                DrawUiShape(item, shape, fm, img.fillAmount, img.fillClockwise);
                break;
            }
            case UiDrawItem::Kind::RawImage:
                DrawRawImage(item);
                break;
            case UiDrawItem::Kind::Text:
                DrawText(item);
                break;
        }
    }
    DrawUiRuns();
    gl::Enable(GL_DEPTH_TEST);
    gl::DepthMask(GL_TRUE);
}

}  // namespace engine
