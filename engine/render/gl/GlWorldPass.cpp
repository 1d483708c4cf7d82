/*
 * Draws one view of the frame's 3D scene. DrawView draws solid parts and their outlines with depth
 * writes on, then shadows, sorted see-through things and billboards with depth writes off. It
 * chooses meshProgram_ for the view, and the part-drawing methods need that program to be current,
 * since they set uniforms on it. Scratch members such as vertices_ and partMatrices_ are refilled
 * by several steps, so each step must finish drawing from them before the next one starts.
 */
#include <algorithm>
#include <cmath>

#include "engine/log/Log.h"
#include "engine/render/gl/GlRenderer.h"
#include "engine/render/gl/GlShapes.h"
#include "engine/render/gl/Shaders.h"

namespace engine {

namespace {
// How far, in world units, DrawView pulls a shadow's corners toward the eye.
constexpr float SHADOW_LIFT = 0.16f;
}  // namespace

void GlRenderer::DrawView(const FrameDraw& f, const FrameDraw::View& v) {
    // A new number tells SpriteProgram that the matrix and eye stored in its programs belong to an
    // earlier view.
    ++viewNumber_;
    // Layer 3 is seen when bit 8 of the mask is set. Layers outside 0 to 31 have no bit, and
    // shifting by them would be undefined, so they are taken as visible.
    auto visible = [&](int layer) {
        return layer < 0 || layer > 31 || (v.cullingMask & (1 << layer)) != 0;
    };
    // Clearing depth obeys the depth mask, so writes must be on before the clear below.
    gl::DepthMask(GL_TRUE);
    if (v.clearColor) {
        gl::ClearColor(v.clear.r, v.clear.g, v.clear.b, 1);
        gl::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    } else {
        // The colours already there stay and this view is painted over them, with depth started
        // afresh so that earlier drawing cannot hide it.
        gl::Clear(GL_DEPTH_BUFFER_BIT);
    }
    gl::Enable(GL_DEPTH_TEST);
    gl::DepthFunc(GL_LEQUAL);
    gl::Disable(GL_CULL_FACE);

    // Fog in the far part of the view, toward the sky colour unless the frame names one.
    float farClip = std::max(1.0f, v.farClip);
    // Fog limits are fractions of the far distance: with farClip 100, start 0.5 and end 0.9, fog
    // runs from 50 to 90 and u_fog is (50, 1/40). The start is held at least 0.001 before the end,
    // so the length to divide by cannot be zero or negative.
    float fogEnd = farClip * std::max(0.01f, f.fogEnd);
    float fogStart = std::min(farClip * std::max(0.0f, f.fogStart), fogEnd - 0.001f);
    Color fog = f.fogColor.a > 0 ? f.fogColor : v.clear;

    // Point lights and arcs only where the view has them: the plain program runs none of their
    // code.
    const int lights = GatherPointLights(f, v);
    bool arcs = false;
    // A negative arcFill means the part is no arc. One part at 0 or above puts the whole view on
    // meshLamps_, even one hidden by its layer.
    for (const auto& p : f.parts) arcs = arcs || p.arcFill >= 0;
    meshProgram_ = lights > 0 || arcs ? &meshLamps_ : &mesh_;
    gl::UseProgram(meshProgram_->id);
    gl::UniformMatrix4fv(meshProgram_->U("u_viewProj"), 1, GL_FALSE, v.viewProjection.m);
    Vec3 ld = f.lightDirection.Normalized();
    gl::Uniform3f(meshProgram_->U("u_lightDir"), ld.x, ld.y, ld.z);
    gl::Uniform3f(meshProgram_->U("u_lightColor"), f.lightColor.r, f.lightColor.g, f.lightColor.b);
    gl::Uniform3f(meshProgram_->U("u_ambient"), f.ambient.r, f.ambient.g, f.ambient.b);
    gl::Uniform1f(meshProgram_->U("u_hemisphere"), f.flatAmbient ? 0.0f : 0.22f);
    gl::Uniform3f(meshProgram_->U("u_eye"), v.eye.x, v.eye.y, v.eye.z);
    gl::Uniform3f(meshProgram_->U("u_fogColor"), fog.r, fog.g, fog.b);
    gl::Uniform2f(meshProgram_->U("u_fog"), fogStart, 1.0f / std::max(fogEnd - fogStart, 0.001f));
    if (meshProgram_ == &meshLamps_) {
        // Sent even when it is 0, as when only an arc chose this program; otherwise the count from
        // an earlier view would still hold.
        gl::Uniform1i(meshProgram_->U("u_pointCount"), lights);
        if (lights > 0) {
            gl::Uniform3fv(meshProgram_->U("u_pointPos"), lights, lightPositions_);
            gl::Uniform4fv(meshProgram_->U("u_pointColor"), lights, lightColors_);
        }
    }

    transparent_.clear();
    gl::Disable(GL_BLEND);
    for (size_t i = 0; i < f.parts.size(); ++i) {
        const auto& p = f.parts[i];
        // A group that is fully in view goes out in one call. If JoinedInView refuses it, its
        // parts pass one by one through the tests below.
        if (joinModels_ && JoinedInView(f, i, v) && visible(p.layer)) {
            DrawJoined(f, i);
            // The loop adds one more: a group of 3 at index 4 covers 4, 5 and 6, so `i` becomes 6
            // here and 7 next.
            i += static_cast<size_t>(p.joinedParts) - 1;
            continue;
        }
        if (!visible(p.layer) || !p.mesh || p.mesh->vertices.empty()) continue;
        if (!v.frustum.Sees(p.center, p.radius)) {
            ++stats_.culled;
            continue;
        }
        // See-through parts wait until everything solid is in the depth buffer. The list holds
        // pointers into f.parts, which stays unchanged during the view.
        if (p.paint.a < 0.999f) {
            transparent_.push_back(&p);
            continue;
        }
        DrawPart(p);
    }
    DrawOutlines(f, v);

    gl::Enable(GL_BLEND);
    gl::BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // See-through things are still tested against solid ones but write no depth, so they cannot
    // cut away others drawn after them.
    gl::DepthMask(GL_FALSE);

    // Soft shadows under things, all in one call, then everything see-through from back to
    // front.
    std::vector<Vertex2>& shade = vertices_;
    shade.clear();
    for (const auto& s : f.shadows) {
        if (!visible(s.layer) || s.strength <= 0) continue;
        // The quad is twice the radius across; its corners are half its diagonal away.
        if (!v.frustum.Sees(s.position, s.radius * 1.4143f)) {
            ++stats_.culled;
            continue;
        }
        // Lying on the ground: drawn a little nearer the eye, like the sprites, so kerbs and
        // pavements do not cut it.
        auto corner = [&](float u, float w) {
            // The quad lies flat at the shadow's own height, with `u` and `w` running from -1 to 1
            // across x and z.
            Vec3 p{s.position.x + u * s.radius, s.position.y, s.position.z + w * s.radius};
            p = p + (v.eye - p).Normalized() * SHADOW_LIFT;
            return Vertex2{p.x, p.y, p.z, u, w, 0.02f, 0.03f, 0.05f, s.strength};
        };
        for (auto [u, w] : {std::pair{-1.0f, -1.0f},
                            {1.0f, -1.0f},
                            {1.0f, 1.0f},
                            {-1.0f, -1.0f},
                            {1.0f, 1.0f},
                            {-1.0f, 1.0f}})
            shade.push_back(corner(u, w));
    }
    if (!shade.empty()) {
        gl::UseProgram(shadow_.id);
        gl::UniformMatrix4fv(shadow_.U("u_viewProj"), 1, GL_FALSE, v.viewProjection.m);
        StreamDraw(shade);
    }
    blended_.clear();
    for (const auto& s : f.sprites) {
        if (!visible(s.layer)) continue;
        if (!v.frustum.Sees(s.center, s.radius)) {
            ++stats_.culled;
            continue;
        }
        blended_.push_back(
            {&s, nullptr, s.sortingOrder, (s.center - v.eye).Length(), blended_.size()});
    }
    for (const auto* p : transparent_) {
        // The fourth column of the world matrix is the part's origin, and the distance is measured
        // from there. Parts sort as order 0, so sprites of negative order are painted before them
        // and those of positive order after.
        Vec3 c{p->world(0, 3), p->world(1, 3), p->world(2, 3)};
        blended_.push_back({nullptr, p, 0, (c - v.eye).Length(), blended_.size()});
    }
    // Sorted with the index as the last key: as stable as stable_sort, without its buffer.
    std::sort(blended_.begin(), blended_.end(), [](const Blended& a, const Blended& b) {
        // Order outranks distance: a sprite of order 1 at distance 50 is painted after one of
        // order 0 at distance 5. Within one order, 50 goes before 5.
        if (a.order != b.order) return a.order < b.order;
        if (a.distance != b.distance) return a.distance > b.distance;
        return a.index < b.index;
    });
    // 0 stands for "not known", so the first item always binds its program, whatever the shadows
    // left current.
    GLuint current = 0;
    for (const Blended& it : blended_) {
        if (it.sprite) {
            const auto& s = *it.sprite;
            // A ring lying in the world marks a zone: faint inside, a line at its edge.
            GlProgram* sprite =
                SpriteProgram(s.shape == SpriteShape::Ring ? ZONE_SHAPE : ShapeIndex(s.shape), v);
            if (!sprite) continue;
            // SpriteProgram may make a program current itself, but only at its first use in a
            // view, when `current` cannot hold that id yet. A mesh drawn in between changes
            // `current` too, so quadVao_ is bound again after it.
            if (current != sprite->id) {
                gl::UseProgram(sprite->id);
                gl::BindVertexArray(quadVao_);
                current = sprite->id;
            }
            gl::UniformMatrix4fv(sprite->U("u_model"), 1, GL_FALSE, s.world.m);
            gl::Uniform4f(sprite->U("u_color"), s.color.r, s.color.g, s.color.b, s.color.a);
            gl::Uniform1f(sprite->U("u_inner"), s.inner);
            gl::Uniform1f(sprite->U("u_fill"), s.fill);
            gl::DrawArrays(GL_TRIANGLES, 0, 6);
            ++stats_.drawCalls;
            stats_.triangles += 2;
        } else {
            if (current != meshProgram_->id) {
                gl::UseProgram(meshProgram_->id);
                current = meshProgram_->id;
            }
            DrawPart(*it.part);
        }
    }

    DrawBillboards(f, v, false);
    // Glowing billboards add their light to what is behind them, so their order among themselves
    // does not matter. The usual blending is put back afterwards.
    gl::BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    DrawBillboards(f, v, true);
    gl::BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    gl::DepthMask(GL_TRUE);
}

// Writes to the program in use, which must be meshProgram_. DrawJoined calls it once, so the first
// part's paint, light and arc settings serve the whole group.
void GlRenderer::SetLook(const FrameDraw::Part& p) {
    gl::Uniform4f(meshProgram_->U("u_paint"), p.paint.r, p.paint.g, p.paint.b, p.paint.a);
    gl::Uniform1f(meshProgram_->U("u_unlit"), p.unlit ? 1.0f : 0.0f);
    gl::Uniform1f(meshProgram_->U("u_arc"), p.arcFill);
}

// Packs the matrices end to end, 16 floats each, so the third one starts at float 32. Callers pass
// a count that JoinedInView has already held to Model::MAX_JOINED_PARTS.
void GlRenderer::GatherPartMatrices(const FrameDraw& f, size_t first, int n) {
    for (int i = 0; i < n; ++i) {
        const Mat4& m = f.parts[first + static_cast<size_t>(i)].world;
        std::copy(std::begin(m.m), std::end(m.m), partMatrices_ + 16 * i);
    }
}

// Counts the call and its triangles for the statistics. The right program and its uniforms must be
// set before, as DrawOutlines uses this with its own program.
void GlRenderer::DrawTriangles(const GlMeshStore::GpuMesh& g) {
    gl::BindVertexArray(g.vao);
    gl::DrawArrays(GL_TRIANGLES, 0, g.count);
    ++stats_.drawCalls;
    stats_.triangles += g.count / 3;
}

// Needs a part with a mesh, which DrawView checks before calling it or putting the part in
// transparent_.
void GlRenderer::DrawPart(const FrameDraw::Part& p) {
    const GlMeshStore::GpuMesh& g = meshes_.Upload(*p.mesh);
    gl::UniformMatrix4fv(meshProgram_->U("u_model"), 1, GL_FALSE, p.world.m);
    SetLook(p);
    DrawTriangles(g);
}

// Tells whether the parts from `first` on can be drawn as one mesh: 2 to MAX_JOINED_PARTS of them,
// all inside the list and all in the frustum, with the first part opaque. A negative count turns
// into a huge size_t and fails the upper limit.
bool GlRenderer::JoinedInView(const FrameDraw& f, size_t first, const FrameDraw::View& v) const {
    const FrameDraw::Part& p = f.parts[first];
    const size_t n = static_cast<size_t>(p.joinedParts);
    if (!p.joined || n < 2 || n > Model::MAX_JOINED_PARTS || first + n > f.parts.size() ||
        p.joined->vertices.empty() || p.paint.a < 0.999f)
        return false;
    for (size_t i = first; i < first + n; ++i)
        if (!v.frustum.Sees(f.parts[i].center, f.parts[i].radius)) return false;
    return true;
}

void GlRenderer::DrawJoined(const FrameDraw& f, size_t first) {
    const FrameDraw::Part& p = f.parts[first];
    const int n = p.joinedParts;
    GatherPartMatrices(f, first, n);
    const GlMeshStore::GpuMesh& g = meshes_.Upload(*p.joined);
    gl::UniformMatrix4fv(meshProgram_->U("u_parts"), n, GL_FALSE, partMatrices_);
    gl::Uniform1i(meshProgram_->U("u_partCount"), n);
    SetLook(p);
    DrawTriangles(g);
    // The count stays in the program, so it must go back to 0 or the next DrawPart, which sets
    // only u_model, would still be drawn with this group's count.
    gl::Uniform1i(meshProgram_->U("u_partCount"), 0);
}

// DrawView calls this twice, and each call takes only the billboards whose glow matches, because
// the two kinds need different blending.
void GlRenderer::DrawBillboards(const FrameDraw& f, const FrameDraw::View& v, bool glow) {
    std::vector<Vertex2>& verts = vertices_;
    verts.clear();
    for (const auto& b : f.billboards) {
        if (b.glow != glow) continue;
        if (b.layer >= 0 && b.layer < 32 && !(v.cullingMask & (1 << b.layer))) continue;
        // The angle is in degrees, but flip goes straight into the cosine as radians. A flip of 0
        // gives full width, and a quarter turn gives 0.35 of it, so paper never vanishes edge-on.
        float a = b.angle * DEG2RAD, c = std::cos(a), s = std::sin(a);
        // Paper turning over: its width shrinks and grows.
        float w = b.size * b.aspect * (glow ? 1.0f : (0.35f + 0.65f * std::fabs(std::cos(b.flip))));
        float h = b.size;
        // Half the width and half the height as vectors in the view's own plane, so the quad faces
        // the viewer. At 90 degrees the width runs along v.up and the height along -v.right.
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
    // Leaves the current program alone when there is nothing to draw.
    if (verts.empty()) return;
    gl::UseProgram(billboard_.id);
    gl::UniformMatrix4fv(billboard_.U("u_viewProj"), 1, GL_FALSE, v.viewProjection.m);
    gl::Uniform1f(billboard_.U("u_glow"), glow ? 1.0f : 0.0f);
    StreamDraw(verts);
}

// Takes lights in the frame's order until MAX_POINT_LIGHTS are found; later ones are left out,
// however near they are. Light number 2 fills position floats 6 to 8 and colour floats 8 to 11,
// the last of them its range.
int GlRenderer::GatherPointLights(const FrameDraw& f, const FrameDraw::View& v) {
    int n = 0;
    for (const auto& l : f.pointLights) {
        if (n == static_cast<int>(FrameDraw::MAX_POINT_LIGHTS)) break;
        if (l.layer >= 0 && l.layer < 32 && !(v.cullingMask & (1 << l.layer))) continue;
        float* p = lightPositions_ + 3 * n;
        float* c = lightColors_ + 4 * n;
        p[0] = l.position.x, p[1] = l.position.y, p[2] = l.position.z;
        c[0] = l.color.r, c[1] = l.color.g, c[2] = l.color.b, c[3] = l.range;
        ++n;
    }
    return n;
}

// Returns null when the shape's shader could not be built. The failure is remembered, so it is
// logged once and not tried again for each sprite. A shape number out of range is drawn as shape
// 0.
GlProgram* GlRenderer::SpriteProgram(int shape, const FrameDraw::View& v) {
    if (shape < 0 || shape > MAX_SHAPE) shape = 0;
    SpriteShapeProgram& s = spritePrograms_[shape];
    if (!s.program.id && !s.failed) {
        // Built at the first sprite of its shape: most frames use two or three of them.
        std::string error;
        if (!s.program.Build(SpriteProgramName(shape), error)) {
            Log::Error("The sprite shader for shape " + std::to_string(shape) +
                       " could not be built: " + error);
            s.failed = true;
        }
    }
    if (s.failed) return nullptr;
    if (s.view != viewNumber_) {
        // The view's matrix and eye, set once per view in each program that draws in it.
        gl::UseProgram(s.program.id);
        gl::UniformMatrix4fv(s.program.U("u_viewProj"), 1, GL_FALSE, v.viewProjection.m);
        gl::Uniform3f(s.program.U("u_eye"), v.eye.x, v.eye.y, v.eye.z);
        gl::Uniform1f(s.program.U("u_lift"), 0.14f);
        s.view = viewNumber_;
    }
    return &s.program;
}

// Only opaque parts with a mesh, a visible outline colour and a width above 0 get an outline.
void GlRenderer::DrawOutlines(const FrameDraw& f, const FrameDraw::View& v) {
    bool started = false;
    for (size_t i = 0; i < f.parts.size(); ++i) {
        const auto& p = f.parts[i];
        if (p.outline.a <= 0 || p.outlineWidth <= 0 || p.paint.a < 0.999f || !p.mesh ||
            p.mesh->vertices.empty())
            continue;
        if (p.layer >= 0 && p.layer < 32 && !(v.cullingMask & (1 << p.layer))) continue;
        // The same test as in DrawView, so a group drawn as one mesh also gets its outline as one.
        const bool whole = joinModels_ && JoinedInView(f, i, v);
        if (!whole && !v.frustum.Sees(p.center, p.radius)) continue;
        // The program is switched at the first outline found, so a view without outlines costs no
        // change of state.
        if (!started) {
            gl::UseProgram(outline_.id);
            gl::UniformMatrix4fv(outline_.U("u_viewProj"), 1, GL_FALSE, v.viewProjection.m);
            gl::Uniform3f(outline_.U("u_eye"), v.eye.x, v.eye.y, v.eye.z);
            started = true;
        }
        gl::Uniform1f(outline_.U("u_width"), p.outlineWidth);
        gl::Uniform4f(outline_.U("u_color"), p.outline.r, p.outline.g, p.outline.b, 1);
        const GlMeshStore::GpuMesh* g = nullptr;
        if (whole) {
            // The parts of one renderer share its outline.
            const int n = p.joinedParts;
            GatherPartMatrices(f, i, n);
            float centers[3 * Model::MAX_JOINED_PARTS];
            for (int k = 0; k < n; ++k) {
                const FrameDraw::Part& q = f.parts[i + static_cast<size_t>(k)];
                // The middle of the mesh's own bounds, before its world matrix is applied, as the
                // matrices are sent separately.
                Vec3 c = (q.mesh->boundsMin + q.mesh->boundsMax) * 0.5f;
                centers[3 * k] = c.x, centers[3 * k + 1] = c.y, centers[3 * k + 2] = c.z;
            }
            gl::UniformMatrix4fv(outline_.U("u_parts"), n, GL_FALSE, partMatrices_);
            gl::Uniform3fv(outline_.U("u_centers"), n, centers);
            gl::Uniform1i(outline_.U("u_partCount"), n);
            g = &meshes_.Upload(*p.joined);
            i += static_cast<size_t>(n) - 1;
        } else {
            Vec3 c = (p.mesh->boundsMin + p.mesh->boundsMax) * 0.5f;
            gl::UniformMatrix4fv(outline_.U("u_model"), 1, GL_FALSE, p.world.m);
            gl::Uniform3f(outline_.U("u_center"), c.x, c.y, c.z);
            // Undoes the count a joined group may have left in this program.
            gl::Uniform1i(outline_.U("u_partCount"), 0);
            g = &meshes_.Upload(*p.mesh);
        }
        DrawTriangles(*g);
    }
    // The program that was current on entry is made current again.
    if (started) gl::UseProgram(meshProgram_->id);
}

}  // namespace engine
