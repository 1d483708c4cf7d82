// What the renderer is asked to draw: posed characters, gauges, particles, cameras and the
// order of the UI, built from a real scene.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/core/Layers.h"
#include "engine/render/FrameBuilder.h"
#include "engine/render/Mesh.h"
#include "engine/render/RenderComponents.h"
#include "engine/time/Time.h"
#include "engine/ui/UiBasics.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiScreen.h"
#include "game/effects/GameParticles.h"
#include "game/models/CharacterPoses.h"
#include "game/models/GameModels.h"
#include "support/KernelFixture.h"

using namespace engine;
using namespace testsupport;

namespace {
// Columns 0 to 2 are where a part's own x, y and z axes point in the world, and column 3 is its
// translation. Column 1 is thus the part's up; the tests negate it to get the way a hanging arm or
// leg points. Any scale stays in the length, so callers normalize when they need a pure direction.
Vec3 Column(const Mat4& m, int c) {
    return {m(0, c), m(1, c), m(2, c)};
}

// Each test gets a fresh builder and keeps it for all its Build calls, because pose blends, wheel
// roll and particles depend on what the builder saw in earlier frames.
class FrameBuilderTest : public KernelTest {
protected:
    void SetUp() override {
        KernelTest::SetUp();
        // This runs before every test in the process, so the three registration functions must
        // bear being called again, although registering a taken name directly throws.
        RegisterGameModels();
        RegisterGameParticles();
        RegisterCharacterPoses();
    }
    // A character model with its animator, as the level templates author them.
    Animator* Character(const std::string& mesh, Color color = Color::White()) {
        auto* o = SceneObject::Create(mesh);
        auto* r = o->AddComponent<MeshRenderer>();
        r->SetMesh(mesh);
        r->SetColor(color);
        auto* a = o->AddComponent<Animator>();
        // One frame is run so that the new components have started before a test sets triggers or
        // builds.
        Frames(1);
        return a;
    }
    // The world matrix of a named part of the only model of that name.
    Mat4 PartMatrix(const FrameDraw& f, const std::string& mesh, const std::string& part) {
        // Parts are matched by the address of the library's mesh, so this finds a part only while
        // it is drawn with that mesh and not merged into another. The model and the part name must
        // exist, as neither pointer is checked.
        const ModelPart* p = MeshLibrary::Get(mesh)->Part(part);
        for (auto& d : f.parts)
            if (d.mesh == &p->mesh) return d.world;
        // ASSERT macros return without a value and cannot be used in a function that returns a
        // matrix, so the failure is recorded and a default matrix handed back.
        ADD_FAILURE() << "no " << part;
        return {};
    }
    // The clock is the caller's: tests jump to any moment without running the world's frames in
    // between.
    FrameDraw Build(double now) { return builder.Build(1080, 1920, 1.0f / 60, now); }
    FrameBuilder builder;
};
}  // namespace

TEST(MeshLibrary, EveryModelIsBuiltAndStandsOnTheGround) {
    RegisterGameModels();
    RegisterGameParticles();
    for (const char* name : {"cube",        "cylinder",
                             "sphere",      "capsule",
                             "plane",       "cone",
                             "disc",        "arc",
                             "villain",     "hostage",
                             "police",      "car",
                             "gem",         "key",
                             "tree",        "lamp",
                             "cardoor",     "building",
                             "bench",       "hydrant",
                             "bin",         "police-marksman",
                             "police-heavy"}) {
        SCOPED_TRACE(name);
        const Model* m = MeshLibrary::Get(name);
        ASSERT_NE(m, nullptr);
        for (auto& part : m->parts) {
            ASSERT_GT(part.mesh.TriangleCount(), 0u);
            // Normals must be unit length within 0.001.
            for (auto& v : part.mesh.vertices) ASSERT_NEAR(v.normal.Length(), 1.0f, 1e-3f);
        }
    }
    for (const char* person : {"villain", "hostage", "police", "police-marksman", "police-heavy"}) {
        const Model* m = MeshLibrary::Get(person);
        // bottom starts above the ground on purpose: starting at 0, a model floating in the air
        // would still pass the check that it stands at 0.
        float top = 0, bottom = 1;
        for (auto& part : m->parts) {
            top = std::max(top, part.mesh.boundsMax.y);
            bottom = std::min(bottom, part.mesh.boundsMin.y);
        }
        EXPECT_NEAR(bottom, 0, 0.01f) << person;
        EXPECT_GT(top, 1.6f) << person;
        EXPECT_LT(top, 2.1f) << person;
        for (const char* limb : {"torso", "head", "armL", "armR", "legL", "legR"})
            EXPECT_NE(m->Part(limb), nullptr) << person << " " << limb;
    }
    // Unit primitives, as levels scale them.
    const MeshData& plane = MeshLibrary::Get("plane")->parts[0].mesh;
    EXPECT_EQ(plane.boundsMax.x - plane.boundsMin.x, 1);
    EXPECT_EQ(plane.boundsMax.z - plane.boundsMin.z, 1);
    EXPECT_EQ(MeshLibrary::Get("no-such-mesh"), nullptr);
}

