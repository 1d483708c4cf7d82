#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/math/Math.h"

namespace engine {

// Flat-shaded triangles with a colour per vertex. `paint` above 0 marks the model's main
// colour (a suit, a car's body): drawn in the material's colour times `paint`; other
// vertices keep their own colour (skin, shoes, windows).
struct MeshVertex {
    Vec3 position;
    Vec3 normal;
    Color color;
    float paint = 0;
    // In a model's joined mesh: the index of the part the vertex belongs to.
    float part = 0;
};

struct MeshData {
    std::vector<MeshVertex> vertices;  // three per triangle
    Vec3 boundsMin, boundsMax;
    // Changes when the vertices are rebuilt in place, so GPU copies are uploaded again.
    uint64_t revision = 0;
    size_t TriangleCount() const { return vertices.size() / 3; }
};

// One separately posed piece of a model: a character's limb, a car's wheel.
struct ModelPart {
    std::string name;
    MeshData mesh;
    Vec3 pivot;  // the joint the part turns about, in model space
};

// A procedural low-poly model. Models stand on y = 0 and look along +z.
struct Model {
    std::string name;
    std::vector<ModelPart> parts;
    // Footprint radius for the soft ground shadow; 0 for no shadow.
    float shadowRadius = 0;
    // The main colour when the material leaves it white.
    Color defaultPaint = Color::White();
    // The pose set (see Pose.h) that turns the parts named as limbs from the object's animator;
    // empty for a model drawn as built.
    std::string poseSet;
    // Parts named "wheel..." roll as the object moves, by this radius; 0 for none.
    float wheelRadius = 0;
    // Every part in one mesh, each vertex marked with its part's index, so the model can be
    // drawn in one call with a matrix per part; empty for a single part or more than
    // MAX_JOINED_PARTS. Made by the library when the model is built.
    MeshData joined;
    static constexpr size_t MAX_JOINED_PARTS = 16;
    const ModelPart* Part(const std::string& partName) const;
};

// Builds triangles; every shape is appended with its own flat normals.
class MeshBuilder {
public:
    explicit MeshBuilder(MeshData& out) : out_(out) {}
    // Shapes added from now on take the material's colour times `paint` (0: their own).
    void SetPaint(float paint) { paint_ = paint; }
    void Triangle(Vec3 a, Vec3 b, Vec3 c, Color color);
    void Quad(Vec3 a, Vec3 b, Vec3 c, Vec3 d, Color color);
    // Axis-aligned box, optionally turned about y.
    void Box(Vec3 center, Vec3 size, Color color, float yawDegrees = 0);
    // A box whose top face is smaller (tapered limbs, a car's cabin).
    void TaperedBox(Vec3 bottomCenter, Vec3 bottomSize, Vec3 topSize, float height, Color color);
    // Along y from `base`.
    void Cylinder(Vec3 base, float radius, float height, int segments, Color color,
                  bool caps = true);
    // Along x (wheels).
    void CylinderX(Vec3 center, float radius, float width, int segments, Color color);
    void Cone(Vec3 base, float radius, float height, int segments, Color color);
    void Sphere(Vec3 center, Vec3 radii, int rings, int segments, Color color);
    // Flat disc facing +y.
    void Disc(Vec3 center, float radius, int segments, Color color);
    // Flat ring sector facing +y, from +z clockwise seen from above, `degrees` wide.
    void Arc(Vec3 center, float innerRadius, float outerRadius, float degrees, int segments,
             Color color);
    void Octahedron(Vec3 center, Vec3 radii, Color color);

private:
    MeshData& out_;
    float paint_ = 0;
};

void ComputeBounds(MeshData& mesh);

// A model of one part named "body", painted in the material's colour unless `build` says
// otherwise (MeshBuilder::SetPaint).
Model SinglePartModel(const std::string& name, const std::function<void(MeshBuilder&)>& build,
                      float shadowRadius = 0, Color defaultPaint = Color::White());

// Every mesh name a MeshRenderer may use: the engine's unit primitives ("cube", "cylinder",
// "sphere", "capsule", "plane", "cone", "disc", "arc") and the models the layers above
// register. Main thread only.
class MeshLibrary {
public:
    using Builder = std::function<Model()>;
    // Adds a model under `name`; it is built, with everything else registered, at the next
    // lookup. Throws std::logic_error when the name is taken.
    static void Register(const std::string& name, Builder build);
    // Null for an unknown name.
    static const Model* Get(const std::string& name);
    // Registered (or a primitive), without building anything.
    static bool Has(const std::string& name);
    static std::vector<std::string> Names();
};

}  // namespace engine
