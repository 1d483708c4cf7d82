#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/render/Font.h"
#include "engine/render/FrameBuilder.h"
#include "engine/render/ImageCodec.h"
#include "engine/render/gl/GlApi.h"
#include "engine/render/gl/GlMeshStore.h"
#include "engine/render/gl/GlProgram.h"
#include "engine/render/gl/GlTextureCache.h"
#include "engine/render/gl/Shaders.h"

namespace engine {

// Draws a FrameDraw with OpenGL 3.3 core (keeping to what OpenGL ES 3.0 also has) into the
// framebuffer that is bound. Needs a current context with the functions loaded.
// GlRenderer.cpp sets up and runs the frame; GlWorldPass.cpp draws each view of the world
// (meshes, shadows, sprites, particles) and GlUiPass.cpp the UI on top.
class GlRenderer {
public:
    struct Stats {
        int drawCalls = 0;
        int triangles = 0;
        // Parts, shadows and sprites left out because they lie outside the view.
        int culled = 0;
    };

    GlRenderer() = default;
    ~GlRenderer();
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

    // Compiles the shaders; false with the compiler's message.
    bool Init(std::string& error);
    // Frees every GL object; the context must still be current.
    void Shutdown();
    void Draw(const FrameDraw& frame);
    // The bound framebuffer's pixels, top row first, opaque.
    RgbaImage ReadPixels(int width, int height);
    const Stats& LastStats() const { return stats_; }
    // Models of several parts drawn in one call each (the default), or a call per part.
    void SetJoinModels(bool join) { joinModels_ = join; }

private:
    struct FontTexture {
        GLuint texture = 0;
        int version = -1;
    };
    // Interleaved vertex for streamed quads: billboards, shadows and the UI.
    struct Vertex2 {
        float x, y, z, u, v, r, g, b, a;
    };
    // How the UI draws a quad, carried by its vertices so that one call takes many items.
    static constexpr float UI_SHAPE = 0, UI_TEXT = 1, UI_IMAGE = 2;
    struct UiStyle {
        float mode = UI_SHAPE, shape = 0, fillMethod = 0, clockwise = 1;
        float width = 0, height = 0, radius = 0, fill = 1;
    };
    struct UiVertex {
        Vertex2 at;
        UiStyle style;
    };
    // A see-through thing of a view, sorted back to front.
    struct Blended {
        const FrameDraw::Sprite* sprite;
        const FrameDraw::Part* part;
        int order;
        float distance;
        size_t index;  // ties keep the frame's order
    };