// A second program's models and poses, registered the way the game registers its own.
TEST_F(FrameBuilderTest, RegisteredModelsArePosedByTheirSetAndRollTheirWheels) {
    // The registries outlive the test and refuse a name twice, so a repeated run in the same
    // process must skip this block.
    static bool registered = false;
    if (!registered) {
        registered = true;
        MeshLibrary::Register("test-puppet", [] {
            Model m = SinglePartModel("ignored", [](MeshBuilder& b) {
                b.Box({0, 1, 0}, {1, 1, 1}, Color::White());
            });
            m.parts[0].name = "head";
            m.parts[0].pivot = {0, 1, 0};
            m.poseSet = "test-nod";
            return m;
        });
        MeshLibrary::Register("test-cart", [] {
            Model m;
            ModelPart wheel;
            wheel.name = "wheelFront";
            wheel.pivot = {0, 0.5f, 0};
            // The wheel is centred on its pivot, 0.5 above the ground with a radius of 0.5, so it
            // touches the ground and turns about its own axle. wheelRadius below has to match this
            // radius, or the roll would not fit the distance travelled.
            MeshBuilder(wheel.mesh).CylinderX(wheel.pivot, 0.5f, 0.2f, 8, Color::White());
            m.parts.push_back(std::move(wheel));
            m.wheelRadius = 0.5f;
            return m;
        });
        // "nod" tips the head forward; "wave" animates itself and starts no blend.
        PoseSets::Register("test-nod", {[](const PoseInput& in, double) {
                                            Pose p;
                                            if (in.trigger == "nod" || in.trigger == "wave")
                                                p.limbs[Pose::Head] =
                                                    Quat::AngleAxis(90, Vec3::Right());
                                            return p;
                                        },
                                        {"wave"}});
        MeshLibrary::Register("test-unposed", [] {
            Model m = SinglePartModel("", [](MeshBuilder& b) {
                b.Box({0, 1, 0}, {1, 1, 1}, Color::White());
            });
            m.parts[0].name = "head";
            m.poseSet = "test-no-such-set";
            return m;
        });
    }
    EXPECT_THROW(MeshLibrary::Register("cube", [] { return Model{}; }), std::logic_error);
    EXPECT_THROW(PoseSets::Register("test-nod", {}), std::logic_error);
    EXPECT_EQ(MeshLibrary::Get("test-puppet")->name, "test-puppet") << "named by its entry";

    Animator* a = Character("test-puppet");
    // Gives the height of the head's up axis: 1 when upright, 0 when tipped by 90 degrees. Each
    // call builds a frame and so also moves the builder's blend state on.
    auto headUp = [&](double now) {
        return Column(PartMatrix(Build(now), "test-puppet", "head"), 1).Normalized().y;
    };
    double t = Time::TimeSinceStart();
    EXPECT_GT(headUp(t), 0.99f);
    a->SetTrigger("wave");
    EXPECT_LT(std::fabs(headUp(a->LastTriggerTime())), 0.01f)
        << "a self-blending trigger shows at once";
    a->SetTrigger("idle");
    // The result is not needed. Building at the trigger's own time lets the builder notice the
    // change and start its blend there, so that a second later the blend is over.
    headUp(a->LastTriggerTime());
    EXPECT_GT(headUp(a->LastTriggerTime() + 1), 0.99f);
    a->SetTrigger("nod");
    // At the moment of the trigger the blend has just begun and the old upright pose still shows;
    // a second later the nod has fully taken over.
    EXPECT_GT(headUp(a->LastTriggerTime()), 0.99f) << "other triggers blend in";
    EXPECT_LT(std::fabs(headUp(a->LastTriggerTime() + 1)), 0.01f) << "posed by its own set";

    // A pose set nobody registered leaves the model as built.
    Character("test-unposed");
    EXPECT_GT(Column(PartMatrix(Build(t), "test-unposed", "head"), 1).y, 0.99f);

    auto* cart = SceneObject::Create("Cart");
    cart->AddComponent<MeshRenderer>()->SetMesh("test-cart");
    Frames(1);
    Vec3 before = Column(PartMatrix(Build(t), "test-cart", "wheelFront"), 1);
    // Roll is distance over radius: 0.5 * PI / 2 is about 0.785 units, and divided by the radius
    // 0.5 that is PI / 2, or 90 degrees. Both frames use the same time, so the turn can come only
    // from the change of position since the frame built before the move.
    cart->SetPosition(cart->Position() + cart->Forward() * (0.5f * PI / 2));
    Vec3 after = Column(PartMatrix(Build(t), "test-cart", "wheelFront"), 1);
    EXPECT_GT(before.y, 0.99f);
    EXPECT_LT(std::fabs(after.y), 0.01f) << "a quarter turn for a quarter of the rim";
}

