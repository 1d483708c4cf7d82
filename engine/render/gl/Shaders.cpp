#include "engine/render/gl/Shaders.h"

#include <cstdio>
#include <cstdlib>

namespace engine {

namespace {

// Bodies shared by desktop GL 3.3 and GLES 3.0; the version line is put in front.
//
// Every mesh has flat normals (a face's vertices share its normal), so the sun, the sky and
// the ambient light are the same at each of a face's vertices as at each of its pixels: they
// are worked out per vertex and the fragment shader only adds the fog. Point lights fall off
// with the distance to each pixel and stay per pixel, in the LAMPS variant, which also cuts
// arcs; the renderer picks it only for a view that has point lights or a part with an arc, so
// the common frame runs none of that code (a software rasteriser runs every branch of a
// shader for every pixel, taken or not).
constexpr const char* MESH_VS = R"(
in vec3 a_pos;
in vec3 a_normal;
in vec4 a_color;
in float a_paint;
in float a_part;
uniform mat4 u_viewProj;
uniform mat4 u_model;
// A model drawn whole: each vertex moves with its part's matrix.
uniform mat4 u_parts[16];
uniform int u_partCount;
uniform vec4 u_paint;
uniform vec3 u_lightDir;
uniform vec3 u_lightColor;
uniform vec3 u_ambient;
uniform float u_hemisphere;
uniform vec3 u_eye;
uniform float u_unlit;
out vec3 v_world;
out vec3 v_lit;
#ifdef LAMPS
out vec3 v_base;
out vec3 v_normal;
out vec3 v_local;
#endif
void main() {
    mat4 model = u_partCount > 0 ? u_parts[clamp(int(a_part + 0.5), 0, u_partCount - 1)] : u_model;
    vec4 w = model * vec4(a_pos, 1.0);
    vec3 base = a_paint > 0.0 ? min(u_paint.rgb * a_paint, vec3(1.0)) : a_color.rgb;
    // Lit from the side the eye is on.
    vec3 n = normalize(mat3(model) * a_normal);
    if (dot(n, u_eye - w.xyz) < 0.0) n = -n;
    float diffuse = max(dot(n, -u_lightDir), 0.0);
    float sky = 1.0 - u_hemisphere + u_hemisphere * n.y;
    bool lit = u_unlit < 0.5;
    v_lit = lit ? base * (u_ambient * sky + u_lightColor * diffuse * 0.78) : base;
    v_world = w.xyz;
#ifdef LAMPS
    v_base = lit ? base : vec3(0.0);
    v_normal = n;
    v_local = a_pos;
#endif
    gl_Position = u_viewProj * w;
}
)";

constexpr const char* MESH_FS = R"(
in vec3 v_world;
in vec3 v_lit;
#ifdef LAMPS
in vec3 v_base;
in vec3 v_normal;
in vec3 v_local;
uniform float u_arc;
// Point lights: position, and colour with the range in w.
uniform int u_pointCount;
uniform vec3 u_pointPos[8];
uniform vec4 u_pointColor[8];
#endif
uniform vec4 u_paint;
uniform vec3 u_eye;
uniform vec3 u_fogColor;
// Fog: where it starts and 1 / how far it takes to be whole.
uniform vec2 u_fog;
out vec4 o_color;
void main() {
    vec3 col = v_lit;
#ifdef LAMPS
    if (u_arc >= 0.0) {
        float a = atan(v_local.x, v_local.z);
        if (a < 0.0) a += 6.2831853;
        if (a > u_arc * 6.2831853) discard;
    }
    vec3 n = normalize(v_normal);
    vec3 lamps = vec3(0.0);
    for (int i = 0; i < 8; ++i) {
        if (i >= u_pointCount) break;
        vec3 l = u_pointPos[i] - v_world;
        float dist = length(l);
        float k = clamp(1.0 - dist / max(u_pointColor[i].w, 0.001), 0.0, 1.0);
        lamps += u_pointColor[i].rgb * (k * k) * (0.35 + 0.65 * max(dot(n, l / max(dist, 0.001)), 0.0));
    }
    col += v_base * lamps;
#endif
    float f = clamp((length(u_eye - v_world) - u_fog.x) * u_fog.y, 0.0, 1.0);
    o_color = vec4(mix(col, u_fogColor, f * f), u_paint.a);
}
)";

