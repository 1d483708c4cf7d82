#include "engine/render/gl/GlRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "engine/log/Log.h"
#include "engine/render/Font.h"
#include "engine/render/gl/Shaders.h"
#include "engine/ui/UiBasics.h"
#include "engine/ui/UiText.h"

namespace engine {

namespace {


// Icons drawn from the font's symbol glyphs: sprite "icon-NAME".
struct Icon {
    const char* name;
    uint32_t codepoint;
};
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

uint32_t IconCodepoint(const std::string& sprite) {
    for (auto& i : kIcons)
        if (sprite == i.name) return i.codepoint;
    return 0;
}

int ShapeIndex(SpriteShape s) {
    switch (s) {
        case SpriteShape::Square:
            return 0;
        case SpriteShape::Circle:
            return 1;
        case SpriteShape::Ring:
            return 2;
        case SpriteShape::Arc:
            return 3;
        case SpriteShape::Gem:
            return 4;
        case SpriteShape::Arrow:
            return 5;
        case SpriteShape::RoundedRect:
            return 6;
        case SpriteShape::Star:
            return 7;
        case SpriteShape::Camera:
            return 10;
        case SpriteShape::Lock:
            return 11;
        case SpriteShape::AdBadge:
            return 12;
        case SpriteShape::Rays:
            return 13;
        case SpriteShape::Spinner:
            return 14;
        case SpriteShape::Tap:
            return 15;
        case SpriteShape::Cone:
            return 16;
        case SpriteShape::Glow:
            return 8;
    }
    return 0;
}
constexpr int SHADOW_SHAPE = 8;
constexpr int ZONE_SHAPE = 9;

std::string VersionLine() {
    const char* v = reinterpret_cast<const char*>(gl::GetString(GL_VERSION));
    bool es = v && std::strstr(v, "OpenGL ES");
    return es ? GLSL_ES_HEADER
              : "#version 330 core\n";
}

Vec2 Rotated(Vec2 p, Vec2 pivot, float degrees) {
    if (degrees == 0) return p;
    float a = degrees * DEG2RAD, c = std::cos(a), s = std::sin(a);
    Vec2 d = p - pivot;
    return {pivot.x + d.x * c - d.y * s, pivot.y + d.x * s + d.y * c};
}
}  // namespace

// Two triangles from `lo` to `hi` (pixels) with texture coordinates `uvLo`..`uvHi`, turned
// with the item about its pivot and tinted with its colour.
void GlRenderer::AppendQuad(std::vector<Vertex2>& out, const UiDrawItem& item, Vec2 lo, Vec2 hi,
                            Vec2 uvLo, Vec2 uvHi) {
    const Vec2 c[4] = {{lo.x, lo.y}, {hi.x, lo.y}, {hi.x, hi.y}, {lo.x, hi.y}};
    const Vec2 uv[4] = {{uvLo.x, uvLo.y}, {uvHi.x, uvLo.y}, {uvHi.x, uvHi.y}, {uvLo.x, uvHi.y}};
    for (int i : {0, 1, 2, 0, 2, 3}) {
        Vec2 p = Rotated(c[i], item.pivotPoint, item.rotation);
        out.push_back({p.x, p.y, 0, uv[i].x, uv[i].y, item.color.r, item.color.g, item.color.b,
                       item.color.a});
    }
}

// A glyph's bitmap as a quad, scaled from the bake size by `k`, its top-left at `topLeft`.
void GlRenderer::AppendGlyph(std::vector<Vertex2>& out, const UiDrawItem& item,
                             const Font::Glyph& g, Vec2 topLeft, float k) {
    const float inv = 1.0f / Font::ATLAS_SIZE;
    AppendQuad(out, item, {topLeft.x, topLeft.y - g.h * k}, {topLeft.x + g.w * k, topLeft.y},
               {g.x * inv, (g.y + g.h) * inv}, {(g.x + g.w) * inv, g.y * inv});
}

GLint GlRenderer::Program::U(const char* name) {
    auto it = uniforms.find(name);
    if (it != uniforms.end()) return it->second;
    GLint loc = gl::GetUniformLocation(id, name);
    uniforms[name] = loc;
    return loc;
}

GlRenderer::~GlRenderer() = default;

bool GlRenderer::Build(Program& p, const char* vs, const char* fs,
                       const std::vector<const char*>& attribs, std::string& error) {
    const std::string version = VersionLine();
    auto compile = [&](GLenum kind, const std::string& src) -> GLuint {
        GLuint s = gl::CreateShader(kind);
        const char* text = src.c_str();
        gl::ShaderSource(s, 1, &text, nullptr);
        gl::CompileShader(s);
        GLint ok = 0;
        gl::GetShaderiv(s, GL_COMPILE_STATUS, &ok);
        if (!ok) {
            char log[2048] = {};
            gl::GetShaderInfoLog(s, sizeof log, nullptr, log);
            error =
                std::string(kind == GL_VERTEX_SHADER ? "vertex" : "fragment") + " shader: " + log;
            gl::DeleteShader(s);
            return 0;
        }
        return s;
    };
    GLuint v = compile(GL_VERTEX_SHADER, version + vs);
    if (!v) return false;
    GLuint f = compile(GL_FRAGMENT_SHADER, version + fs);
    if (!f) {
        gl::DeleteShader(v);
        return false;
    }
    p.id = gl::CreateProgram();
    gl::AttachShader(p.id, v);
    gl::AttachShader(p.id, f);
    for (size_t i = 0; i < attribs.size(); ++i)
        gl::BindAttribLocation(p.id, static_cast<GLuint>(i), attribs[i]);
    gl::LinkProgram(p.id);
    gl::DeleteShader(v);
    gl::DeleteShader(f);
    GLint ok = 0;
    gl::GetProgramiv(p.id, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        gl::GetProgramInfoLog(p.id, sizeof log, nullptr, log);
        error = std::string("shader link: ") + log;
        return false;
    }
    return true;
}

bool GlRenderer::Init(std::string& error) {
    if (ready_) return true;
    auto build = [&](Program& p, const char* name) {
        const ShaderProgramSource& src = FindShaderProgram(name);
        return Build(p, src.vertex.c_str(), src.fragment.c_str(), src.attributes, error);
    };
    if (!build(mesh_, "mesh") || !build(sprite_, "sprite") || !build(billboard_, "billboard") ||
        !build(ui_, "ui") || !build(outline_, "outline"))
        return false;
    const float quad[] = {-0.5f, 0, -0.5f, 0.5f, 0, -0.5f, 0.5f,  0, 0.5f,
                          -0.5f, 0, -0.5f, 0.5f, 0, 0.5f,  -0.5f, 0, 0.5f};
    gl::GenVertexArrays(1, &quadVao_);
    gl::GenBuffers(1, &quadVbo_);
    gl::BindVertexArray(quadVao_);
    gl::BindBuffer(GL_ARRAY_BUFFER, quadVbo_);
    gl::BufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
    gl::EnableVertexAttribArray(0);
    gl::VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 3 * sizeof(float), nullptr);

