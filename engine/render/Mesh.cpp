#include "engine/render/Mesh.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <mutex>

namespace engine {

const ModelPart* Model::Part(const std::string& partName) const {
    for (auto& p : parts)
        if (p.name == partName) return &p;
    return nullptr;
}

void MeshBuilder::Triangle(Vec3 a, Vec3 b, Vec3 c, Color color) {
    Vec3 n = Vec3::Cross(b - a, c - a).Normalized();
    out_.vertices.push_back({a, n, color, paint_});
    out_.vertices.push_back({b, n, color, paint_});
    out_.vertices.push_back({c, n, color, paint_});
}

void MeshBuilder::Quad(Vec3 a, Vec3 b, Vec3 c, Vec3 d, Color color) {
    Triangle(a, b, c, color);
    Triangle(a, c, d, color);
}

void MeshBuilder::Box(Vec3 c, Vec3 s, Color color, float yawDegrees) {
    Quat r = Quat::AngleAxis(yawDegrees, Vec3::Up());
    Vec3 h = s * 0.5f;
    auto p = [&](float x, float y, float z) { return c + r * Vec3{x * h.x, y * h.y, z * h.z}; };
    Quad(p(-1, -1, 1), p(1, -1, 1), p(1, 1, 1), p(-1, 1, 1), color);      // +z
    Quad(p(1, -1, -1), p(-1, -1, -1), p(-1, 1, -1), p(1, 1, -1), color);  // -z
    Quad(p(1, -1, 1), p(1, -1, -1), p(1, 1, -1), p(1, 1, 1), color);      // +x
    Quad(p(-1, -1, -1), p(-1, -1, 1), p(-1, 1, 1), p(-1, 1, -1), color);  // -x
    Quad(p(-1, 1, 1), p(1, 1, 1), p(1, 1, -1), p(-1, 1, -1), color);      // +y
    Quad(p(-1, -1, -1), p(1, -1, -1), p(1, -1, 1), p(-1, -1, 1), color);  // -y
}

void MeshBuilder::TaperedBox(Vec3 b, Vec3 bs, Vec3 ts, float height, Color color) {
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
        float a0 = 2 * PI * i / segments, a1 = 2 * PI * (i + 1) / segments;
        Vec3 d0{std::sin(a0) * radius, 0, std::cos(a0) * radius};
        Vec3 d1{std::sin(a1) * radius, 0, std::cos(a1) * radius};
        Quad(base + d0, base + d1, top + d1, top + d0, color);
        if (caps) {
            Triangle(top, top + d0, top + d1, color);
            Triangle(base, base + d1, base + d0, color);
        }
    }
}