TEST_F(FrameBuilderTest, TheVillainFallsOverAfterDie) {
    Animator* a = Character("villain");
    Vec3 upBefore = Column(PartMatrix(Build(Time::TimeSinceStart()), "villain", "torso"), 1);
    EXPECT_GT(upBefore.Normalized().y, 0.99f);
    a->SetTrigger("die");
    double t = a->LastTriggerTime();
    // This frame shows the builder the trigger at its start; the next is taken one second into the
    // fall.
    Build(t);
    Vec3 upAfter = Column(PartMatrix(Build(t + 1.0), "villain", "torso"), 1).Normalized();
    EXPECT_LT(std::fabs(upAfter.y), 0.1f) << "lying on the ground";
    // Forward is +z, so an up axis pointing to -z means the villain lies on his back, not on his
    // face.
    EXPECT_LT(upAfter.z, -0.9f) << "fallen backwards";
}

TEST_F(FrameBuilderTest, WalkingSwingsTheLegsBackAndForth) {
    Animator* a = Character("villain");
    a->SetTrigger("start");
    // A second after the trigger, the blend from standing to walking no longer dampens the swing.
    double t = a->LastTriggerTime() + 1.0;
    // The leg's forward lean at several moments of a stride.
    float lo = 1, hi = -1;
    // Twelve samples 0.06 s apart cover 0.66 s, so the test need not know at which moment the leg
    // is furthest forward or back.
    for (int i = 0; i < 12; ++i) {
        // The z of the leg's unit direction is the sine of its lean: 0.25 is about 14 degrees,
        // which the leg must pass both ways.
        Vec3 down = -Column(PartMatrix(Build(t + i * 0.06), "villain", "legL"), 1).Normalized();
        lo = std::min(lo, down.z);
        hi = std::max(hi, down.z);
    }
    EXPECT_LT(lo, -0.25f);
    EXPECT_GT(hi, 0.25f);
}

TEST_F(FrameBuilderTest, TheHostageHoldsHerHandsUpUntilReleased) {
    Animator* a = Character("hostage");
    double t = Time::TimeSinceStart();
    Vec3 arm = -Column(PartMatrix(Build(t), "hostage", "armL"), 1).Normalized();
    EXPECT_GT(arm.y, 0.8f) << "hands up";
    a->SetTrigger("release");
    Build(a->LastTriggerTime());
    float lowest = 1;
    // The arm swings while she runs, so the lowest of ten samples between 0.5 s and 0.95 s is
    // used; a single one could catch it at the top of its swing.
    for (int i = 0; i < 10; ++i) {
        arm =
            -Column(PartMatrix(Build(a->LastTriggerTime() + 0.5 + i * 0.05), "hostage", "armL"), 1)
                 .Normalized();
        lowest = std::min(lowest, arm.y);
    }
    EXPECT_LT(lowest, -0.3f) << "running, arms down and swinging";
}