    gl::GenVertexArrays(1, &streamVao_);
    gl::GenBuffers(1, &streamVbo_);
    gl::BindVertexArray(streamVao_);
    gl::BindBuffer(GL_ARRAY_BUFFER, streamVbo_);
    const GLsizei stride = sizeof(Vertex2);
    gl::EnableVertexAttribArray(0);
    gl::VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
    gl::EnableVertexAttribArray(1);
    gl::VertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride,
                            reinterpret_cast<void*>(offsetof(Vertex2, u)));
    gl::EnableVertexAttribArray(2);
    gl::VertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride,
                            reinterpret_cast<void*>(offsetof(Vertex2, r)));
    gl::BindVertexArray(0);
    ready_ = true;
    return true;
}

void GlRenderer::Shutdown() {
    if (!ready_) return;
    for (auto& [k, m] : meshes_) {
        gl::DeleteBuffers(1, &m.vbo);
        gl::DeleteVertexArrays(1, &m.vao);
    }
    meshes_.clear();
    for (auto& [k, t] : fontTextures_) gl::DeleteTextures(1, &t.texture);
    fontTextures_.clear();
    runtimeTextures_.Clear();
    gl::DeleteBuffers(1, &quadVbo_);
    gl::DeleteVertexArrays(1, &quadVao_);
    gl::DeleteBuffers(1, &streamVbo_);
    gl::DeleteVertexArrays(1, &streamVao_);
    for (Program* p : {&mesh_, &outline_, &sprite_, &billboard_, &ui_}) {
        if (p->id) gl::DeleteProgram(p->id);
        *p = Program{};
    }
    ready_ = false;
}