// The outline: the part grown outward from its centre and pushed a little away from the eye,
// so it shows only round the model's edge, in one flat colour.
constexpr const char* OUTLINE_VS = R"(
in vec3 a_pos;
in float a_part;
uniform mat4 u_viewProj;
uniform mat4 u_model;
uniform vec3 u_center;
// A model outlined whole: each part with its matrix and its own centre.
uniform mat4 u_parts[16];
uniform vec3 u_centers[16];
uniform int u_partCount;
uniform vec3 u_eye;
uniform float u_width;
void main() {
    int k = clamp(int(a_part + 0.5), 0, max(u_partCount - 1, 0));
    mat4 model = u_partCount > 0 ? u_parts[k] : u_model;
    vec3 center = u_partCount > 0 ? u_centers[k] : u_center;
    vec4 w = model * vec4(a_pos, 1.0);
    vec3 c = (model * vec4(center, 1.0)).xyz;
    vec3 out_ = w.xyz - c;
    float len = length(out_);
    w.xyz += (len > 1e-5 ? out_ / len : vec3(0.0, 1.0, 0.0)) * u_width;
    w.xyz += normalize(w.xyz - u_eye) * (u_width * 6.0);
    gl_Position = u_viewProj * w;
}
)";

// Lighting and fog are left out so the edge keeps one colour everywhere. No shape function is used
// here, and ShaderPrograms joins none to it.
constexpr const char* OUTLINE_FS = R"(
uniform vec4 u_color;
out vec4 o_color;
void main() {
    o_color = u_color;
}
)";

// A unit quad in x/z; shapes are cut by distance in the fragment shader.
constexpr const char* SPRITE_VS = R"(
in vec3 a_pos;
uniform mat4 u_viewProj;
uniform mat4 u_model;
uniform vec3 u_eye;
uniform float u_lift;
out vec2 v_uv;
void main() {
    vec4 w = u_model * vec4(a_pos, 1.0);
    // Lying on the ground: drawn as if a little nearer, so kerbs and pavements do not cut it.
    w.xyz += normalize(u_eye - w.xyz) * u_lift;
    v_uv = a_pos.xz * 2.0;
    gl_Position = u_viewProj * w;
}
)";