    void DrawView(const FrameDraw& f, const FrameDraw::View& v);
    // One mesh part with the mesh program in use.
    void DrawPart(const FrameDraw::Part& p);
    // The model whose parts start at `first` may be drawn whole: it is opaque and every part
    // is in view.
    bool JoinedInView(const FrameDraw& f, size_t first, const FrameDraw::View& v) const;
    // Those parts in one call through the model's joined mesh, with the mesh program in use.
    void DrawJoined(const FrameDraw& f, size_t first);
    // The mesh shader's uniforms for how a part looks (paint, lighting, arc).
    void SetLook(const FrameDraw::Part& p);
    // The world matrices of the `n` parts from `first`, into partMatrices_.
    void GatherPartMatrices(const FrameDraw& f, size_t first, int n);
    // One call for all of an uploaded mesh's triangles, counted.
    void DrawTriangles(const GlMeshStore::GpuMesh& g);
    // The view's point lights into lightPositions_ and lightColors_; how many.
    int GatherPointLights(const FrameDraw& f, const FrameDraw::View& v);
    // The sprite program of that shape, built at its first use and given the view's
    // uniforms; null when it cannot be built.
    GlProgram* SpriteProgram(int shape, const FrameDraw::View& v);
    // Lines round the opaque parts that ask for one.
    void DrawOutlines(const FrameDraw& f, const FrameDraw::View& v);
    void DrawBillboards(const FrameDraw& f, const FrameDraw::View& v, bool glow);
    void DrawUi(const FrameDraw& f);
    void DrawUiShape(const UiDrawItem& item, int shape, int fillMethod, float fill, bool clockwise);
    void DrawText(const UiDrawItem& item);
    // The run-time texture it names, or a flat colour when there is none.
    void DrawRawImage(const UiDrawItem& item);
    // The named texture through a UV rectangle; false when it has no pixels.
    bool DrawTextured(const UiDrawItem& item, const std::string& texture, Vec2 uv, Vec2 uvSize);
    void DrawIcon(const UiDrawItem& item, uint32_t codepoint);
    // The UI's programs: one for every kind of quad, and one for runs without shapes (only
    // pictures, text and boxes), which leaves the shapes' code out of their pixels.
    enum { UI_PROGRAM_ANY, UI_PROGRAM_SIMPLE, UI_PROGRAMS };
    // Quads that follow are of that kind and need that picture (0: none) or font (null:
    // none); they join the last run unless it holds another picture or font.
    void StartUiRun(bool shape, GLuint texture, Font* font);
    // Every run of the frame from one upload of its quads.
    void DrawUiRuns();
    // Glyphs of `font` follow.
    void UseFont(Font& font);
    void StreamDraw(const std::vector<Vertex2>& vertices);
    // `count` vertices of `stride` bytes through that buffer, as triangles, in one call.
    void StreamTriangles(GLuint vao, GLuint vbo, const void* vertices, size_t count, size_t stride);
    static void AppendQuad(std::vector<UiVertex>& out, const UiDrawItem& item, Vec2 lo, Vec2 hi,
                           Vec2 uvLo, Vec2 uvHi, const UiStyle& style);
    static void AppendGlyph(std::vector<UiVertex>& out, const UiDrawItem& item,
                            const Font::Glyph& g, Vec2 topLeft, float k);
    GLuint TextureFor(Font& font);

    struct SpriteShapeProgram {
        GlProgram program;
        bool failed = false;
        unsigned view = 0;  // the view its view uniforms were last set for
    };
    // The meshes' program without point lights and arcs, and the one with them; the one in
    // use for the view being drawn.
    GlProgram mesh_, meshLamps_;
    GlProgram* meshProgram_ = &mesh_;
    GlProgram outline_, shadow_, billboard_;
    GlProgram uiPrograms_[UI_PROGRAMS];
    SpriteShapeProgram spritePrograms_[MAX_SHAPE + 1];
    unsigned viewNumber_ = 0;
    float lightPositions_[3 * FrameDraw::MAX_POINT_LIGHTS] = {};
    float lightColors_[4 * FrameDraw::MAX_POINT_LIGHTS] = {};
    GlMeshStore meshes_;
    std::unordered_map<const Font*, FontTexture> fontTextures_;
    GlTextureCache runtimeTextures_;
    GLuint quadVao_ = 0, quadVbo_ = 0;
    GLuint streamVao_ = 0, streamVbo_ = 0;
    GLuint uiVao_ = 0, uiVbo_ = 0;
    bool ready_ = false;
    bool joinModels_ = true;
    float partMatrices_[16 * Model::MAX_JOINED_PARTS] = {};
    Stats stats_;
    int width_ = 0, height_ = 0;
    // Kept between frames so a steady frame allocates nothing.
    std::vector<const FrameDraw::Part*> transparent_;
    std::vector<Blended> blended_;
    std::vector<Vertex2> vertices_;
    // The frame's UI quads and where each run of them starts.
    struct UiRun {
        size_t first;
        bool shapes;  // holds quads that only the program for every kind draws
        GLuint texture;
        Font* font;
    };
    std::vector<UiVertex> uiVertices_;
    std::vector<UiRun> uiRuns_;
    std::vector<std::string_view> lines_;
    std::string shownText_;
};

}  // namespace engine