TEST_F(FrameBuilderTest, AShotKicksTheOfficersArmAndItSettles) {
    Animator* a = Character("police");
    double t = Time::TimeSinceStart();
    // The first frame introduces the officer to the builder; the aim is read a second later, when
    // the pose has settled.
    Build(t);
    Vec3 aim = -Column(PartMatrix(Build(t + 1), "police", "armR"), 1).Normalized();
    a->SetTrigger("fire");
    double f = a->LastTriggerTime();
    // The kick is brief, so it is sampled 0.06 s after the shot, and again at 1 s when the arm
    // should be back on its aim.
    Vec3 kick = -Column(PartMatrix(Build(f + 0.06), "police", "armR"), 1).Normalized();
    Vec3 after = -Column(PartMatrix(Build(f + 1.0), "police", "armR"), 1).Normalized();
    EXPECT_GT(aim.z, 0.9f) << "aiming forward";
    EXPECT_GT(kick.y, aim.y + 0.2f) << "the arm kicks up";
    EXPECT_NEAR(after.y, aim.y, 0.05f);
    // Sitting is a lasting state set by a bool, not a trigger. The frame at f + 1.1 lets the
    // builder see the change, and the one at f + 2 comes after the blend.
    a->SetBool("isSitting", true);
    Build(f + 1.1);
    // Row 1 of column 3 is the vertical shift of the torso from where it was modelled, not the
    // height of the hips: about 0 when standing, negative when lowered.
    float hips = PartMatrix(Build(f + 2), "police", "torso")(1, 3);
    EXPECT_LT(hips, -0.3f) << "sitting lowers the body";
}

TEST_F(FrameBuilderTest, ModelsTakeTheMaterialColourAsTheirMainPaint) {
    Character("villain", {0.2f, 0.2f, 0.22f, 1});
    // No colour is set on this renderer, so its model's defaultPaint has to be used, while the
    // villain above takes the colour it was given.
    auto* plain = SceneObject::Create("Plain");
    plain->AddComponent<MeshRenderer>()->SetMesh("hostage");
    Frames(1);
    FrameDraw f = Build(Time::TimeSinceStart());
    const MeshData* torso = &MeshLibrary::Get("villain")->Part("torso")->mesh;
    const MeshData* hostage = &MeshLibrary::Get("hostage")->Part("torso")->mesh;
    for (auto& p : f.parts) {
        if (p.mesh == torso) {
            EXPECT_EQ(p.paint, (Color{0.2f, 0.2f, 0.22f, 1}));
        } else if (p.mesh == hostage) {
            EXPECT_EQ(p.paint, MeshLibrary::Get("hostage")->defaultPaint);
        }
    }
}

TEST_F(FrameBuilderTest, TheGaugeFillFollowsArc2) {
    auto* o = SceneObject::Create("Fill");
    auto* r = o->AddComponent<MeshRenderer>();
    r->SetMesh("arc");
    r->EditMaterial().shader = "arc";
    Frames(1);
    struct Case {
        float arc2;
        float fill;
    };
    // Values above 1 are degrees, so 90 gives 90 / 360 = 0.25, and 500 / 360 is held at 1. Values
    // up to 1 are taken as the fraction itself, so 0.4 stays 0.4.
    for (Case c : {Case{360, 1}, Case{180, 0.5f}, Case{90, 0.25f}, Case{0, 0}, Case{0.4f, 0.4f},
                   Case{500, 1}}) {
        SCOPED_TRACE(c.arc2);
        r->EditMaterial().SetFloat("_Arc2", c.arc2);
        FrameDraw f = Build(Time::TimeSinceStart());
        ASSERT_EQ(f.parts.size(), 1u);
        EXPECT_NEAR(f.parts[0].arcFill, c.fill, 1e-5);
    }
    r->EditMaterial().shader = "lit";
    // A negative fill is the mark for a part that is no gauge; 0 could not serve, as it means an
    // empty one.
    EXPECT_LT(Build(Time::TimeSinceStart()).parts[0].arcFill, 0) << "no arc for other shaders";
}