// Points run from -1 to 1 with the centre at 0. Edge gives 0.5 exactly on the outline and reaches
// 1 or 0 half of `aa` to either side. `min` of two distances joins shapes, and `max` with a
// negated one cuts a hole, as in the lock. Angle runs from +y towards +x. `inner` matters to
// shapes 2 and 3 only, `fill` to 3, 9 and 16; a cone with fill 0.25 spans 45 degrees to each side.
// Numbers without a test of their own, 0 and 6 among them, end as the plain square.
constexpr const char* SHAPES = R"(
float Edge(float d, float aa) { return clamp(0.5 - d / max(aa, 1e-4), 0.0, 1.0); }
float Fill(float d) { return Edge(d, max(fwidth(d), 1e-4)); }
float RoundBox(vec2 p, vec2 b, float r) {
    vec2 q = abs(p) - b + vec2(r);
    return min(max(q.x, q.y), 0.0) + length(max(q, 0.0)) - r;
}
float Star(vec2 p) {
    float a = atan(p.x, p.y);
    float seg = 6.2831853 / 5.0;
    float k = mod(a + seg * 0.5, seg) - seg * 0.5;
    float edge = mix(0.45, 1.0, pow(abs(cos(k * 2.5)), 3.0));
    return length(p) - edge;
}
float Angle(vec2 q) {
    float a = atan(q.x, q.y);
    return a < 0.0 ? a + 6.2831853 : a;
}
// 0 square, 1 circle, 2 ring, 3 arc, 4 gem, 5 arrow, 6 rounded, 7 star, 8 soft shadow,
// 9 range zone, 10 camera badge, 11 lock, 12 video-ad badge, 13 rays, 14 spinner, 15 tap mark,
// 16 cone (a sector `fill` of a turn wide about +y, fading outward, its sides drawn as lines)
float ShapeAlpha(int shape, vec2 q, float inner, float fill) {
    float r = length(q);
    float aa = max(fwidth(r), 1e-4);
    float disc = Edge(r - 1.0, aa);
    if (shape == 1) return disc;
    if (shape == 2) return disc * (1.0 - Edge(r - inner, aa));
    if (shape == 3) {
        if (Angle(q) > fill * 6.2831853) return 0.0;
        return disc * (1.0 - Edge(r - inner, aa));
    }
    if (shape == 4) return Fill(abs(q.x) + abs(q.y) - 1.0);
    if (shape == 5) return Fill(max(abs(q.x) * 1.6 + q.y * 0.8 - 0.8, -q.y - 0.9));
    if (shape == 7) return Fill(Star(q));
    if (shape == 8) return pow(1.0 - smoothstep(0.15, 1.0, r), 1.6);
    // A zone: faint inside (times `fill`), a clear line at its edge.
    if (shape == 9) return disc * mix(fill, 4.0, 1.0 - Edge(r - 0.955, aa));
    if (shape == 10) {
        float frame = abs(RoundBox(q, vec2(0.86), 0.3)) - 0.08;
        float lens = abs(r - 0.38) - 0.08;
        float dot = length(q - vec2(0.5, 0.5)) - 0.09;
        return Fill(min(min(frame, lens), dot));
    }
    if (shape == 11) {
        float body = RoundBox(q - vec2(0.0, -0.3), vec2(0.68, 0.52), 0.14);
        vec2 s = q - vec2(0.0, 0.22);
        float shackle = s.y > 0.0 ? abs(length(s) - 0.42) - 0.1 : abs(abs(s.x) - 0.42) - 0.1;
        float hole = length(q - vec2(0.0, -0.28)) - 0.12;
        return Fill(max(min(body, shackle), -hole));
    }
    if (shape == 12) {
        float box = RoundBox(q, vec2(0.95, 0.7), 0.2);
        float play = max(abs(q.y) * 1.5 + q.x * 0.9 - 0.45, -q.x - 0.3);
        return Fill(max(box, -play));
    }
    if (shape == 13) {
        float stripes = abs(fract(Angle(q) / 6.2831853 * 12.0) - 0.5) * 2.0;
        float wedge = smoothstep(0.45, 0.55, stripes);
        return wedge * (1.0 - smoothstep(0.15, 1.0, r));
    }
    if (shape == 14) {
        float band = disc * (1.0 - Edge(r - 0.68, aa));
        return band * clamp(Angle(q) / 6.2831853, 0.0, 1.0);
    }
    if (shape == 16) {
        float a = abs(atan(q.x, q.y));
        float halfWidth = clamp(fill, 0.0, 1.0) * 3.1415927;
        float side = r * sin(clamp(a - halfWidth, -1.5707963, 1.5707963));
        float inside = Edge(side, aa) * disc;
        float lines = Edge(abs(side) - 0.015, aa) * disc * step(a, halfWidth + 0.5);
        return max(inside * mix(0.75, 0.2, r), lines);
    }
    if (shape == 15) {
        float ring = disc * (1.0 - Edge(r - 0.78, aa)) * 0.65;
        return max(ring, Edge(r - 0.42, aa));
    }
    return Fill(max(abs(q.x), abs(q.y)) - 1.0);
}
)";

// One program per shape (SHAPE is defined in front), so a pixel runs only its shape's code.
constexpr const char* SPRITE_FS = R"(
in vec2 v_uv;
uniform vec4 u_color;
uniform float u_inner;
uniform float u_fill;
out vec4 o_color;
void main() {
    float a = ShapeAlpha(SHAPE, v_uv, u_inner, u_fill) * u_color.a;
    if (a < 0.003) discard;
    o_color = vec4(u_color.rgb, a);
}
)";