GlRenderer::GpuMesh& GlRenderer::Upload(const MeshData& mesh) {
    auto it = meshes_.find(&mesh);
    if (it != meshes_.end()) return it->second;
    GpuMesh g;
    gl::GenVertexArrays(1, &g.vao);
    gl::GenBuffers(1, &g.vbo);
    gl::BindVertexArray(g.vao);
    gl::BindBuffer(GL_ARRAY_BUFFER, g.vbo);
    gl::BufferData(GL_ARRAY_BUFFER,
                   static_cast<GLsizeiptr>(mesh.vertices.size() * sizeof(MeshVertex)),
                   mesh.vertices.data(), GL_STATIC_DRAW);
    const GLsizei stride = sizeof(MeshVertex);
    gl::EnableVertexAttribArray(0);
    gl::VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride,
                            reinterpret_cast<void*>(offsetof(MeshVertex, position)));
    gl::EnableVertexAttribArray(1);
    gl::VertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride,
                            reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
    gl::EnableVertexAttribArray(2);
    gl::VertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride,
                            reinterpret_cast<void*>(offsetof(MeshVertex, color)));
    gl::EnableVertexAttribArray(3);
    gl::VertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, stride,
                            reinterpret_cast<void*>(offsetof(MeshVertex, paint)));
    g.count = static_cast<GLsizei>(mesh.vertices.size());
    gl::BindVertexArray(0);
    return meshes_[&mesh] = g;
}