TEST_F(FrameBuilderTest, ParticlesBurstFlyAndFade) {
    auto* o = SceneObject::Create("Confetti");
    auto* e = o->AddComponent<ParticleEmitter>();
    e->kind = "confetti";
    e->burst = 25;
    e->lifetime = 1.0f;
    Frames(1);
    double t = Time::TimeSinceStart();
    EXPECT_TRUE(Build(t).billboards.empty());
    e->Play();
    FrameDraw first = Build(t);
    ASSERT_EQ(first.billboards.size(), 25u);
    FrameDraw later = first;
    // Thirty steps of 1/60 s reach half of the one-second lifetime, so the whole burst is still
    // alive when its mean height is taken.
    for (int i = 1; i <= 30; ++i) later = Build(t + i / 60.0);
    float risen = 0;
    for (auto& b : later.billboards) risen += b.position.y;
    EXPECT_GT(risen / later.billboards.size(), 0.3f) << "thrown upwards";
    // The steps go on to 1.5 s, well past the lifetime, without skipping a frame.
    for (int i = 31; i <= 90; ++i) later = Build(t + i / 60.0);
    EXPECT_TRUE(later.billboards.empty()) << "gone after their lifetime";

    // Bursts fired while hidden are not replayed when shown again.
    o->SetActive(false);
    // The burst is fired while the object is off, and a frame is built before it is switched on
    // again, so the builder has passed over the burst by then.
    e->Emit(10);
    Build(t + 2);
    o->SetActive(true);
    EXPECT_TRUE(Build(t + 5).billboards.empty());
}

TEST_F(FrameBuilderTest, ARecentBurstShowsInAFrameDrawnLate) {
    // Headless runs draw only the frames they capture: a burst from a moment ago is shown
    // as far along as it would be.
    auto* o = SceneObject::Create("Money");
    auto* e = o->AddComponent<ParticleEmitter>();
    e->kind = "money";
    e->burst = 8;
    e->lifetime = 2;
    Frames(1);
    e->Play();
    // This is the builder's first frame, 0.5 s into a lifetime of 2 s, so all eight pieces must be
    // worked out from the emit time alone.
    FrameDraw f = Build(e->lastEmitTime + 0.5);
    EXPECT_EQ(f.billboards.size(), 8u);
}

TEST_F(FrameBuilderTest, AStreamAlreadyRunningShowsInAFrameDrawnLate) {
    // Rain that has been falling for a while is all over a capture's first frame.
    auto* o = SceneObject::Create("Rain");
    auto* e = o->AddComponent<ParticleEmitter>();
    e->kind = "rain";
    e->loop = true;
    e->playOnEnable = true;
    // Without a burst, the particles counted below come from the steady rate alone.
    e->burst = 0;
    e->rate = 100;
    e->lifetime = 0.5f;
    e->area = 5;
    Frames(1);
    ASSERT_TRUE(e->IsPlaying()) << "played when it first runs";
    // At 100 a second living 0.5 s each, about 50 are in the air at once. Three seconds have
    // passed, so keeping every drop emitted would give about 300.
    FrameDraw f = Build(e->lastEmitTime + 3);
    EXPECT_GT(f.billboards.size(), 30u);
    EXPECT_LT(f.billboards.size(), 70u) << "no more than a lifetime's worth";
    float spread = 0;
    for (auto& b : f.billboards) spread = std::max(spread, std::fabs(b.position.x));
    EXPECT_GT(spread, 2.0f) << "spread over its area";
}

TEST_F(FrameBuilderTest, OnlyTheLampsNearestToWhatTheCameraSeesLightTheFrame) {
    auto* cam = SceneObject::Create("Main Camera");
    cam->SetPosition({0, 15, -12});
    cam->SetRotation(Quat::Euler(45, 0, 0));
    cam->AddComponent<Camera>();
    // Twelve lamps along the street, from behind the camera to far ahead.
    for (int i = 0; i < 12; ++i) {
        auto* lamp = SceneObject::Create("Lamp" + std::to_string(i));
        // The lamps stand at z = -30, -24 and so on up to 36, which leaves some out at both ends.
        lamp->SetPosition({0, 3, -30.0f + i * 6});
        lamp->AddComponent<PointLight>()->intensity = 2;
    }
    Frames(1);
    FrameDraw f = Build(Time::TimeSinceStart());
    ASSERT_EQ(f.pointLights.size(), FrameDraw::MAX_POINT_LIGHTS);
    std::vector<float> zs;
    for (auto& l : f.pointLights) zs.push_back(l.position.z);
    // The order of the frame's lights is not part of the check, so the positions are sorted to
    // read the two ends of the kept range.
    std::sort(zs.begin(), zs.end());
    // The camera looks at about z = -1.4: the lamps from 24 behind that to 30 ahead stay.
    EXPECT_EQ(zs.front(), -24);
    // Fifteen units along the 45 degree view lies z = -12 + 15 * 0.707, about -1.4. From there the
    // kept ends -24 and 18 are 22.6 and 19.4 away, and the next lamps out, -30 and 24, are 28.6
    // and 25.4.
    EXPECT_EQ(zs.back(), 18);
    EXPECT_NEAR(f.pointLights[0].color.r, 2, 1e-5) << "colour times intensity";
}