// Streamed quads: camera-facing particles (world positions) and UI (screen pixels, through
// an orthographic matrix). Position, u/v across the quad, colour.
constexpr const char* STREAM_VS = R"(
in vec3 a_pos;
in vec2 a_uv;
in vec4 a_color;
uniform mat4 u_viewProj;
out vec2 v_uv;
out vec4 v_color;
void main() {
    v_uv = a_uv;
    v_color = a_color;
    gl_Position = u_viewProj * vec4(a_pos, 1.0);
}
)";

// Soft shadows under things, streamed as quads across -1..1 in u/v (through the stream
// shader), each with its strength in its colour's alpha.
constexpr const char* SHADOW_FS = R"(
in vec2 v_uv;
in vec4 v_color;
out vec4 o_color;
void main() {
    float a = ShapeAlpha(8, v_uv, 0.0, 1.0) * v_color.a;
    if (a < 0.003) discard;
    o_color = vec4(v_color.rgb, a);
}
)";

// Here v_uv runs from 0 to 1, although SHADOW_FS gets -1 to 1 through the same vertex shader,
// hence the remapping. The glow fades from the centre, with 0.5 to the power 1.5, about 0.35, left
// at half radius. Without glow the quad is a solid square with a smoothed edge.
constexpr const char* BILLBOARD_FS = R"(
in vec2 v_uv;
in vec4 v_color;
uniform float u_glow;
out vec4 o_color;
void main() {
    vec2 q = v_uv * 2.0 - 1.0;
    float a;
    if (u_glow > 0.5) {
        a = pow(max(0.0, 1.0 - length(q)), 1.5);
    } else {
        float d = max(abs(q.x), abs(q.y)) - 1.0;
        a = clamp(0.5 - d / max(fwidth(d), 1e-4), 0.0, 1.0);
    }
    a *= v_color.a;
    if (a < 0.003) discard;
    o_color = vec4(v_color.rgb, a);
}
)";

// The UI in screen pixels: each quad says how it is drawn in its vertices. Style: mode (0 a
// shape, 1 distance-field text, 2 an RGBA picture), shape, fill method, clockwise; box: the
// quad's size in pixels, its corner radius, how much of it is filled.
constexpr const char* UI_VS = R"(
in vec3 a_pos;
in vec2 a_uv;
in vec4 a_color;
in vec4 a_style;
in vec4 a_box;
uniform mat4 u_viewProj;
out vec2 v_uv;
out vec4 v_color;
flat out vec4 v_style;
flat out vec4 v_box;
void main() {
    v_uv = a_uv;
    v_color = a_color;
    v_style = a_style;
    v_box = a_box;
    gl_Position = u_viewProj * vec4(a_pos, 1.0);
}
)";