void GlRenderer::Draw(const FrameDraw& f) {
    stats_ = {};
    width_ = f.width;
    height_ = f.height;
    if (!ready_ || f.width <= 0 || f.height <= 0) return;
    gl::Viewport(0, 0, f.width, f.height);
    gl::DepthMask(GL_TRUE);
    if (f.views.empty()) {
        // Nothing looks at the world (between scenes): a dark backdrop under the UI.
        gl::ClearColor(0.06f, 0.07f, 0.1f, 1);
        gl::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    for (const auto& v : f.views) DrawView(f, v);
    DrawUi(f);
    gl::BindVertexArray(0);
    gl::UseProgram(0);
}

void GlRenderer::DrawView(const FrameDraw& f, const FrameDraw::View& v) {
    auto visible = [&](int layer) {
        return layer < 0 || layer > 31 || (v.cullingMask & (1 << layer)) != 0;
    };
    gl::DepthMask(GL_TRUE);
    if (v.clearColor) {
        gl::ClearColor(v.clear.r, v.clear.g, v.clear.b, 1);
        gl::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    } else {
        gl::Clear(GL_DEPTH_BUFFER_BIT);
    }
    gl::Enable(GL_DEPTH_TEST);
    gl::DepthFunc(GL_LEQUAL);
    gl::Disable(GL_CULL_FACE);

    // Fog in the far part of the view, toward the sky colour unless the frame names one.
    float farClip = std::max(1.0f, v.farClip);
    float fogEnd = farClip * std::max(0.01f, f.fogEnd);
    float fogStart = std::min(farClip * std::max(0.0f, f.fogStart), fogEnd - 0.001f);
    Color fog = f.fogColor.a > 0 ? f.fogColor : v.clear;

    gl::UseProgram(mesh_.id);
    gl::UniformMatrix4fv(mesh_.U("u_viewProj"), 1, GL_FALSE, v.viewProjection.m);
    Vec3 ld = f.lightDirection.Normalized();
    gl::Uniform3f(mesh_.U("u_lightDir"), ld.x, ld.y, ld.z);
    gl::Uniform3f(mesh_.U("u_lightColor"), f.lightColor.r, f.lightColor.g, f.lightColor.b);
    gl::Uniform3f(mesh_.U("u_ambient"), f.ambient.r, f.ambient.g, f.ambient.b);
    gl::Uniform1f(mesh_.U("u_hemisphere"), f.flatAmbient ? 0.0f : 0.22f);
    gl::Uniform3f(mesh_.U("u_eye"), v.eye.x, v.eye.y, v.eye.z);
    gl::Uniform3f(mesh_.U("u_fogColor"), fog.r, fog.g, fog.b);
    gl::Uniform2f(mesh_.U("u_fog"), fogStart, fogEnd);
    SetPointLights(f, v);

    std::vector<const FrameDraw::Part*> transparentParts;
    gl::Disable(GL_BLEND);
    for (const auto& p : f.parts) {
        if (!visible(p.layer) || !p.mesh || p.mesh->vertices.empty()) continue;
        if (p.paint.a < 0.999f) {
            transparentParts.push_back(&p);
            continue;
        }
        DrawPart(p);
    }
    DrawOutlines(f, v);

    gl::Enable(GL_BLEND);
    gl::BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    gl::DepthMask(GL_FALSE);

    // Soft shadows under things, then everything see-through from back to front.
    gl::UseProgram(sprite_.id);
    gl::UniformMatrix4fv(sprite_.U("u_viewProj"), 1, GL_FALSE, v.viewProjection.m);
    gl::Uniform3f(sprite_.U("u_eye"), v.eye.x, v.eye.y, v.eye.z);
    gl::BindVertexArray(quadVao_);
    gl::Uniform1f(sprite_.U("u_lift"), 0.16f);
    gl::Uniform1i(sprite_.U("u_shape"), SHADOW_SHAPE);
    for (const auto& s : f.shadows) {
        if (!visible(s.layer) || s.strength <= 0) continue;
        Mat4 m = Mat4::TRS(s.position, Quat::Identity(), {s.radius * 2, 1, s.radius * 2});
        gl::UniformMatrix4fv(sprite_.U("u_model"), 1, GL_FALSE, m.m);
        gl::Uniform4f(sprite_.U("u_color"), 0.02f, 0.03f, 0.05f, s.strength);
        gl::DrawArrays(GL_TRIANGLES, 0, 6);
        ++stats_.drawCalls;
        stats_.triangles += 2;
    }

    struct Item {
        const FrameDraw::Sprite* sprite;
        const FrameDraw::Part* part;
        int order;
        float distance;
    };
    std::vector<Item> items;
    for (const auto& s : f.sprites)
        if (visible(s.layer))
            items.push_back({&s, nullptr, s.sortingOrder, (s.center - v.eye).Length()});
    for (const auto* p : transparentParts) {
        Vec3 c{p->world(0, 3), p->world(1, 3), p->world(2, 3)};
        items.push_back({nullptr, p, 0, (c - v.eye).Length()});
    }
    std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
        if (a.order != b.order) return a.order < b.order;
        return a.distance > b.distance;
    });
    GLuint current = 0;
    for (const Item& it : items) {
        if (it.sprite) {
            if (current != sprite_.id) {
                gl::UseProgram(sprite_.id);
                gl::BindVertexArray(quadVao_);
                current = sprite_.id;
            }
            const auto& s = *it.sprite;
            gl::Uniform1f(sprite_.U("u_lift"), 0.14f);
            gl::UniformMatrix4fv(sprite_.U("u_model"), 1, GL_FALSE, s.world.m);
            gl::Uniform4f(sprite_.U("u_color"), s.color.r, s.color.g, s.color.b, s.color.a);
            // A ring lying in the world marks a zone: faint inside, a line at its edge.
            gl::Uniform1i(sprite_.U("u_shape"),
                          s.shape == SpriteShape::Ring ? ZONE_SHAPE : ShapeIndex(s.shape));
            gl::Uniform1f(sprite_.U("u_inner"), s.inner);
            gl::Uniform1f(sprite_.U("u_fill"), s.fill);
            gl::DrawArrays(GL_TRIANGLES, 0, 6);
            ++stats_.drawCalls;
            stats_.triangles += 2;
        } else {
            if (current != mesh_.id) {
                gl::UseProgram(mesh_.id);
                current = mesh_.id;
            }
            DrawPart(*it.part);
        }
    }

    DrawBillboards(f, v, false);
    gl::BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    DrawBillboards(f, v, true);
    gl::BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    gl::DepthMask(GL_TRUE);
}

void GlRenderer::DrawPart(const FrameDraw::Part& p) {
    GpuMesh& g = Upload(*p.mesh);
    gl::UniformMatrix4fv(mesh_.U("u_model"), 1, GL_FALSE, p.world.m);
    gl::Uniform4f(mesh_.U("u_paint"), p.paint.r, p.paint.g, p.paint.b, p.paint.a);
    gl::Uniform1f(mesh_.U("u_unlit"), p.unlit ? 1.0f : 0.0f);
    gl::Uniform1f(mesh_.U("u_arc"), p.arcFill);
    gl::BindVertexArray(g.vao);
    gl::DrawArrays(GL_TRIANGLES, 0, g.count);
    ++stats_.drawCalls;
    stats_.triangles += g.count / 3;
}

