/*
 * Turns simple shape calls into flat-shaded triangle lists and keeps the named models made from
 * them. Every MeshBuilder shape ends in Triangle, directly or through Quad, which appends to the
 * MeshData the builder refers to, with the current paint. Bounds are not kept up while shapes are
 * added, so ComputeBounds has to run after the last one, as SinglePartModel and Join do.
 * Registering a model stores only its function; a later lookup runs it, sets the name and joins
 * the parts. The library is one shared map without locking.
 */
#include "engine/render/Mesh.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>

namespace engine {

// The first part with exactly this name wins. The pointer leads into `parts`, so adding or
// removing parts can leave it dangling.
const ModelPart* Model::Part(const std::string& partName) const {
    for (auto& p : parts)
        if (p.name == partName) return &p;
    return nullptr;
}

void MeshBuilder::Triangle(Vec3 a, Vec3 b, Vec3 c, Color color) {
    // Corner order decides which way the face looks: edges (0,0,1) and (1,0,1), as in the plane
    // primitive, give the normal (0,1,0), and swapping b and c would turn it down. All three
    // vertices carry this one normal, so triangles can't share vertices.
    Vec3 n = Vec3::Cross(b - a, c - a).Normalized();
    out_.vertices.push_back({a, n, color, paint_});
    out_.vertices.push_back({b, n, color, paint_});
    out_.vertices.push_back({c, n, color, paint_});
}

void MeshBuilder::Quad(Vec3 a, Vec3 b, Vec3 c, Vec3 d, Color color) {
    // Split along the a-c diagonal, so the corners have to follow the outline in order. Each half
    // gets its own normal: corners that don't lie in one plane show as two facets.
    Triangle(a, b, c, color);
    Triangle(a, c, d, color);
}

void MeshBuilder::Box(Vec3 c, Vec3 s, Color color, float yawDegrees) {
    Quat r = Quat::AngleAxis(yawDegrees, Vec3::Up());
    Vec3 h = s * 0.5f;
    // Takes signs of -1 or 1 to pick a corner. The offset is turned first and moved to `c`
    // afterwards, so the yaw turns the box about its own centre.
    auto p = [&](float x, float y, float z) { return c + r * Vec3{x * h.x, y * h.y, z * h.z}; };
    Quad(p(-1, -1, 1), p(1, -1, 1), p(1, 1, 1), p(-1, 1, 1), color);      // +z
    Quad(p(1, -1, -1), p(-1, -1, -1), p(-1, 1, -1), p(1, 1, -1), color);  // -z
    Quad(p(1, -1, 1), p(1, -1, -1), p(1, 1, -1), p(1, 1, 1), color);      // +x
    Quad(p(-1, -1, -1), p(-1, -1, 1), p(-1, 1, 1), p(-1, 1, -1), color);  // -x
    Quad(p(-1, 1, 1), p(1, 1, 1), p(1, 1, -1), p(-1, 1, -1), color);      // +y
    Quad(p(-1, -1, -1), p(1, -1, -1), p(1, -1, 1), p(-1, -1, 1), color);  // -y
}

void MeshBuilder::TaperedBox(Vec3 b, Vec3 bs, Vec3 ts, float height, Color color) {
    // Only x and z of the two sizes count; the vertical extent is `height`, upwards from b.y.
    Vec3 hb = bs * 0.5f, ht = ts * 0.5f;
    auto lo = [&](float x, float z) { return Vec3{b.x + x * hb.x, b.y, b.z + z * hb.z}; };
    auto hi = [&](float x, float z) { return Vec3{b.x + x * ht.x, b.y + height, b.z + z * ht.z}; };
    Quad(lo(-1, 1), lo(1, 1), hi(1, 1), hi(-1, 1), color);
    Quad(lo(1, -1), lo(-1, -1), hi(-1, -1), hi(1, -1), color);
    Quad(lo(1, 1), lo(1, -1), hi(1, -1), hi(1, 1), color);
    Quad(lo(-1, -1), lo(-1, 1), hi(-1, 1), hi(-1, -1), color);
    Quad(hi(-1, 1), hi(1, 1), hi(1, -1), hi(-1, -1), color);
    Quad(lo(-1, -1), lo(1, -1), lo(1, 1), lo(-1, 1), color);
}

void MeshBuilder::Cylinder(Vec3 base, float radius, float height, int segments, Color color,
                           bool caps) {
    Vec3 top = base + Vec3{0, height, 0};
    for (int i = 0; i < segments; ++i) {
        // a1 is computed just as the next segment's a0, so neighbouring sides meet at identical
        // positions. With 16 segments each side spans 22.5 degrees; zero segments add nothing.
        float a0 = 2 * PI * i / segments, a1 = 2 * PI * (i + 1) / segments;
        Vec3 d0{std::sin(a0) * radius, 0, std::cos(a0) * radius};
        Vec3 d1{std::sin(a1) * radius, 0, std::cos(a1) * radius};
        Quad(base + d0, base + d1, top + d1, top + d0, color);
        if (caps) {
            // The caps run round the rim in opposite directions, so the top one faces up and the
            // bottom one down.
            Triangle(top, top + d0, top + d1, color);
            Triangle(base, base + d1, base + d0, color);
        }
    }
}

void MeshBuilder::CylinderX(Vec3 c, float radius, float width, int segments, Color color) {
    // `c` is the middle of the axis, not one end as in Cylinder, so half the width goes to each
    // side.
    Vec3 l = c - Vec3{width * 0.5f, 0, 0}, r = c + Vec3{width * 0.5f, 0, 0};
    for (int i = 0; i < segments; ++i) {
        float a0 = 2 * PI * i / segments, a1 = 2 * PI * (i + 1) / segments;
        Vec3 d0{0, std::cos(a0) * radius, std::sin(a0) * radius};
        Vec3 d1{0, std::cos(a1) * radius, std::sin(a1) * radius};
        Quad(l + d1, l + d0, r + d0, r + d1, color);
        Triangle(r, r + d1, r + d0, color);
        Triangle(l, l + d0, l + d1, color);
    }
}

void MeshBuilder::Cone(Vec3 base, float radius, float height, int segments, Color color) {
    Vec3 tip = base + Vec3{0, height, 0};
    for (int i = 0; i < segments; ++i) {
        float a0 = 2 * PI * i / segments, a1 = 2 * PI * (i + 1) / segments;
        Vec3 d0{std::sin(a0) * radius, 0, std::cos(a0) * radius};
        Vec3 d1{std::sin(a1) * radius, 0, std::cos(a1) * radius};
        Triangle(base + d0, base + d1, tip, color);
        Triangle(base, base + d1, base + d0, color);
    }
}

void MeshBuilder::Sphere(Vec3 c, Vec3 r, int rings, int segments, Color color) {
    auto p = [&](int ring, int seg) {
        // Ring 0 is the top pole and ring `rings` the bottom one, so there is one more row of
        // points than there are bands.
        float t = PI * ring / rings;
        float a = 2 * PI * seg / segments;
        return c + Vec3{std::sin(t) * std::sin(a) * r.x, std::cos(t) * r.y,
                        std::sin(t) * std::cos(a) * r.z};
    };
    for (int i = 0; i < rings; ++i)
        for (int j = 0; j < segments; ++j) {
            Vec3 a = p(i, j), b = p(i + 1, j), cc = p(i + 1, j + 1), d = p(i, j + 1);
            // At the poles two of the four corners coincide: a and d at the top, b and cc at the
            // bottom. One triangle there avoids a second of zero area, which would have no normal.
            // The sphere primitive, 8 rings by 14 segments, has 14 + 6 * 28 + 14 = 196 triangles.
            if (i == 0)
                Triangle(a, b, cc, color);
            else if (i == rings - 1)
                Triangle(a, b, d, color);
            else
                Quad(a, b, cc, d, color);
        }
}

void MeshBuilder::Disc(Vec3 c, float radius, int segments, Color color) {
    for (int i = 0; i < segments; ++i) {
        float a0 = 2 * PI * i / segments, a1 = 2 * PI * (i + 1) / segments;
        Triangle(c, c + Vec3{std::sin(a0) * radius, 0, std::cos(a0) * radius},
                 c + Vec3{std::sin(a1) * radius, 0, std::cos(a1) * radius}, color);
    }
}

void MeshBuilder::Arc(Vec3 c, float inner, float outer, float degrees, int segments, Color color) {
    // Anything above a full turn is cut to 360, so the ring can't overlap itself. The segments
    // divide the sweep, not the circle: 90 degrees in 6 segments gives steps of 15.
    float sweep = std::clamp(degrees, 0.0f, 360.0f) * DEG2RAD;
    if (sweep <= 0) return;
    for (int i = 0; i < segments; ++i) {
        float a0 = sweep * i / segments, a1 = sweep * (i + 1) / segments;
        // Clockwise from +z seen from above: +z towards +x.
        Vec3 d0{std::sin(a0), 0, std::cos(a0)}, d1{std::sin(a1), 0, std::cos(a1)};
        Quad(c + d0 * inner, c + d1 * inner, c + d1 * outer, c + d0 * outer, color);
    }
}

void MeshBuilder::Octahedron(Vec3 c, Vec3 r, Color color) {
    Vec3 top = c + Vec3{0, r.y, 0}, bottom = c - Vec3{0, r.y, 0};
    Vec3 ring[4] = {c + Vec3{r.x, 0, 0}, c + Vec3{0, 0, r.z}, c - Vec3{r.x, 0, 0},
                    c - Vec3{0, 0, r.z}};
    for (int i = 0; i < 4; ++i) {
        // The index wraps so that the fourth edge closes the ring.
        Vec3 a = ring[i], b = ring[(i + 1) % 4];
        Triangle(top, b, a, color);
        Triangle(bottom, a, b, color);
    }
}

void ComputeBounds(MeshData& m) {
    if (m.vertices.empty()) {
        m.boundsMin = m.boundsMax = {};
        return;
    }
    // Starting from a real vertex instead of zero keeps the origin out of the box when the mesh
    // lies away from it.
    Vec3 lo = m.vertices[0].position, hi = lo;
    for (auto& v : m.vertices) {
        lo = {std::min(lo.x, v.position.x), std::min(lo.y, v.position.y),
              std::min(lo.z, v.position.z)};
        hi = {std::max(hi.x, v.position.x), std::max(hi.y, v.position.y),
              std::max(hi.z, v.position.z)};
    }
    m.boundsMin = lo;
    m.boundsMax = hi;
}

Model SinglePartModel(const std::string& name, const std::function<void(MeshBuilder&)>& build,
                      float shadowRadius, Color defaultPaint) {
    Model m;
    m.name = name;
    m.shadowRadius = shadowRadius;
    m.defaultPaint = defaultPaint;
    ModelPart p;
    p.name = "body";
    // The builder writes straight into p.mesh, so `p` is moved into the model only after building
    // and bounds are done.
    MeshBuilder b(p.mesh);
    // Set before `build` runs, so it is just a default that the callback can change.
    b.SetPaint(1);
    build(b);
    ComputeBounds(p.mesh);
    m.parts.push_back(std::move(p));
    return m;
}

namespace {

constexpr Color WHITE{1, 1, 1, 1};

struct Entry {
    MeshLibrary::Builder build;
    std::optional<Model> model;  // built at the first lookup
};

// The unit primitives every program has; the layers above add their own models.
std::map<std::string, Entry> Primitives() {
    std::map<std::string, Entry> all;
    auto add = [&](const std::string& name, std::function<void(MeshBuilder&)> build) {
        // Captured by value, because the stored builder runs after this call has returned.
        all[name].build = [name, build] { return SinglePartModel(name, build); };
    };
    add("cube", [](MeshBuilder& b) { b.Box({0, 0, 0}, {1, 1, 1}, WHITE); });
    add("cylinder", [](MeshBuilder& b) { b.Cylinder({0, -1, 0}, 0.5f, 2, 16, WHITE); });
    add("sphere", [](MeshBuilder& b) { b.Sphere({0, 0, 0}, {0.5f, 0.5f, 0.5f}, 8, 14, WHITE); });
    // Two units tall: the tube spans y = -0.5 to 0.5 and the spheres reach on to -1 and 1. The
    // tube's caps are left out because they would lie inside the spheres.
    add("capsule", [](MeshBuilder& b) {
        b.Cylinder({0, -0.5f, 0}, 0.5f, 1, 14, WHITE, false);
        b.Sphere({0, 0.5f, 0}, {0.5f, 0.5f, 0.5f}, 6, 14, WHITE);
        b.Sphere({0, -0.5f, 0}, {0.5f, 0.5f, 0.5f}, 6, 14, WHITE);
    });
    add("plane", [](MeshBuilder& b) {
        // 1 x 1, facing up; scaled to size in the scene.
        b.Quad({-0.5f, 0, -0.5f}, {-0.5f, 0, 0.5f}, {0.5f, 0, 0.5f}, {0.5f, 0, -0.5f}, WHITE);
    });
    add("cone", [](MeshBuilder& b) { b.Cone({0, -0.5f, 0}, 0.5f, 1, 16, WHITE); });
    add("disc", [](MeshBuilder& b) { b.Disc({0, 0, 0}, 0.5f, 24, WHITE); });
    add("arc", [](MeshBuilder& b) { b.Arc({0, 0, 0}, 0.38f, 0.5f, 360, 32, WHITE); });
    return all;
}

void Join(Model& m) {
    m.joined.vertices.clear();
    if (m.parts.size() < 2 || m.parts.size() > Model::MAX_JOINED_PARTS) return;
    // Each vertex is copied, so marking it leaves the part's own mesh unchanged. The index is at
    // most 15, which a float holds exactly.
    for (size_t i = 0; i < m.parts.size(); ++i)
        for (MeshVertex v : m.parts[i].mesh.vertices) {
            v.part = static_cast<float>(i);
            m.joined.vertices.push_back(v);
        }
    ComputeBounds(m.joined);
}

std::map<std::string, Entry>& Library() {
    // Created at first use, so models can be registered from static initialisers in other source
    // files, whatever order those run in.
    static std::map<std::string, Entry> library = Primitives();
    return library;
}
}  // namespace

void MeshLibrary::Register(const std::string& name, Builder build) {
    // An existing entry is left untouched, so a clash throws without harming the first model.
    auto [it, added] = Library().try_emplace(name);
    if (!added)
        throw std::logic_error("mesh library: the model \"" + name + "\" is already registered");
    it->second.build = std::move(build);
}

// A model already built is returned at once, even while later registrations still wait; those are
// built when a name that isn't built yet is looked up.
const Model* MeshLibrary::Get(const std::string& name) {
    auto& library = Library();
    auto it = library.find(name);
    if (it == library.end()) return nullptr;
    // Everything registered is built together, so no model is first built mid-level.
    if (!it->second.model)
        for (auto& [n, e] : library)
            if (!e.model) {
                // If a builder throws, its entry stays unbuilt and a later lookup tries it again.
                e.model = e.build();
                e.model->name = n;
                Join(*e.model);
            }
    // Entries are never removed and a map doesn't move its nodes, so this pointer stays valid
    // while more models register.
    return &*it->second.model;
}

bool MeshLibrary::Has(const std::string& name) {
    return Library().count(name) > 0;
}

std::vector<std::string> MeshLibrary::Names() {
    std::vector<std::string> names;
    // A std::map iterates in key order, so the names come out sorted.
    for (auto& [name, entry] : Library()) names.push_back(name);
    return names;
}

}  // namespace engine
