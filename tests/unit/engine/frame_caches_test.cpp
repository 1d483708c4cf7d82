// What the frame loop keeps between frames: the lists of components per hook, each object's
// activity in the hierarchy and its world transform, the components waiting for their first
// run, and a layout's last arrangement. Each must follow enabling, disabling, switching on
// and off, reparenting and moving during play, without allocating once warmed up.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/World.h"
#include "engine/ui/UiLayoutGroup.h"
#include "engine/ui/UiRect.h"
#include "support/AllocCounter.h"

namespace engine {
namespace {

// Points at the log of the running fixture. While it is null, Note records nothing, which the
// allocation test relies on.
std::vector<std::string>* g_log = nullptr;

// Entries read "<object> <hook>", so the tests give each object a name of its own to tell the
// components apart.
void Note(const Component* c, const char* hook) {
    if (g_log) g_log->push_back(c->GetName() + " " + hook);
}

// This class and the next two override one hook each, so an entry in the log shows which of the
// hook lists reached the component.
class FrameOnly : public Component {
public:
    void OnFrame() override { Note(this, "frame"); }
};
class AfterFrameOnly : public Component {
public:
    void OnAfterFrame() override { Note(this, "after"); }
};
class FixedStepOnly : public Component {
public:
    void OnFixedStep() override { Note(this, "fixed"); }
};
// The hook comes from a base between it and Component.
class FrameFromBase : public FrameOnly {};
// Overrides a base that itself has none.
class PlainBase : public Component {};
class FrameOverPlainBase : public PlainBase {
public:
    void OnFrame() override { Note(this, "frame"); }
};
// Must leave no mark: nothing in the log and nothing in FrameHookCount.
class NoHooks : public Component {};
class FirstRunNoter : public Component {
public:
    void OnFirstRun() override { Note(this, "first run"); }
};

class FrameCaches : public ::testing::Test {
protected:
    void SetUp() override {
        // Removes whatever world an earlier test left before the log is connected, so its closing
        // hooks cannot write into this one.
        World::Destroy();
        g_log = &log;
    }
    void TearDown() override {
        // The world goes first, while g_log still points at a live vector that hooks may write to.
        World::Destroy();
        g_log = nullptr;
    }
    static void Frames(int n) {
        for (int i = 0; i < n; ++i) World::Get().RunFrame();
    }
    std::vector<std::string> Take() {
        auto out = std::move(log);
        // A moved-from vector has no promised content, so it is cleared before it is used again.
        log.clear();
        return out;
    }
    // Gives the component an object of its own, so that the object's name stands for the component
    // in the log. With no parent the object is a root.
    template <class T>
    static T* Make(const std::string& name, SceneObject* parent = nullptr) {
        return SceneObject::Create(name, parent)->AddComponent<T>();
    }
    std::vector<std::string> log;
};

// ---- hook lists

TEST_F(FrameCaches, EveryHookIsCalledEveryFrameInCreationOrderAndOnlyWhereItExists) {
    World::Get().SetClock(std::make_unique<VirtualClock>(50));  // one fixed step a frame
    Make<NoHooks>("n0");
    Make<FixedStepOnly>("s");
    Make<FrameOnly>("f");
    Make<NoHooks>("n1");
    Make<FrameFromBase>("b");
    Make<AfterFrameOnly>("a");
    Make<FrameOverPlainBase>("p");
    Frames(1);  // first runs, and the empty hooks found out
    // The first frame has no time delta and so no fixed step. Its entries differ from the steady
    // ones and are thrown away.
    Take();
    for (int frame = 0; frame < 3; ++frame) {
        Frames(1);
        // The hooks run by kind first, fixed step, frame, then after frame, and in creation order
        // within a kind. That is why "a" comes after "p" although it was made before it.
        EXPECT_EQ(Take(),
                  (std::vector<std::string>{"s fixed", "f frame", "b frame", "p frame", "a after"}))
            << "frame " << frame;
    }
    // These are f, b and p. The count is read after several frames because components without the
    // hook are dropped from the list once they have run.
    EXPECT_EQ(World::Get().FrameHookCount(), 3u) << "only the three with a frame hook stay";
}

// A level keeps hundreds of components on objects that are switched off (pools, screens not
// shown): until they first run, the frame loop does not look at them at all; when they do,
// they take their place in creation order.
TEST_F(FrameCaches, ComponentsThatNeverRanAreNotInTheFrameLoop) {
    auto* pool = SceneObject::Create("Pool");
    pool->SetActive(false);
    auto* first = Make<FrameOnly>("first");
    // Made between first and last, so a pooled object that joins the loop later must show up
    // between those two.
    for (int i = 0; i < 200; ++i) Make<FrameOnly>("pooled" + std::to_string(i), pool);
    auto* last = Make<FrameOnly>("last");
    Frames(1);
    EXPECT_EQ(World::Get().FrameHookCount(), 2u);
    Take();
    // As a root it no longer has an inactive ancestor, and its own flag was on all along. That is
    // enough for its first run and its frame hook in the next frame.
    pool->GetChild(7)->SetParent(nullptr);  // out of the pool: switched on
    Frames(1);
    EXPECT_EQ(World::Get().FrameHookCount(), 3u);
    EXPECT_EQ(Take(), (std::vector<std::string>{"first frame", "pooled7 frame", "last frame"}));
    // Destruction takes effect at the end of a frame, so the count is read after one more. Of the
    // three, only pooled7 is left.
    first->Obj()->Destroy();
    last->Obj()->Destroy();
    Frames(1);
    EXPECT_EQ(World::Get().FrameHookCount(), 1u);
}

TEST_F(FrameCaches, DisablingSwitchingOffAndReparentingKeepTheHooksAndTheirOrder) {
    auto* f1 = Make<FrameOnly>("f1");
    auto* off = SceneObject::Create("Off");
    off->SetActive(false);
    auto* f2 = Make<FrameOnly>("f2", off);  // never run yet: waits inactive
    auto* f3 = Make<FrameOnly>("f3");
    Frames(2);
    // Two frames are logged, and f2 is in neither because its parent is off.
    EXPECT_EQ(Take(), (std::vector<std::string>{"f1 frame", "f3 frame", "f1 frame", "f3 frame"}));

    f1->SetEnabled(false);
    Frames(1);
    EXPECT_EQ(Take(), (std::vector<std::string>{"f3 frame"}));
    // Enabling again must put f1 back ahead of f3 and not at the end of the list.
    f1->SetEnabled(true);
    off->SetActive(true);  // f2 gets its first run next frame, then its frame hook
    Frames(1);
    EXPECT_EQ(Take(), (std::vector<std::string>{"f1 frame", "f2 frame", "f3 frame"}));

    // Moved under an inactive parent and back: out of the frame, then in again in place.
    auto* hidden = SceneObject::Create("Hidden");
    hidden->SetActive(false);
    f1->Obj()->SetParent(hidden);
    EXPECT_FALSE(f1->IsActiveAndEnabled());
    Frames(1);
    EXPECT_EQ(Take(), (std::vector<std::string>{"f2 frame", "f3 frame"}));
    f1->Obj()->SetParent(nullptr);
    // One object leaves and another comes back in the same gap between frames, so the list has to
    // take in both changes at once.
    f3->Obj()->SetParent(hidden);
    Frames(1);
    EXPECT_EQ(Take(), (std::vector<std::string>{"f1 frame", "f2 frame"}));
    // Switching the parent on reaches f3 below it, whose own flag was never touched.
    hidden->SetActive(true);
    Frames(1);
    EXPECT_EQ(Take(), (std::vector<std::string>{"f1 frame", "f2 frame", "f3 frame"}));

    // Only the component is destroyed. Its hook must be gone from the very next frame, so neither
    // of the two frames below shows f2.
    f2->Destroy();
    Frames(1);
    Frames(1);
    EXPECT_EQ(Take(), (std::vector<std::string>{"f1 frame", "f3 frame", "f1 frame", "f3 frame"}));
}

// ---- activity in the hierarchy

TEST_F(FrameCaches, ActivityFollowsEveryAncestorThroughSwitchesAndMoves) {
    auto* a = SceneObject::Create("A");
    auto* b = SceneObject::Create("B", a);
    auto* c = SceneObject::Create("C", b);
    auto* other = SceneObject::Create("Other");
    struct Step {
        const char* what;
        std::function<void()> act;
        bool b, c;
    };
    // The steps build on each other, so their order matters. An object is active when its own flag
    // and those of its ancestors are on: C, switched off under an inactive A, stays off when A
    // comes back, and C at the root is active although B, its parent until then, is off.
    const std::vector<Step> steps = {
        {"A off", [&] { a->SetActive(false); }, false, false},
        {"C off under off A", [&] { c->SetActive(false); }, false, false},
        {"A on, C still off", [&] { a->SetActive(true); }, true, false},
        {"C on", [&] { c->SetActive(true); }, true, true},
        {"Other off", [&] { other->SetActive(false); }, true, true},
        {"B moved under off Other", [&] { b->SetParent(other); }, false, false},
        {"Other on", [&] { other->SetActive(true); }, true, true},
        {"B off", [&] { b->SetActive(false); }, false, false},
        {"C moved to the root", [&] { c->SetParent(nullptr); }, false, true},
        {"C moved under off B", [&] { c->SetParent(b); }, false, false},
    };
    // Both answers are read after every step, so a value kept from the step before would fail at
    // once.
    for (const auto& s : steps) {
        s.act();
        EXPECT_EQ(b->ActiveInHierarchy(), s.b) << s.what;
        EXPECT_EQ(c->ActiveInHierarchy(), s.c) << s.what;
    }
}

TEST_F(FrameCaches, AWaitingComponentGetsItsFirstRunOnceEnabledOrSwitchedOn) {
    auto* off = SceneObject::Create("Off");
    off->SetActive(false);
    Make<FirstRunNoter>("w", off);
    auto* disabled = Make<FirstRunNoter>("d");
    // Disabled before a frame has run, so the component has not had its first run yet and has to
    // wait for it.
    disabled->SetEnabled(false);
    Make<FrameOnly>("f");
    Frames(3);
    // Drops the entries of three frames. A first run that came too early would be lost here and
    // then be missing from the expected lists below.
    Take();
    disabled->SetEnabled(true);
    Frames(1);
    // The first run comes ahead of the frame hooks, although f was waiting in the loop already.
    EXPECT_EQ(Take(), (std::vector<std::string>{"d first run", "f frame"}));
    Frames(2);
    // Clears two more frames, so the next list also shows that d does not get a second first run.
    Take();
    off->SetActive(true);
    Frames(1);
    EXPECT_EQ(Take(), (std::vector<std::string>{"w first run", "f frame"}));
}

// ---- world transforms

Vec3 Expected(const std::vector<const SceneObject*>& chain, Vec3 p) {
    // Root last: apply each local transform from the leaf up.
    for (const SceneObject* o : chain)
        p = o->LocalPosition() + o->LocalRotation() * Vec3::Scale(o->LocalScale(), p);
    // For the chain C, B, A and a point at zero this is the world position of C, worked out
    // without the cached transforms.
    return p;
}

// The two sides are computed along different paths in float, so they agree only up to rounding.
void ExpectNear(Vec3 got, Vec3 want, const char* what) {
    EXPECT_NEAR(got.x, want.x, 1e-4f) << what;
    EXPECT_NEAR(got.y, want.y, 1e-4f) << what;
    EXPECT_NEAR(got.z, want.z, 1e-4f) << what;
}

TEST_F(FrameCaches, WorldTransformsFollowLocalChangesAndMovesOfAnyAncestor) {
    auto* a = SceneObject::Create("A");
    auto* b = SceneObject::Create("B", a);
    auto* c = SceneObject::Create("C", b);
    auto* other = SceneObject::Create("Other");
    a->SetLocalPosition({1, 2, 3});
    b->SetLocalPosition({0, 0, 5});
    c->SetLocalPosition({2, 0, 0});
    other->SetLocalPosition({-10, 0, 0});
    other->SetLocalRotation(Quat::Euler(0, 90, 0));
    struct Step {
        const char* what;
        std::function<void()> act;
    };
    // The first step changes nothing. It makes the loop read all levels once, so that the caches
    // are filled and the next change has something to make stale.
    const std::vector<Step> steps = {
        {"read once", [] {}},
        {"root moved",
         [&] {
             a->SetLocalPosition({4, 0, 0});
         }},
        {"root turned", [&] { a->SetLocalRotation(Quat::Euler(0, 45, 0)); }},
        {"middle scaled",
         [&] {
             b->SetLocalScale({2, 2, 2});
         }},
        {"middle given a world position",
         [&] {
             b->SetPosition({7, 7, 7});
         }},
        {"middle moved under another root", [&] { b->SetParent(other); }},
        {"new root turned", [&] { other->SetLocalRotation(Quat::Euler(0, -30, 0)); }},
        {"middle moved back keeping its place", [&] { b->SetParent(a, true); }},
    };
    Vec3 placeBeforeLastMove;
    for (const auto& s : steps) {
        // Taken before each step, so after the loop it holds the place of B before the last move.
        placeBeforeLastMove = b->Position();
        s.act();
        // Read every level each step, so a stale cache from the step before would show.
        std::vector<const SceneObject*> chain;
        // Built anew in each step because some steps give B another parent.
        for (const SceneObject* o = c; o; o = o->GetParent()) chain.push_back(o);
        ExpectNear(c->Position(), Expected(chain, {}), s.what);
        // A point away from the origin also feels the scale: once the middle is scaled by 2, it
        // lies two units above C and not one.
        ExpectNear(c->LocalToWorld().MultiplyPoint({0, 1, 0}), Expected(chain, {0, 1, 0}), s.what);
        // Leaving out the first entry gives the chain of B, so the middle level is checked against
        // its own ancestors.
        ExpectNear(b->Position(), Expected({chain.begin() + 1, chain.end()}, {}), s.what);
        // Three factors are enough because the parent of B is A or Other, and both are roots.
        Quat want = b->GetParent()->LocalRotation() * b->LocalRotation() * c->LocalRotation();
        ExpectNear(c->Forward(), want * Vec3::Forward(), s.what);
    }
    // Expected uses the local values as they are, so it would agree even if the move had computed
    // wrong ones. Only the place saved beforehand can show that the move kept B where it was.
    ExpectNear(b->Position(), placeBeforeLastMove, "kept its place when moved back");
}

// ---- layouts

TEST_F(FrameCaches, ALayoutArrangesAgainWhenAChildChangesAndOnlyThen) {
    auto* row = SceneObject::Create("Row");
    row->AddComponent<HorizontalLayout>()->spacing = 10;
    std::vector<UiRect*> cells;
    for (int i = 0; i < 3; ++i) {
        auto* r = Make<UiRect>("cell" + std::to_string(i), row);
        r->sizeDelta = {20, 20};
        cells.push_back(r);
    }
    auto xs = [&] {
        std::vector<float> out;
        for (auto* r : cells) out.push_back(r->AnchoredPosition().x);
        return out;
    };
    Frames(1);
    // Three cells of 20 and two gaps of 10 make 80, centred on zero. The row runs from -40 to 40
    // and the cell centres fall on -30, 0 and 30.
    EXPECT_EQ(xs(), (std::vector<float>{-30, 0, 30}));
    cells[0]->Obj()->SetActive(false);
    Frames(1);
    // An inactive cell takes no room: 20 + 10 + 20 makes 50, from -25 to 25, with centres at -15
    // and 15.
    EXPECT_EQ(xs()[1], -15);
    EXPECT_EQ(xs()[2], 15);
    cells[2]->sizeDelta.x = 40;
    Frames(1);
    // Now 20 + 10 + 40 makes 70, starting at -35, so the first centre is -25. The wide cell runs
    // from -5 to 35 and its centre stays at 15, so only the other cell shows the change.
    EXPECT_EQ(xs()[1], -25);
    EXPECT_EQ(xs()[2], 15);
    // A child moved away by hand is put back.
    cells[1]->SetAnchoredPosition({99, 0});
    Frames(1);
    EXPECT_EQ(xs()[1], -25);
    auto* added = Make<UiRect>("added", row);
    added->sizeDelta = {30, 20};
    Frames(1);
    // The new cell brings the width to 70 + 10 + 30 = 110, starting at -55. The first centre moves
    // to -45, and the new cell runs from 25 to 55 with its centre at 40.
    EXPECT_EQ(xs()[1], -45);
    EXPECT_EQ(added->AnchoredPosition().x, 40);
}

// ---- allocations

TEST_F(FrameCaches, SwitchingMovingAndReparentingDuringPlayAllocateNothingAfterWarmUp) {
    if (!GETAWAY_ALLOCATIONS_COUNTED) GTEST_SKIP() << "the sanitizer allocates on its own";
    g_log = nullptr;  // the hooks' notes would allocate
    auto* left = SceneObject::Create("Left");
    auto* right = SceneObject::Create("Right");
    std::vector<SceneObject*> movers;
    for (int i = 0; i < 8; ++i) {
        auto* o = SceneObject::Create(std::string("m") + std::to_string(i), left);
        o->AddComponent<FrameOnly>();
        o->AddComponent<AfterFrameOnly>();
        o->AddComponent<NoHooks>();
        // Becomes child 0 of the mover. Its world position is read in each frame below, so it has
        // to follow the parent's moves.
        SceneObject::Create("child", o)->AddComponent<FixedStepOnly>();
        movers.push_back(o);
    }
    auto* row = SceneObject::Create("Row");
    row->AddComponent<HorizontalLayout>();
    for (int i = 0; i < 4; ++i) Make<UiRect>("cell", row);
    float sum = 0;
    auto play = [&](int frames) {
        for (int f = 0; f < frames; ++f) {
            for (size_t i = 0; i < movers.size(); ++i) {
                SceneObject* o = movers[i];
                // The parent changes each frame and the world place is kept, which makes the move
                // compute a new local transform. The remainders by 2, 3 and 4 repeat together
                // after 12 frames, so the warm-up takes a mover through its mixes of parent,
                // activity and enabling twice.
                o->SetParent((f + i) % 2 ? right : left, true);
                o->SetActive((f + i) % 3 != 0);
                // Component 0 is the FrameOnly, the first one added above.
                o->Components()[0]->SetEnabled((f + i) % 4 != 0);
                o->SetLocalPosition({static_cast<float>(f), 0, static_cast<float>(i)});
                // Reading the position forces the world transform to be worked out after the
                // changes. The sum is checked at the end so that the reads have a use.
                sum += o->GetChild(0)->Position().x;
            }
            row->GetChild(0)->SetActive(f % 2 == 0);
            right->SetActive(f % 5 != 0);
            World::Get().RunFrame();
        }
    };
    // Lists and buffers may grow during these frames. The counting scope is opened only after
    // them.
    play(30);
    testsupport::AllocScope scope;
    play(120);
    EXPECT_EQ(scope.Count(), 0u);
    EXPECT_GT(sum, 0);
}

}  // namespace
}  // namespace engine