void MeshBuilder::CylinderX(Vec3 c, float radius, float width, int segments, Color color) {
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
        float t = PI * ring / rings;
        float a = 2 * PI * seg / segments;
        return c + Vec3{std::sin(t) * std::sin(a) * r.x, std::cos(t) * r.y,
                        std::sin(t) * std::cos(a) * r.z};
    };
    for (int i = 0; i < rings; ++i)
        for (int j = 0; j < segments; ++j) {
            Vec3 a = p(i, j), b = p(i + 1, j), cc = p(i + 1, j + 1), d = p(i, j + 1);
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

namespace {

constexpr Color WHITE{1, 1, 1, 1};
constexpr Color SKIN{0.93f, 0.74f, 0.6f, 1};
constexpr Color BLACK{0.06f, 0.06f, 0.07f, 1};
constexpr Color SHOE{0.12f, 0.1f, 0.09f, 1};

// One part; painted in the material's colour throughout unless `build` says otherwise.
Model Single(const std::string& name, const std::function<void(MeshBuilder&)>& build,
             float shadow = 0, Color defaultPaint = WHITE) {
    Model m;
    m.name = name;
    m.shadowRadius = shadow;
    m.defaultPaint = defaultPaint;
    ModelPart p;
    p.name = "body";
    MeshBuilder b(p.mesh);
    b.SetPaint(1);
    build(b);
    ComputeBounds(p.mesh);
    m.parts.push_back(std::move(p));
    return m;
}

// The look of a person. The paints say which regions take the material's colour (and how
// much darker); 0 keeps the colour given here.
struct Outfit {
    Color jacket, shirt, trousers, shoes = SHOE, skin = SKIN, hair;
    float jacketPaint = 0, trousersPaint = 0, hatPaint = 0;
    enum class Head { Hair, Cap, Hat } head = Head::Hair;
    Color hat, hatBand;
    bool bandana = false;  // a bandit's scarf over the lower face, knotted at the back
    bool badge = false;    // a gold badge on the chest
    bool tie = false;
    bool pistol = false;    // in the right hand
    bool moneyBag = false;  // on the back
    Color accent;           // tie, bandana and hat band
};

// A stylised person about 1.8 high, split into parts that poses turn about their joints.
Model Person(const std::string& name, const Outfit& o, Color defaultPaint) {
    Model m;
    m.name = name;
    m.shadowRadius = 0.45f;
    m.defaultPaint = defaultPaint;
    auto part = [&](const char* n, Vec3 pivot, const std::function<void(MeshBuilder&)>& build) {
        ModelPart p;
        p.name = n;
        p.pivot = pivot;
        MeshBuilder b(p.mesh);
        build(b);
        ComputeBounds(p.mesh);
        m.parts.push_back(std::move(p));
    };
    const float hipY = 0.86f, shoulderY = 1.42f, neckY = 1.5f;
    part("torso", {0, hipY, 0}, [&](MeshBuilder& b) {
        b.SetPaint(o.jacketPaint);
        b.TaperedBox({0, hipY - 0.04f, 0}, {0.44f, 0, 0.26f}, {0.54f, 0, 0.3f}, 0.62f, o.jacket);
        b.SetPaint(0);
        // Shirt front and collar.
        b.TaperedBox({0, 1.18f, 0.13f}, {0.1f, 0, 0.04f}, {0.2f, 0, 0.04f}, 0.3f, o.shirt);
        if (o.tie)
            b.TaperedBox({0, 1.06f, 0.16f}, {0.08f, 0, 0.03f}, {0.05f, 0, 0.03f}, 0.36f, o.accent);
        if (o.badge) b.Box({-0.14f, 1.32f, 0.155f}, {0.08f, 0.09f, 0.02f}, {1.0f, 0.82f, 0.2f, 1});
        if (o.moneyBag) {
            const Color sack{0.62f, 0.5f, 0.3f, 1};
            b.Sphere({0, 1.12f, -0.27f}, {0.25f, 0.3f, 0.17f}, 5, 8, sack);
            b.Cylinder({0, 1.38f, -0.25f}, 0.07f, 0.1f, 6, {0.5f, 0.4f, 0.24f, 1});
            b.Box({0, 1.15f, -0.44f}, {0.12f, 0.16f, 0.02f},
                  {0.22f, 0.55f, 0.25f, 1});  // "$" patch
        }
        // Belt and neck.
        b.Box({0, hipY + 0.02f, 0}, {0.46f, 0.07f, 0.28f}, BLACK);
        b.Cylinder({0, 1.44f, 0}, 0.08f, 0.1f, 8, o.skin);
    });
    part("head", {0, neckY, 0}, [&](MeshBuilder& b) {
        b.Sphere({0, 1.67f, 0.01f}, {0.15f, 0.17f, 0.16f}, 6, 10, o.skin);
        // Nose, so the facing reads from above.
        b.Box({0, 1.65f, 0.16f}, {0.05f, 0.06f, 0.06f}, o.skin);
        if (o.bandana) {
            b.TaperedBox({0, 1.53f, 0.02f}, {0.3f, 0, 0.3f}, {0.33f, 0, 0.34f}, 0.12f, o.accent);
            b.Box({0, 1.6f, -0.19f}, {0.1f, 0.08f, 0.06f}, o.accent);  // knot
            b.Box({0.04f, 1.52f, -0.22f}, {0.05f, 0.14f, 0.03f}, o.accent);
        }
        switch (o.head) {
            case Outfit::Head::Hair:
                b.Sphere({0, 1.73f, -0.02f}, {0.155f, 0.12f, 0.16f}, 4, 10, o.hair);
                break;
            case Outfit::Head::Cap:
                b.SetPaint(o.hatPaint);
                b.Cylinder({0, 1.75f, 0}, 0.165f, 0.1f, 10, o.hat);
                b.SetPaint(0);
                b.Box({0, 1.77f, 0.17f}, {0.26f, 0.03f, 0.14f}, BLACK);  // visor
                b.Box({0, 1.81f, 0.15f}, {0.06f, 0.05f, 0.03f}, {1.0f, 0.82f, 0.2f, 1});
                break;
            case Outfit::Head::Hat:
                b.Cylinder({0, 1.76f, 0}, 0.28f, 0.03f, 12, o.hat);      // brim
                b.Cylinder({0, 1.78f, 0}, 0.16f, 0.17f, 10, o.hat);      // crown
                b.Cylinder({0, 1.79f, 0}, 0.166f, 0.06f, 10, o.accent);  // band
                break;
        }
    });
    for (int side : {-1, 1}) {
        float x = 0.33f * side;
        bool right = side > 0;
        part(right ? "armR" : "armL", {x, shoulderY, 0}, [&](MeshBuilder& b) {
            b.SetPaint(o.jacketPaint);
            b.TaperedBox({x, shoulderY - 0.58f, 0}, {0.11f, 0, 0.12f}, {0.14f, 0, 0.15f}, 0.62f,
                         o.jacket);
            b.SetPaint(0);
            b.Sphere({x, shoulderY - 0.64f, 0}, {0.065f, 0.07f, 0.065f}, 4, 6, o.skin);
            if (right && o.pistol) {
                b.Box({x, shoulderY - 0.74f, 0.03f}, {0.05f, 0.2f, 0.09f}, BLACK);
                b.Box({x, shoulderY - 0.66f, 0.07f}, {0.045f, 0.08f, 0.06f}, BLACK);
            }
        });
        float lx = 0.12f * side;
        part(right ? "legR" : "legL", {lx, hipY, 0}, [&](MeshBuilder& b) {
            b.SetPaint(o.trousersPaint);
            b.TaperedBox({lx, 0.08f, 0}, {0.15f, 0, 0.17f}, {0.19f, 0, 0.21f}, hipY - 0.06f,
                         o.trousers);
            b.SetPaint(0);
            b.Box({lx, 0.05f, 0.05f}, {0.16f, 0.1f, 0.3f}, o.shoes);
        });
    }
    return m;
}

Model Car() {
    Model m;
    m.name = "car";
    m.shadowRadius = 1.6f;
    m.defaultPaint = {0.12f, 0.13f, 0.16f, 1};
    const Color glass{0.3f, 0.42f, 0.52f, 1}, trim{0.08f, 0.08f, 0.09f, 1},
        chrome{0.8f, 0.8f, 0.82f, 1};
    ModelPart body;
    body.name = "body";
    {
        MeshBuilder b(body.mesh);
        b.SetPaint(1);
        b.Box({0, 0.55f, 0}, {1.8f, 0.5f, 4.2f}, WHITE);
        b.Box({0, 1.36f, -0.2f}, {1.42f, 0.04f, 1.52f}, WHITE);  // roof
        b.SetPaint(0);
        b.TaperedBox({0, 0.8f, -0.2f}, {1.7f, 0, 2.2f}, {1.4f, 0, 1.5f}, 0.55f, glass);
        b.Box({0, 0.42f, 2.12f}, {1.84f, 0.22f, 0.08f}, trim);  // bumpers
        b.Box({0, 0.42f, -2.12f}, {1.84f, 0.22f, 0.08f}, trim);
        b.Box({0, 0.8f, 1.62f}, {1.5f, 0.02f, 0.5f}, {0.9f, 0.72f, 0.1f, 1});  // racing stripe
        for (int s : {-1, 1}) {
            b.Box({0.62f * s, 0.62f, 2.11f}, {0.3f, 0.14f, 0.04f}, {1, 0.95f, 0.7f, 1});
            b.Box({0.66f * s, 0.62f, -2.11f}, {0.26f, 0.12f, 0.04f}, {0.9f, 0.1f, 0.1f, 1});
            b.Box({0.91f * s, 0.7f, 0.4f}, {0.03f, 0.04f, 0.2f}, chrome);  // handles
        }
        ComputeBounds(body.mesh);
    }
    m.parts.push_back(std::move(body));
    const float wx = 0.82f, wz = 1.35f, wr = 0.36f;
    const char* names[] = {"wheelFL", "wheelFR", "wheelRL", "wheelRR"};
    int i = 0;
    for (float z : {wz, -wz})
        for (int s : {-1, 1}) {
            ModelPart w;
            w.name = names[i++];
            w.pivot = {wx * s, wr, z};
            MeshBuilder b(w.mesh);
            b.CylinderX(w.pivot, wr, 0.28f, 10, trim);
            b.CylinderX(w.pivot + Vec3{0.15f * s, 0, 0}, 0.18f, 0.02f, 8, chrome);
            ComputeBounds(w.mesh);
            m.parts.push_back(std::move(w));
        }
    return m;
}

std::map<std::string, Model> BuildAll() {
    std::map<std::string, Model> all;
    auto add = [&](Model m) {
        std::string n = m.name;
        all.emplace(n, std::move(m));
    };
    add(Single("cube", [](MeshBuilder& b) { b.Box({0, 0, 0}, {1, 1, 1}, WHITE); }));
    add(Single("cylinder", [](MeshBuilder& b) { b.Cylinder({0, -1, 0}, 0.5f, 2, 16, WHITE); }));
    add(Single("sphere", [](MeshBuilder& b) {
        b.Sphere({0, 0, 0}, {0.5f, 0.5f, 0.5f}, 8, 14, WHITE);
    }));
    add(Single("capsule", [](MeshBuilder& b) {
        b.Cylinder({0, -0.5f, 0}, 0.5f, 1, 14, WHITE, false);
        b.Sphere({0, 0.5f, 0}, {0.5f, 0.5f, 0.5f}, 6, 14, WHITE);
        b.Sphere({0, -0.5f, 0}, {0.5f, 0.5f, 0.5f}, 6, 14, WHITE);
    }));
    add(Single("plane", [](MeshBuilder& b) {
        // 1 x 1, facing up; scaled to size in the scene.
        b.Quad({-0.5f, 0, -0.5f}, {-0.5f, 0, 0.5f}, {0.5f, 0, 0.5f}, {0.5f, 0, -0.5f}, WHITE);
    }));
    add(Single("cone", [](MeshBuilder& b) { b.Cone({0, -0.5f, 0}, 0.5f, 1, 16, WHITE); }));
    add(Single("disc", [](MeshBuilder& b) { b.Disc({0, 0, 0}, 0.5f, 24, WHITE); }));
    add(Single("arc", [](MeshBuilder& b) { b.Arc({0, 0, 0}, 0.38f, 0.5f, 360, 32, WHITE); }));

    Outfit villain;  // dark suit, black hat, a red bandit's scarf, a sack of money
    villain.jacket = villain.trousers = WHITE;
    villain.jacketPaint = 1;
    villain.trousersPaint = 0.7f;
    villain.shirt = {0.92f, 0.92f, 0.9f, 1};
    villain.head = Outfit::Head::Hat;
    villain.hat = {0.07f, 0.06f, 0.08f, 1};
    villain.accent = {0.86f, 0.1f, 0.1f, 1};
    villain.bandana = villain.tie = villain.moneyBag = true;
    add(Person("villain", villain, {0.2f, 0.2f, 0.22f, 1}));

    Outfit hostage;  // bright clothes, hands up
    hostage.jacket = WHITE;
    hostage.jacketPaint = 1;
    hostage.shirt = {1, 0.95f, 0.75f, 1};
    hostage.trousers = {0.35f, 0.6f, 0.9f, 1};
    hostage.shoes = {0.95f, 0.95f, 0.95f, 1};
    hostage.hair = {0.45f, 0.26f, 0.12f, 1};
    add(Person("hostage", hostage, {0.95f, 0.62f, 0.3f, 1}));

    Outfit police;  // blue uniform, cap, badge, pistol
    police.jacket = police.trousers = police.hat = WHITE;
    police.jacketPaint = 1;
    police.trousersPaint = 0.5f;
    police.hatPaint = 0.45f;
    police.shirt = {0.55f, 0.72f, 0.95f, 1};
    police.head = Outfit::Head::Cap;
    police.badge = police.pistol = true;
    add(Person("police", police, {0.16f, 0.28f, 0.62f, 1}));

    add(Car());
    add(Single("cardoor",
               [](MeshBuilder& b) {
                   // Hinged at its front edge (local origin), spanning backwards along -z.
                   b.Box({0, 0, -0.5f}, {0.06f, 0.5f, 1.0f}, WHITE);
                   b.SetPaint(0);
                   b.Box({0, 0.4f, -0.45f}, {0.05f, 0.34f, 0.85f}, {0.3f, 0.42f, 0.52f, 1});
               },
               0, {0.12f, 0.13f, 0.16f, 1}));
    add(Single("gem",
               [](MeshBuilder& b) {
                   b.Octahedron({0, 0.35f, 0}, {0.26f, 0.32f, 0.26f}, WHITE);
                   b.SetPaint(1.3f);
                   b.Octahedron({0, 0.35f, 0}, {0.18f, 0.36f, 0.18f}, WHITE);
               },
               0.25f, {0.25f, 0.95f, 0.75f, 1}));
    add(Single("key",
               [](MeshBuilder& b) {
                   b.CylinderX({0, 0.45f, 0}, 0.16f, 0.06f, 10, WHITE);  // bow
                   b.Box({0, 0.45f, 0.36f}, {0.06f, 0.07f, 0.46f}, WHITE);
                   b.Box({0, 0.38f, 0.52f}, {0.06f, 0.1f, 0.06f}, WHITE);
                   b.Box({0, 0.38f, 0.42f}, {0.06f, 0.08f, 0.05f}, WHITE);
               },
               0.25f, {1.0f, 0.8f, 0.2f, 1}));
    add(Single("tree",
               [](MeshBuilder& b) {
                   b.SetPaint(0);
                   b.Cylinder({0, 0, 0}, 0.14f, 1.2f, 7, {0.45f, 0.3f, 0.18f, 1});
                   b.SetPaint(1);
                   b.Sphere({0, 1.9f, 0}, {0.95f, 0.85f, 0.95f}, 4, 7, WHITE);
                   b.SetPaint(1.18f);
                   b.Sphere({0.35f, 2.45f, 0.1f}, {0.55f, 0.5f, 0.55f}, 3, 6, WHITE);
               },
               0.9f, {0.3f, 0.55f, 0.28f, 1}));
    add(Single("lamp",
               [](MeshBuilder& b) {
                   b.Cylinder({0, 0, 0}, 0.14f, 0.3f, 8, WHITE);
                   b.Cylinder({0, 0.3f, 0}, 0.06f, 3.4f, 8, WHITE);
                   b.Box({0, 3.7f, 0.3f}, {0.08f, 0.08f, 0.7f}, WHITE);
                   b.Box({0, 3.62f, 0.6f}, {0.32f, 0.12f, 0.4f}, WHITE);
                   b.SetPaint(0);
                   b.Box({0, 3.54f, 0.6f}, {0.26f, 0.04f, 0.32f}, {1.0f, 0.95f, 0.7f, 1});
               },
               0.3f, {0.3f, 0.3f, 0.32f, 1}));
    add(Single("building",
               [](MeshBuilder& b) {
                   // 1 x 1 footprint, 1 high: scaled in the scene; windows in bands.
                   b.Box({0, 0.5f, 0}, {1, 1, 1}, WHITE);
                   b.SetPaint(0);
                   const Color window{0.35f, 0.5f, 0.62f, 1};
                   for (int floor = 0; floor < 4; ++floor) {
                       float y = 0.18f + floor * 0.22f;
                       for (int s : {-1, 1}) {
                           b.Box({0, y, 0.501f * s}, {0.82f, 0.09f, 0.004f}, window);
                           b.Box({0.501f * s, y, 0}, {0.004f, 0.09f, 0.82f}, window);
                       }
                   }
                   b.SetPaint(0.65f);
                   b.Box({0, 1.01f, 0}, {1.04f, 0.03f, 1.04f}, WHITE);
               },
               0, {0.86f, 0.78f, 0.68f, 1}));
    add(Single("bench",
               [](MeshBuilder& b) {
                   b.Box({0, 0.45f, 0}, {1.6f, 0.06f, 0.45f}, WHITE);
                   b.Box({0, 0.75f, -0.2f}, {1.6f, 0.3f, 0.05f}, WHITE);
                   b.SetPaint(0);
                   for (int s : {-1, 1})
                       b.Box({0.7f * s, 0.22f, 0}, {0.06f, 0.45f, 0.4f}, {0.2f, 0.2f, 0.22f, 1});
               },
               0.5f, {0.6f, 0.38f, 0.2f, 1}));
    add(Single("hydrant",
               [](MeshBuilder& b) {
                   b.Cylinder({0, 0, 0}, 0.16f, 0.6f, 8, WHITE);
                   b.Sphere({0, 0.62f, 0}, {0.16f, 0.12f, 0.16f}, 3, 8, WHITE);
                   b.SetPaint(0.85f);
                   b.CylinderX({0, 0.42f, 0}, 0.06f, 0.46f, 6, WHITE);
               },
               0.2f, {0.85f, 0.15f, 0.12f, 1}));
    add(Single("bin",
               [](MeshBuilder& b) {
                   b.Cylinder({0, 0, 0}, 0.3f, 0.8f, 10, WHITE);
                   b.SetPaint(0.8f);
                   b.Cylinder({0, 0.8f, 0}, 0.33f, 0.06f, 10, WHITE);
               },
               0.3f, {0.25f, 0.45f, 0.3f, 1}));
    return all;
}

const std::map<std::string, Model>& All() {
    static const std::map<std::string, Model> all = BuildAll();
    return all;
}
}  // namespace

const Model* MeshLibrary::Get(const std::string& name) {
    auto& all = All();
    auto it = all.find(name);
    return it == all.end() ? nullptr : &it->second;
}

const std::vector<std::string>& MeshLibrary::Names() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n;
        for (auto& [k, v] : All()) n.push_back(k);
        return n;
    }();
    return names;
}

bool MeshLibrary::IsCharacter(const std::string& name) {
    return name == "villain" || name == "hostage" || name == "police";
}

}  // namespace engine