// Built two ways: for every kind of quad, and (UI_SIMPLE) for runs of pictures, text, boxes
// and the cheap shapes (circle, ring, diamond, video-ad badge), whole or cut straight, which
// leaves out the other shapes' code. A shape drawn in both must come out the same: the same
// expressions as ShapeAlpha's.
constexpr const char* UI_FS = R"(
in vec2 v_uv;
in vec4 v_color;
flat in vec4 v_style;
flat in vec4 v_box;
uniform sampler2D u_tex;
uniform sampler2D u_font;
out vec4 o_color;
void main() {
    int mode = int(v_style.x + 0.5);
    int shape = int(v_style.y + 0.5);
    int fillMethod = int(v_style.z + 0.5);
    bool clockwise = v_style.w > 0.5;
    vec2 size = v_box.xy;
    float radius = v_box.z;
    float fill = v_box.w;
    float a = 1.0;
    if (mode == 2) {
        vec4 c = texture(u_tex, v_uv) * v_color;
        if (c.a < 0.003) discard;
        o_color = c;
        return;
    }
    if (mode == 1) {
        float d = texture(u_font, v_uv).r;
        float w = max(fwidth(d) * 0.75, 0.01);
        a = smoothstep(0.5 - w, 0.5 + w, d);
    } else {
        vec2 q = v_uv * 2.0 - 1.0;
        if (fillMethod == 1 && v_uv.x > fill) discard;
        if (fillMethod == 2 && v_uv.y > fill) discard;
#ifndef UI_SIMPLE
        if (fillMethod == 3) {
            float ang = atan(clockwise ? q.x : -q.x, q.y);
            if (ang < 0.0) ang += 6.2831853;
            if (ang > fill * 6.2831853) discard;
        }
#endif
        if (shape == 6 || (shape == 0 && radius > 0.0)) {
            vec2 p = (v_uv - 0.5) * size;
            float r = min(radius, min(size.x, size.y) * 0.5);
            a = clamp(0.5 - RoundBox(p, size * 0.5, r), 0.0, 1.0);
#ifdef UI_SIMPLE
        } else if (shape == 4) {
            a = Fill(abs(q.x) + abs(q.y) - 1.0);
        } else if (shape == 12) {
            float box = RoundBox(q, vec2(0.95, 0.7), 0.2);
            float play = max(abs(q.y) * 1.5 + q.x * 0.9 - 0.45, -q.x - 0.3);
            a = Fill(max(box, -play));
        } else if (shape != 0) {
            float r = length(q);
            float aa = max(fwidth(r), 1e-4);
            a = Edge(r - 1.0, aa);
            if (shape == 2) a *= 1.0 - Edge(r - 0.8, aa);
#else
        } else if (shape != 0) {
            a = ShapeAlpha(shape, q, 0.8, fill);
#endif
        }
    }
    a *= v_color.a;
    if (a < 0.003) discard;
    o_color = vec4(v_color.rgb, a);
}
)";
}  // namespace

std::string SpriteProgramName(int shape) {
    return "sprite_" + std::to_string(shape);
}

const std::vector<ShaderProgramSource>& ShaderPrograms() {
    // Every fragment shader sees the shape functions.
    static const std::vector<ShaderProgramSource> programs = [] {
        const std::vector<const char*> meshAttributes = {"a_pos", "a_normal", "a_color", "a_paint",
                                                         "a_part"};
        const std::vector<const char*> uiAttributes = {"a_pos", "a_uv", "a_color", "a_style",
                                                       "a_box"};
        std::vector<ShaderProgramSource> list = {
            {"mesh", MESH_VS, MESH_FS, meshAttributes},
            {"mesh_lamps", std::string("#define LAMPS\n") + MESH_VS,
             std::string("#define LAMPS\n") + MESH_FS, meshAttributes},
            {"shadow", STREAM_VS, std::string(SHAPES) + SHADOW_FS, {"a_pos", "a_uv", "a_color"}},
            {"billboard",
             STREAM_VS,
             std::string(SHAPES) + BILLBOARD_FS,
             {"a_pos", "a_uv", "a_color"}},
            {"ui", UI_VS, std::string(SHAPES) + UI_FS, uiAttributes},
            {"ui_simple", UI_VS, std::string("#define UI_SIMPLE\n") + SHAPES + UI_FS, uiAttributes},
            // The mesh program's attribute places, so joined meshes feed it their part indices.
            {"outline", OUTLINE_VS, OUTLINE_FS, meshAttributes},
        };
        for (int shape = 0; shape <= MAX_SHAPE; ++shape)
            list.push_back({SpriteProgramName(shape),
                            SPRITE_VS,
                            "#define SHAPE " + std::to_string(shape) + "\n" + SHAPES + SPRITE_FS,
                            {"a_pos"}});
        return list;
    }();
    return programs;
}

const ShaderProgramSource& FindShaderProgram(const std::string& name) {
    // Taking each entry by reference matters: the result refers into the static list and stays
    // valid, where a copy would be gone on return.
    for (const auto& p : ShaderPrograms())
        if (p.name == name) return p;
    // An unknown name is treated as a programming mistake: the message goes straight to stderr and
    // the process ends, so callers never have to handle a missing program. Names must match
    // exactly, including case.
    std::fprintf(stderr, "[error] no shader program named \"%s\" in engine/render/gl/Shaders.cpp\n",
                 name.c_str());
    std::abort();
}

}  // namespace engine