void GlRenderer::SetPointLights(const FrameDraw& f, const FrameDraw::View& v) {
    float positions[3 * FrameDraw::MAX_POINT_LIGHTS] = {};
    float colors[4 * FrameDraw::MAX_POINT_LIGHTS] = {};
    int n = 0;
    for (const auto& l : f.pointLights) {
        if (n == static_cast<int>(FrameDraw::MAX_POINT_LIGHTS)) break;
        if (l.layer >= 0 && l.layer < 32 && !(v.cullingMask & (1 << l.layer))) continue;
        float* p = positions + 3 * n;
        float* c = colors + 4 * n;
        p[0] = l.position.x, p[1] = l.position.y, p[2] = l.position.z;
        c[0] = l.color.r, c[1] = l.color.g, c[2] = l.color.b, c[3] = l.range;
        ++n;
    }
    gl::Uniform1i(mesh_.U("u_pointCount"), n);
    if (n == 0) return;
    gl::Uniform3fv(mesh_.U("u_pointPos"), n, positions);
    gl::Uniform4fv(mesh_.U("u_pointColor"), n, colors);
}

void GlRenderer::DrawOutlines(const FrameDraw& f, const FrameDraw::View& v) {
    bool started = false;
    for (const auto& p : f.parts) {
        if (p.outline.a <= 0 || p.outlineWidth <= 0 || p.paint.a < 0.999f || !p.mesh ||
            p.mesh->vertices.empty())
            continue;
        if (p.layer >= 0 && p.layer < 32 && !(v.cullingMask & (1 << p.layer))) continue;
        if (!started) {
            gl::UseProgram(outline_.id);
            gl::UniformMatrix4fv(outline_.U("u_viewProj"), 1, GL_FALSE, v.viewProjection.m);
            gl::Uniform3f(outline_.U("u_eye"), v.eye.x, v.eye.y, v.eye.z);
            started = true;
        }
        GpuMesh& g = Upload(*p.mesh);
        Vec3 c = (p.mesh->boundsMin + p.mesh->boundsMax) * 0.5f;
        gl::UniformMatrix4fv(outline_.U("u_model"), 1, GL_FALSE, p.world.m);
        gl::Uniform3f(outline_.U("u_center"), c.x, c.y, c.z);
        gl::Uniform1f(outline_.U("u_width"), p.outlineWidth);
        gl::Uniform4f(outline_.U("u_color"), p.outline.r, p.outline.g, p.outline.b, 1);
        gl::BindVertexArray(g.vao);
        gl::DrawArrays(GL_TRIANGLES, 0, g.count);
        ++stats_.drawCalls;
        stats_.triangles += g.count / 3;
    }
    if (started) gl::UseProgram(mesh_.id);
}

void GlRenderer::StreamDraw(const std::vector<Vertex2>& vertices) {
    if (vertices.empty()) return;
    gl::BindVertexArray(streamVao_);
    gl::BindBuffer(GL_ARRAY_BUFFER, streamVbo_);
    gl::BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(Vertex2)),
                   vertices.data(), GL_STREAM_DRAW);
    gl::DrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertices.size()));
    ++stats_.drawCalls;
    stats_.triangles += static_cast<int>(vertices.size() / 3);
}

