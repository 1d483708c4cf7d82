/*
 * Builds the game's models from simple shapes and registers them by name with the mesh library.
 * People share one builder driven by an Outfit, the car has its own, and the props are single
 * parts made by small lambdas. Registering only stores a function; the geometry is built at first
 * use, so those functions must own copies of what they need. Parts are modelled in place, y up,
 * front towards +z, with the ground at 0.
 */
#include "game/models/GameModels.h"

#include <functional>
#include <mutex>
#include <string>

#include "engine/render/Mesh.h"

using engine::Color;
using engine::MeshBuilder;
using engine::MeshLibrary;
using engine::Model;
using engine::ModelPart;
using engine::Vec3;

namespace {

constexpr Color WHITE{1, 1, 1, 1};
constexpr Color SKIN{0.93f, 0.74f, 0.6f, 1};
constexpr Color BLACK{0.06f, 0.06f, 0.07f, 1};
constexpr Color SHOE{0.12f, 0.1f, 0.09f, 1};

// The look of a person. The paints say which regions take the material's colour (and how
// much darker); 0 keeps the colour given here.
struct Outfit {
    Color jacket, shirt, trousers, shoes = SHOE, skin = SKIN, hair;
    // Applied by Person through SetPaint around the matching shapes. `hatPaint` affects the cap
    // and the helmet only; the hat is drawn in its own colour.
    float jacketPaint = 0, trousersPaint = 0, hatPaint = 0;
    enum class Head { Hair, Cap, Hat, Helmet } head = Head::Hair;
    Color hat, hatBand;
    bool bandana = false;  // a bandit's scarf over the lower face, knotted at the back
    bool badge = false;    // a gold badge on the chest
    bool tie = false;
    bool pistol = false;    // in the right hand
    bool rifle = false;     // a long gun in the right hand
    bool baton = false;     // a truncheon in the right hand
    bool vest = false;      // a bright stripe round the chest
    bool moneyBag = false;  // on the back
    // Also colours the stripe of `vest`, so one outfit cannot give these pieces different colours.
    Color accent;           // tie, bandana and hat band
};

// A stylised person about 1.8 high, split into parts that poses turn about their joints.
Model Person(const std::string& name, const Outfit& o, Color defaultPaint) {
    Model m;
    m.name = name;
    m.shadowRadius = 0.45f;
    m.defaultPaint = defaultPaint;
    // The pose set has the model's own name, so each person registered here needs a pose set of
    // the same name in RegisterCharacterPoses.
    m.poseSet = name;
    // Shapes are given in the coordinates of the whole model, not relative to `pivot`. The bounds
    // are computed after `build` has filled the mesh and before the part is moved into the model.
    auto part = [&](const char* n, Vec3 pivot, const std::function<void(MeshBuilder&)>& build) {
        ModelPart p;
        p.name = n;
        p.pivot = pivot;
        MeshBuilder b(p.mesh);
        build(b);
        engine::ComputeBounds(p.mesh);
        m.parts.push_back(std::move(p));
    };
    // Joint heights shared by the parts: legs and torso turn at the hip, arms at the shoulder, the
    // head at the neck. Most shapes are placed relative to the first two.
    const float hipY = 0.86f, shoulderY = 1.42f, neckY = 1.5f;
    part("torso", {0, hipY, 0}, [&](MeshBuilder& b) {
        // A paint stays in force for the shapes that follow, hence the return to 0 before the
        // shirt; otherwise shirt and skin would be tinted with the jacket.
        b.SetPaint(o.jacketPaint);
        // Starts 0.04 below the hip and is 0.62 high, ending at 1.44, just above the shoulder
        // joint, so that no gap opens between the parts.
        b.TaperedBox({0, hipY - 0.04f, 0}, {0.44f, 0, 0.26f}, {0.54f, 0, 0.3f}, 0.62f, o.jacket);
        b.SetPaint(0);
        // Shirt front and collar.
        b.TaperedBox({0, 1.18f, 0.13f}, {0.1f, 0, 0.04f}, {0.2f, 0, 0.04f}, 0.3f, o.shirt);
        if (o.tie)
            b.TaperedBox({0, 1.06f, 0.16f}, {0.08f, 0, 0.03f}, {0.05f, 0, 0.03f}, 0.36f, o.accent);
        if (o.badge) b.Box({-0.14f, 1.32f, 0.155f}, {0.08f, 0.09f, 0.02f}, {1.0f, 0.82f, 0.2f, 1});
        // Slightly wider and deeper than the jacket's widest end (0.55 against 0.54, 0.32 against
        // 0.3), so the stripe stays outside the cloth.
        if (o.vest) b.Box({0, 1.2f, 0}, {0.55f, 0.09f, 0.32f}, o.accent);
        if (o.moneyBag) {
            const Color sack{0.62f, 0.5f, 0.3f, 1};
            b.Sphere({0, 1.12f, -0.27f}, {0.25f, 0.3f, 0.17f}, 5, 8, sack);
            b.Cylinder({0, 1.38f, -0.25f}, 0.07f, 0.1f, 6, {0.5f, 0.4f, 0.24f, 1});
            b.Box({0, 1.15f, -0.44f}, {0.12f, 0.16f, 0.02f},
                  {0.22f, 0.55f, 0.25f, 1});  // "$" patch
        }
        // Belt and neck.
        b.Box({0, hipY + 0.02f, 0}, {0.46f, 0.07f, 0.28f}, BLACK);
        // The neck belongs to the torso and stays still when the head turns.
        b.Cylinder({0, 1.44f, 0}, 0.08f, 0.1f, 8, o.skin);
    });
    part("head", {0, neckY, 0}, [&](MeshBuilder& b) {
        b.Sphere({0, 1.67f, 0.01f}, {0.15f, 0.17f, 0.16f}, 6, 10, o.skin);
        // Nose, so the facing reads from above.
        b.Box({0, 1.65f, 0.16f}, {0.05f, 0.06f, 0.06f}, o.skin);
        if (o.bandana) {
            // A little wider than the face, whose radius is 0.15, so the cloth covers the skin.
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
                // Only the crown of the cap takes the paint; visor and emblem keep their own
                // colours.
                b.Cylinder({0, 1.75f, 0}, 0.165f, 0.1f, 10, o.hat);
                b.SetPaint(0);
                b.Box({0, 1.77f, 0.17f}, {0.26f, 0.03f, 0.14f}, BLACK);  // visor
                b.Box({0, 1.81f, 0.15f}, {0.06f, 0.05f, 0.03f}, {1.0f, 0.82f, 0.2f, 1});
                break;
            case Outfit::Head::Hat:
                // This case sets no paint, so an outfit copied from one with a cap may keep its
                // `hatPaint` without effect.
                b.Cylinder({0, 1.76f, 0}, 0.28f, 0.03f, 12, o.hat);      // brim
                b.Cylinder({0, 1.78f, 0}, 0.16f, 0.17f, 10, o.hat);      // crown
                b.Cylinder({0, 1.79f, 0}, 0.166f, 0.06f, 10, o.accent);  // band
                break;
            case Outfit::Head::Helmet:
                b.SetPaint(o.hatPaint);
                b.Sphere({0, 1.74f, 0}, {0.2f, 0.17f, 0.21f}, 5, 10, o.hat);
                b.SetPaint(0);
                b.Box({0, 1.68f, 0.19f}, {0.3f, 0.14f, 0.03f}, {0.55f, 0.7f, 0.8f, 1});  // visor
                break;
        }
    });
    // -1 is the left side and 1 the right; multiplying x by it mirrors the limbs.
    for (int side : {-1, 1}) {
        float x = 0.33f * side;
        bool right = side > 0;
        part(right ? "armR" : "armL", {x, shoulderY, 0}, [&](MeshBuilder& b) {
            b.SetPaint(o.jacketPaint);
            // Runs from 0.58 below the shoulder to 0.04 above it. The overlap keeps the joint
            // closed when a pose lifts the arm.
            b.TaperedBox({x, shoulderY - 0.58f, 0}, {0.11f, 0, 0.12f}, {0.14f, 0, 0.15f}, 0.62f,
                         o.jacket);
            b.SetPaint(0);
            b.Sphere({x, shoulderY - 0.64f, 0}, {0.065f, 0.07f, 0.065f}, 4, 6, o.skin);
            // Weapons are part of the right arm's mesh and turn with it. They are modelled for a
            // hanging arm, pointing down: the rifle spans 0.5 to 1.3 below the shoulder, with the
            // hand at 0.64. A pose that lifts the arm forward aims them.
            if (right && o.rifle) {
                // Held along the forearm, reaching well past the hand.
                b.Box({x, shoulderY - 0.9f, 0.05f}, {0.05f, 0.8f, 0.08f}, BLACK);
                b.Box({x, shoulderY - 0.62f, 0.1f}, {0.045f, 0.14f, 0.1f}, {0.4f, 0.26f, 0.14f, 1});
            }
            // Reaches from the hand, about 0.64 below the shoulder, to about 1.2 below it.
            if (right && o.baton)
                b.Box({x, shoulderY - 0.92f, 0.02f}, {0.05f, 0.55f, 0.05f}, BLACK);
            if (right && o.pistol) {
                b.Box({x, shoulderY - 0.74f, 0.03f}, {0.05f, 0.2f, 0.09f}, BLACK);
                b.Box({x, shoulderY - 0.66f, 0.07f}, {0.045f, 0.08f, 0.06f}, BLACK);
            }
        });
        float lx = 0.12f * side;
        part(right ? "legR" : "legL", {lx, hipY, 0}, [&](MeshBuilder& b) {
            b.SetPaint(o.trousersPaint);
            // Ends at 0.88, just above the hip joint, and its lower end at 0.08 sinks into the
            // shoe, which is 0.1 high.
            b.TaperedBox({lx, 0.08f, 0}, {0.15f, 0, 0.17f}, {0.19f, 0, 0.21f}, hipY - 0.06f,
                         o.trousers);
            b.SetPaint(0);
            // Moved forwards by 0.05, so the toes reach further out than the heel. The box is
            // centred at half its height and so rests on the ground.
            b.Box({lx, 0.05f, 0.05f}, {0.16f, 0.1f, 0.3f}, o.shoes);
        });
    }
    return m;
}

// The body is one part and each wheel another, so that a wheel can turn about its own centre.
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
        // The glass rises from the top of the body at 0.8 to 1.35, where the roof panel, 1.34 to
        // 1.38, closes it.
        b.TaperedBox({0, 0.8f, -0.2f}, {1.7f, 0, 2.2f}, {1.4f, 0, 1.5f}, 0.55f, glass);
        b.Box({0, 0.42f, 2.12f}, {1.84f, 0.22f, 0.08f}, trim);  // bumpers
        b.Box({0, 0.42f, -2.12f}, {1.84f, 0.22f, 0.08f}, trim);
        b.Box({0, 0.8f, 1.62f}, {1.5f, 0.02f, 0.5f}, {0.9f, 0.72f, 0.1f, 1});  // racing stripe
        for (int s : {-1, 1}) {
            // The lamps are centred just beyond the body's end at 2.1, so their faces stand out in
            // front of the paintwork.
            b.Box({0.62f * s, 0.62f, 2.11f}, {0.3f, 0.14f, 0.04f}, {1, 0.95f, 0.7f, 1});
            b.Box({0.66f * s, 0.62f, -2.11f}, {0.26f, 0.12f, 0.04f}, {0.9f, 0.1f, 0.1f, 1});
            b.Box({0.91f * s, 0.7f, 0.4f}, {0.03f, 0.04f, 0.2f}, chrome);  // handles
        }
        engine::ComputeBounds(body.mesh);
    }
    m.parts.push_back(std::move(body));
    const float wx = 0.82f, wz = 1.35f, wr = 0.36f;
    // The same radius is the height of the wheel centres, so the tyres touch the ground. Whoever
    // changes one value here changes both.
    m.wheelRadius = wr;
    // The order must match the loops below: front before rear, and left before right within each
    // pair.
    const char* names[] = {"wheelFL", "wheelFR", "wheelRL", "wheelRR"};
    int i = 0;
    for (float z : {wz, -wz})
        for (int s : {-1, 1}) {
            ModelPart w;
            w.name = names[i++];
            w.pivot = {wx * s, wr, z};
            MeshBuilder b(w.mesh);
            b.CylinderX(w.pivot, wr, 0.28f, 10, trim);
            // Shifted outwards by 0.15 on either side, so the hub shows on the outer face of the
            // tyre.
            b.CylinderX(w.pivot + Vec3{0.15f * s, 0, 0}, 0.18f, 0.02f, 8, chrome);
            engine::ComputeBounds(w.mesh);
            m.parts.push_back(std::move(w));
        }
    return m;
}