TEST_F(FrameBuilderTest, OfficerKindsStandApart) {
    // The patrol aims his pistol standing, the marksman sits, the heavy raises his baton.
    Character("police");
    Character("police-marksman");
    Character("police-heavy");
    // All three officers are read from one frame, so each must keep its own pose beside the
    // others.
    FrameDraw f = Build(Time::TimeSinceStart() + 1);
    // As a shift from the modelled place, 0 means standing for every kind, whatever its build.
    auto hips = [&](const char* m) { return PartMatrix(f, m, "torso")(1, 3); };
    auto hand = [&](const char* m) { return -Column(PartMatrix(f, m, "armR"), 1).Normalized(); };
    EXPECT_NEAR(hips("police"), 0, 0.05f);
    EXPECT_LT(hips("police-marksman"), -0.3f);
    EXPECT_GT(hand("police").z, 0.9f);
    EXPECT_GT(hand("police-marksman").z, 0.9f);
    EXPECT_GT(hand("police-heavy").y, 0.5f) << "baton raised";
}

TEST_F(FrameBuilderTest, CamerasLookAlongTheirForwardAxis) {
    auto* cam = SceneObject::Create("Main Camera");
    cam->SetPosition({0, 9, -9});
    cam->SetRotation(Quat::Euler(45, 0, 0));
    auto* c = cam->AddComponent<Camera>();
    Frames(1);
    // The aspect is width over height, 0.5625 for this upright screen.
    Mat4 vp = CameraViewProjection(*c, 1080.0f / 1920);
    // Projects a world point by hand. Row 2, the depth, is left out, and the returned z holds w
    // instead: positive in front of the camera and negative behind it, a difference that dividing
    // by w would hide.
    auto ndc = [&](Vec3 p) {
        float x = vp(0, 0) * p.x + vp(0, 1) * p.y + vp(0, 2) * p.z + vp(0, 3);
        float y = vp(1, 0) * p.x + vp(1, 1) * p.y + vp(1, 2) * p.z + vp(1, 3);
        float w = vp(3, 0) * p.x + vp(3, 1) * p.y + vp(3, 2) * p.z + vp(3, 3);
        return Vec3{x / w, y / w, w};
    };
    // A point straight along the view axis must land in the middle of the screen, at 0, 0.
    Vec3 ahead = ndc(cam->Position() + cam->Forward() * 10);
    EXPECT_NEAR(ahead.x, 0, 1e-4);
    EXPECT_NEAR(ahead.y, 0, 1e-4);
    EXPECT_GT(ahead.z, 0);
    EXPECT_GT(ndc(cam->Position() + cam->Forward() * 10 + Vec3{1, 0, 0}).x, 0) << "+x is right";
    EXPECT_GT(ndc(cam->Position() + cam->Forward() * 10 + cam->Up()).y, 0) << "up is up";
    EXPECT_LT(ndc(cam->Position() - cam->Forward() * 10).z, 0) << "behind the camera";
}

TEST_F(FrameBuilderTest, TheTransitionOverlayIsDrawnOverEveryOtherUi) {
    // The screen has the same size as the frames Build asks for, so a root that fills it gives the
    // full rectangle checked at the end.
    UiScreen::SetSize(1080, 1920);
    // Each root carries an Image, so it puts one entry in the UI list.
    auto root = [&](const char* name, int order) {
        auto* o = SceneObject::Create(name);
        o->SetLayer(Layers::UI);
        o->AddComponent<UiRoot>()->sortOrder = order;
        o->AddComponent<Image>();
        return o;
    };
    // The overlay is created first and its order of 1000 is below the popup's 5000, so neither
    // creation order nor sortOrder alone would put it last.
    auto* overlay = root("SceneTransitionOverlay", 1000);
    root("Canvas", 0);
    root("Popup", 5000);
    Frames(1);
    FrameDraw f = Build(Time::TimeSinceStart());
    ASSERT_EQ(f.ui.size(), 3u);
    // Later entries are drawn over earlier ones, so the overlay must be at the back of the list.
    EXPECT_EQ(f.ui.back().object, overlay);
    EXPECT_EQ(f.ui.front().object->GetName(), "Canvas");
    EXPECT_EQ(f.ui.back().rect, (PixelRect{0, 0, 1080, 1920}));
}