void GlRenderer::DrawBillboards(const FrameDraw& f, const FrameDraw::View& v, bool glow) {
    std::vector<Vertex2> verts;
    for (const auto& b : f.billboards) {
        if (b.glow != glow) continue;
        if (b.layer >= 0 && b.layer < 32 && !(v.cullingMask & (1 << b.layer))) continue;
        float a = b.angle * DEG2RAD, c = std::cos(a), s = std::sin(a);
        // Paper turning over: its width shrinks and grows.
        float w = b.size * b.aspect * (glow ? 1.0f : (0.35f + 0.65f * std::fabs(std::cos(b.flip))));
        float h = b.size;
        Vec3 rx = (v.right * c + v.up * s) * (w * 0.5f);
        Vec3 ry = (v.up * c - v.right * s) * (h * 0.5f);
        Vec3 p00 = b.position - rx - ry, p10 = b.position + rx - ry, p11 = b.position + rx + ry,
             p01 = b.position - rx + ry;
        auto vert = [&](Vec3 p, float u, float t) {
            return Vertex2{p.x, p.y, p.z, u, t, b.color.r, b.color.g, b.color.b, b.color.a};
        };
        verts.push_back(vert(p00, 0, 0));
        verts.push_back(vert(p10, 1, 0));
        verts.push_back(vert(p11, 1, 1));
        verts.push_back(vert(p00, 0, 0));
        verts.push_back(vert(p11, 1, 1));
        verts.push_back(vert(p01, 0, 1));
    }
    if (verts.empty()) return;
    gl::UseProgram(billboard_.id);
    gl::UniformMatrix4fv(billboard_.U("u_viewProj"), 1, GL_FALSE, v.viewProjection.m);
    gl::Uniform1f(billboard_.U("u_glow"), glow ? 1.0f : 0.0f);
    StreamDraw(verts);
}

GLuint GlRenderer::TextureFor(Font& font) {
    auto& t = fontTextures_[&font];
    if (!t.texture) t.texture = CreateLinearClampedTexture();
    gl::BindTexture(GL_TEXTURE_2D, t.texture);
    if (t.version != font.AtlasVersion()) {
        gl::PixelStorei(GL_UNPACK_ALIGNMENT, 1);
        gl::TexImage2D(GL_TEXTURE_2D, 0, GL_R8, Font::ATLAS_SIZE, Font::ATLAS_SIZE, 0, GL_RED,
                       GL_UNSIGNED_BYTE, font.AtlasPixels().data());
        t.version = font.AtlasVersion();
    }
    return t.texture;
}

void GlRenderer::DrawUiShape(const UiDrawItem& item, int shape, int fillMethod, float fill,
                             bool clockwise) {
    const PixelRect& r = item.rect;
    if (r.width <= 0 || r.height <= 0) return;
    std::vector<Vertex2> v;
    AppendQuad(v, item, {r.x, r.y}, {r.xMax(), r.yMax()}, {0, 0}, {1, 1});
    gl::Uniform1i(ui_.U("u_mode"), 0);
    gl::Uniform1i(ui_.U("u_shape"), shape);
    gl::Uniform2f(ui_.U("u_size"), r.width, r.height);
    gl::Uniform1f(ui_.U("u_radius"), item.cornerRadius);
    gl::Uniform1i(ui_.U("u_fillMethod"), fillMethod);
    gl::Uniform1f(ui_.U("u_fill"), Clamp01(fill));
    gl::Uniform1i(ui_.U("u_clockwise"), clockwise ? 1 : 0);
    gl::Uniform1f(ui_.U("u_inner"), 0.8f);
    StreamDraw(v);
}

void GlRenderer::DrawRawImage(const UiDrawItem& item) {
    const PixelRect& r = item.rect;
    gl::ActiveTexture(GL_TEXTURE0);
    if (r.width <= 0 || r.height <= 0 || !item.rawImage ||
        !runtimeTextures_.Bind(item.rawImage->texture)) {
        DrawUiShape(item, 0, 0, 1, true);
        return;
    }
    const RawImage& raw = *item.rawImage;
    // Rows are stored top first: the top of the rectangle takes v = uvY.
    std::vector<Vertex2> v;
    AppendQuad(v, item, {r.x, r.y}, {r.xMax(), r.yMax()}, {raw.uvX, raw.uvY + raw.uvHeight},
               {raw.uvX + raw.uvWidth, raw.uvY});
    gl::Uniform1i(ui_.U("u_tex"), 0);
    gl::Uniform1i(ui_.U("u_mode"), 2);
    gl::Uniform1i(ui_.U("u_fillMethod"), 0);
    StreamDraw(v);
}

void GlRenderer::DrawGlyphQuads(Font& font, const std::vector<Vertex2>& quads) {
    if (quads.empty()) return;
    gl::ActiveTexture(GL_TEXTURE0);
    TextureFor(font);
    gl::Uniform1i(ui_.U("u_tex"), 0);
    gl::Uniform1i(ui_.U("u_mode"), 1);
    gl::Uniform1i(ui_.U("u_fillMethod"), 0);
    StreamDraw(quads);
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
    float k = std::min(r.width / gw, r.height / gh) * 0.9f;
    Vec2 center = r.Center();
    std::vector<Vertex2> v;
    AppendGlyph(v, item, g, {center.x - g.w * k / 2, center.y + g.h * k / 2}, k);
    DrawGlyphQuads(*font, v);
}