// A person is registered by name; the build runs at its first use.
void AddPerson(const std::string& name, const Outfit& o, Color defaultPaint) {
    // The capture copies name and outfit. The outfits are locals of RegisterAll and are gone by
    // the time the model is built, so references would dangle.
    MeshLibrary::Register(name, [=] { return Person(name, o, defaultPaint); });
}

// One part painted in the material's colour unless `build` says otherwise.
void AddSingle(const std::string& name, std::function<void(MeshBuilder&)> build, float shadow,
               Color defaultPaint) {
    // `build` is copied into the stored function for the same reason.
    MeshLibrary::Register(
        name, [=] { return engine::SinglePartModel(name, build, shadow, defaultPaint); });
}

// Outfits of the police family are copies of `police` with changes. They have to be made after it
// is filled in, and a later change to it reaches them too.
void RegisterAll() {
    Outfit villain;  // dark suit, black hat, a red bandit's scarf, a sack of money
    villain.jacket = villain.trousers = WHITE;
    villain.jacketPaint = 1;
    // A lower paint than the jacket's 1 makes the trousers a darker shade of the same material
    // colour.
    villain.trousersPaint = 0.7f;
    villain.shirt = {0.92f, 0.92f, 0.9f, 1};
    villain.head = Outfit::Head::Hat;
    villain.hat = {0.07f, 0.06f, 0.08f, 1};
    villain.accent = {0.86f, 0.1f, 0.1f, 1};
    villain.bandana = villain.tie = villain.moneyBag = true;
    AddPerson("villain", villain, {0.2f, 0.2f, 0.22f, 1});

    Outfit hostage;  // bright clothes, hands up
    hostage.jacket = WHITE;
    hostage.jacketPaint = 1;
    hostage.shirt = {1, 0.95f, 0.75f, 1};
    // `trousersPaint` stays 0 here, so the trousers remain blue whatever colour the material gives
    // the jacket.
    hostage.trousers = {0.35f, 0.6f, 0.9f, 1};
    hostage.shoes = {0.95f, 0.95f, 0.95f, 1};
    hostage.hair = {0.45f, 0.26f, 0.12f, 1};
    AddPerson("hostage", hostage, {0.95f, 0.62f, 0.3f, 1});

    Outfit police;  // blue uniform, cap, badge, pistol
    police.jacket = police.trousers = police.hat = WHITE;
    police.jacketPaint = 1;
    police.trousersPaint = 0.5f;
    police.hatPaint = 0.45f;
    police.shirt = {0.55f, 0.72f, 0.95f, 1};
    police.head = Outfit::Head::Cap;
    police.badge = police.pistol = true;
    AddPerson("police", police, {0.16f, 0.28f, 0.62f, 1});

    Outfit marksman = police;  // sits and aims a rifle; a wide-brimmed hat
    // The copy carries the pistol along; left on, the right hand would hold both guns. Badge and
    // uniform paints are kept on purpose of the shared look.
    marksman.pistol = false;
    marksman.rifle = true;
    marksman.head = Outfit::Head::Hat;
    marksman.hat = {0.62f, 0.5f, 0.32f, 1};
    marksman.accent = {0.3f, 0.22f, 0.12f, 1};
    AddPerson("police-marksman", marksman, {0.14f, 0.22f, 0.45f, 1});

    // Copied from `police` and not from `marksman`, so there is no rifle to switch off.
    Outfit heavy = police;  // riot gear: a helmet, a bright stripe, a baton and no gun
    heavy.pistol = false;
    heavy.baton = true;
    heavy.badge = false;
    heavy.vest = true;
    heavy.head = Outfit::Head::Helmet;
    heavy.hatPaint = 0.5f;
    // With no tie, bandana or hat in this outfit, the accent shows only in the chest stripe.
    heavy.accent = {1.0f, 0.62f, 0.1f, 1};
    AddPerson("police-heavy", heavy, {0.22f, 0.24f, 0.28f, 1});

    MeshLibrary::Register("car", Car);
    AddSingle("cardoor",
              [](MeshBuilder& b) {
                  // Hinged at its front edge (local origin), spanning backwards along -z.
                  b.Box({0, 0, -0.5f}, {0.06f, 0.5f, 1.0f}, WHITE);
                  b.SetPaint(0);
                  b.Box({0, 0.4f, -0.45f}, {0.05f, 0.34f, 0.85f}, {0.3f, 0.42f, 0.52f, 1});
              },
              0, {0.12f, 0.13f, 0.16f, 1});
    AddSingle("gem",
              [](MeshBuilder& b) {
                  b.Octahedron({0, 0.35f, 0}, {0.26f, 0.32f, 0.26f}, WHITE);
                  // The second octahedron is slimmer but taller than the first, so only its tips
                  // come out above and below, in a stronger paint.
                  b.SetPaint(1.3f);
                  b.Octahedron({0, 0.35f, 0}, {0.18f, 0.36f, 0.18f}, WHITE);
              },
              0.25f, {0.25f, 0.95f, 0.75f, 1});
    AddSingle("key",
              [](MeshBuilder& b) {
                  b.CylinderX({0, 0.45f, 0}, 0.16f, 0.06f, 10, WHITE);  // bow
                  // The shaft begins at z 0.13, inside the bow's radius of 0.16, so the two join.
                  // The teeth below hang near its far end.
                  b.Box({0, 0.45f, 0.36f}, {0.06f, 0.07f, 0.46f}, WHITE);
                  b.Box({0, 0.38f, 0.52f}, {0.06f, 0.1f, 0.06f}, WHITE);
                  b.Box({0, 0.38f, 0.42f}, {0.06f, 0.08f, 0.05f}, WHITE);
              },
              0.25f, {1.0f, 0.8f, 0.2f, 1});
    AddSingle("tree",
              [](MeshBuilder& b) {
                  // The trunk keeps its brown; only the leaves follow the material's colour.
                  b.SetPaint(0);
                  b.Cylinder({0, 0, 0}, 0.14f, 1.2f, 7, {0.45f, 0.3f, 0.18f, 1});
                  b.SetPaint(1);
                  // Its lower end, at 1.05, reaches below the top of the trunk at 1.2, so the
                  // crown does not float.
                  b.Sphere({0, 1.9f, 0}, {0.95f, 0.85f, 0.95f}, 4, 7, WHITE);
                  // The smaller ball gets a higher paint to set it off from the larger one.
                  b.SetPaint(1.18f);
                  b.Sphere({0.35f, 2.45f, 0.1f}, {0.55f, 0.5f, 0.55f}, 3, 6, WHITE);
              },
              0.9f, {0.3f, 0.55f, 0.28f, 1});
    AddSingle("lamp",
              [](MeshBuilder& b) {
                  b.Cylinder({0, 0, 0}, 0.14f, 0.3f, 8, WHITE);
                  // Stands on the base and ends at 3.7, the height of the arm that carries the
                  // lamp head.
                  b.Cylinder({0, 0.3f, 0}, 0.06f, 3.4f, 8, WHITE);
                  b.Box({0, 3.7f, 0.3f}, {0.08f, 0.08f, 0.7f}, WHITE);
                  b.Box({0, 3.62f, 0.6f}, {0.32f, 0.12f, 0.4f}, WHITE);
                  // The light panel below the head stays pale whatever colour the post is given.
                  b.SetPaint(0);
                  b.Box({0, 3.54f, 0.6f}, {0.26f, 0.04f, 0.32f}, {1.0f, 0.95f, 0.7f, 1});
              },
              0.3f, {0.3f, 0.3f, 0.32f, 1});
    AddSingle("building",
              [](MeshBuilder& b) {
                  // 1 x 1 footprint, 1 high: scaled in the scene; windows in bands.
                  b.Box({0, 0.5f, 0}, {1, 1, 1}, WHITE);
                  b.SetPaint(0);
                  const Color window{0.35f, 0.5f, 0.62f, 1};
                  for (int floor = 0; floor < 4; ++floor) {
                      // The four bands lie at 0.18, 0.40, 0.62 and 0.84 of the height, so they
                      // stretch with the building's scale.
                      float y = 0.18f + floor * 0.22f;
                      for (int s : {-1, 1}) {
                          // The panes are centred at 0.501 and stick out of the wall at 0.5 by
                          // 0.003. Lying exactly in the wall's plane, they would flicker against
                          // it.
                          b.Box({0, y, 0.501f * s}, {0.82f, 0.09f, 0.004f}, window);
                          b.Box({0.501f * s, y, 0}, {0.004f, 0.09f, 0.82f}, window);
                      }
                  }
                  b.SetPaint(0.65f);
                  // The roof slab overhangs the walls by 0.02 on each side and starts just below
                  // their top, so no gap shows.
                  b.Box({0, 1.01f, 0}, {1.04f, 0.03f, 1.04f}, WHITE);
              },
              0, {0.86f, 0.78f, 0.68f, 1});
    AddSingle("bench",
              [](MeshBuilder& b) {
                  b.Box({0, 0.45f, 0}, {1.6f, 0.06f, 0.45f}, WHITE);
                  b.Box({0, 0.75f, -0.2f}, {1.6f, 0.3f, 0.05f}, WHITE);
                  // The legs keep their dark grey, while seat and back take the material's colour.
                  b.SetPaint(0);
                  for (int s : {-1, 1})
                      b.Box({0.7f * s, 0.22f, 0}, {0.06f, 0.45f, 0.4f}, {0.2f, 0.2f, 0.22f, 1});
              },
              0.5f, {0.6f, 0.38f, 0.2f, 1});
    AddSingle("hydrant",
              [](MeshBuilder& b) {
                  b.Cylinder({0, 0, 0}, 0.16f, 0.6f, 8, WHITE);
                  b.Sphere({0, 0.62f, 0}, {0.16f, 0.12f, 0.16f}, 3, 8, WHITE);
                  b.SetPaint(0.85f);
                  // One cylinder straight through the body makes both side outlets: it is 0.46
                  // long and the body only 0.32 across.
                  b.CylinderX({0, 0.42f, 0}, 0.06f, 0.46f, 6, WHITE);
              },
              0.2f, {0.85f, 0.15f, 0.12f, 1});
    AddSingle("bin",
              [](MeshBuilder& b) {
                  b.Cylinder({0, 0, 0}, 0.3f, 0.8f, 10, WHITE);
                  b.SetPaint(0.8f);
                  // The lid is 0.03 wider in radius than the bin and begins exactly at its upper
                  // edge.
                  b.Cylinder({0, 0.8f, 0}, 0.33f, 0.06f, 10, WHITE);
              },
              0.3f, {0.25f, 0.45f, 0.3f, 1});
}

}  // namespace

void RegisterGameModels() {
    static std::once_flag once;
    // Further calls do nothing, and a call from another thread waits until the registration under
    // way has finished.
    std::call_once(once, RegisterAll);
}