void GlRenderer::DrawText(const UiDrawItem& item) {
    const Text& t = *item.text;
    Font* font = Font::Get(Font::IsValidName(t.font) ? t.font : Font::DEFAULT_FONT);
    if (!font) font = Font::Get(Font::DEFAULT_FONT);
    if (!font) return;
    std::string shown = t.ShownText();
    if (shown.empty()) return;
    const float px = t.fontSize * item.pixelScale;
    const float lh = t.LineHeight() * item.pixelScale;
    std::vector<std::string_view> lines;
    for (size_t b = 0;;) {
        size_t e = shown.find('\n', b);
        lines.emplace_back(shown.data() + b, (e == std::string::npos ? shown.size() : e) - b);
        if (e == std::string::npos) break;
        b = e + 1;
    }
    // The same block and line placement the UI uses to find characters under a touch.
    const PixelRect& r = item.rect;
    int a = static_cast<int>(t.alignment);
    float blockH = lh * static_cast<float>(lines.size());
    float top = a <= 2 ? r.yMax() : a <= 5 ? r.y + (r.height + blockH) * 0.5f : r.y + blockH;
    float ascent = font->Ascent(px), descent = font->Descent(px);
    float k = px / Font::BAKE_SIZE;
    std::vector<Vertex2> v;
    for (size_t li = 0; li < lines.size(); ++li) {
        std::string_view line = lines[li];
        float lineTop = top - lh * static_cast<float>(li);
        float baseline = lineTop - (lh - (ascent - descent)) * 0.5f - ascent;
        float w = font->Measure(line, px);
        int col = a % 3;
        float pen = col == 0 ? r.x : col == 1 ? r.x + (r.width - w) * 0.5f : r.xMax() - w;
        uint32_t prev = 0;
        for (size_t i = 0; i < line.size();) {
            uint32_t cp = NextCodepoint(line, i);
            if (prev) pen += font->Kerning(prev, cp, px);
            const Font::Glyph& g = font->GetGlyph(cp);
            if (g.inAtlas) AppendGlyph(v, item, g, {pen + g.xoff * k, baseline - g.yoff * k}, k);
            pen += font->Advance(cp, px);
            prev = cp;
        }
    }
    DrawGlyphQuads(*font, v);
}

void GlRenderer::DrawUi(const FrameDraw& f) {
    if (f.ui.empty()) return;
    gl::Disable(GL_DEPTH_TEST);
    gl::DepthMask(GL_FALSE);
    gl::Enable(GL_BLEND);
    gl::BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    gl::UseProgram(ui_.id);
    Mat4 pixels =
        Mat4::Ortho(0, static_cast<float>(f.width), 0, static_cast<float>(f.height), -1, 1);
    gl::UniformMatrix4fv(ui_.U("u_viewProj"), 1, GL_FALSE, pixels.m);
    for (const UiDrawItem& item : f.ui) {
        if (item.color.a <= 0) continue;
        switch (item.kind) {
            case UiDrawItem::Kind::Image: {
                const Image& img = *item.image;
                const std::string& sprite = img.ShownSprite();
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
    gl::Enable(GL_DEPTH_TEST);
    gl::DepthMask(GL_TRUE);
}

RgbaImage GlRenderer::ReadPixels(int width, int height) {
    RgbaImage img;
    if (width <= 0 || height <= 0) return img;
    img.width = width;
    img.height = height;
    std::vector<uint8_t> raw(static_cast<size_t>(width) * height * 4);
    gl::PixelStorei(GL_PACK_ALIGNMENT, 1);
    gl::ReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    img.pixels.resize(raw.size());
    const size_t row = static_cast<size_t>(width) * 4;
    for (int y = 0; y < height; ++y)
        std::memcpy(&img.pixels[static_cast<size_t>(y) * row],
                    &raw[static_cast<size_t>(height - 1 - y) * row], row);
    for (size_t i = 3; i < img.pixels.size(); i += 4) img.pixels[i] = 255;
    return img;
}

}  // namespace engine
