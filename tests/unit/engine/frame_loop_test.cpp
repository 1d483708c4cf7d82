// The engine core on its own: fixed steps, child lookup, destruction hooks and routines,
// driven through World::RunFrame on the virtual clock.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/ContentError.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/routine/Routine.h"
#include "engine/time/Time.h"

namespace engine {
namespace {

// Every hook a component gets, in order, named "<object> <hook>".
class Recorder : public Component {
public:
    // Shared by all recorders, so a component can reach the running fixture's log without being
    // handed it. While it is null, Note does nothing.
    static inline std::vector<std::string>* log = nullptr;
    int fixedSteps = 0;
    // Stays -1 until the first run happens, which tells "no first run yet" apart from "no fixed
    // step before it".
    int fixedStepsBeforeFirstRun = -1;
    bool stepFlagSeen = true;
    // Run once from the next frame hook, as game code starts its routines.
    std::function<void()> atFrame;
    void OnFrame() override {
        // Moved out before the call so that it runs once. A moved-from function has no promised
        // state, hence the reset afterwards, which also drops anything the function itself put
        // into atFrame.
        if (auto fn = std::move(atFrame)) fn();
        atFrame = nullptr;
    }
    void Note(const char* hook) {
        if (log) log->push_back(GetName() + " " + hook);
    }
    void OnCreated() override { Note("created"); }
    void OnFirstRun() override {
        Note("first run");
        fixedStepsBeforeFirstRun = fixedSteps;
    }
    void OnFixedStep() override {
        ++fixedSteps;
        // Joined with the old value, so one step outside the flag leaves it false for good.
        stepFlagSeen = stepFlagSeen && Time::InFixedStep();
    }
    void OnEnabled() override { Note("enabled"); }
    void OnDisabled() override { Note("disabled"); }
    void OnDestroyed() override { Note("destroyed"); }
};

class FrameLoop : public ::testing::Test {
protected:
    void SetUp() override {
        // A world left by an earlier test is removed before the log is connected, which keeps its
        // closing hooks out of this test.
        World::Destroy();
        Recorder::log = &log;
    }
    void TearDown() override {
        // Comes before the pointer is reset: destroyed hooks may still write, and the vector is
        // alive until the fixture ends.
        World::Destroy();
        Recorder::log = nullptr;
    }

    static void Frames(int n) {
        for (int i = 0; i < n; ++i) World::Get().RunFrame();
    }
    Recorder* Make(const std::string& name, SceneObject* parent = nullptr) {
        return SceneObject::Create(name, parent)->AddComponent<Recorder>();
    }
    // Hooks logged since the last call.
    std::vector<std::string> Take() {
        auto out = std::move(log);
        // A moved-from vector may hold anything, so it is emptied before the next hooks are
        // logged.
        log.clear();
        return out;
    }

    // Starts the routine from r's next frame hook and runs that frame.
    static RoutineHandle StartInFrame(Recorder* r, Routine routine) {
        // std::function needs a callable that can be copied, while the routine is passed on by
        // moving it. The shared pointer lets the lambda be copied around a single routine.
        auto held = std::make_shared<Routine>(std::move(routine));
        RoutineHandle h = 0;
        // Writes the handle through a reference to a local, so r must be active and enabled: its
        // frame hook then runs within Frames(1), before this method returns.
        r->atFrame = [r, held, &h] { h = r->StartRoutine(std::move(*held)); };
        Frames(1);
        return h;
    }

    std::vector<std::string> log;
    LogCapture capture;
};

// ---- fixed steps

TEST_F(FrameLoop, FixedStepsFollowTheScaledDeltaUpToTwentyAFrame) {
    struct Case {
        int fps;
        float timeScale;
        std::vector<int> stepsPerFrame;  // from the second frame on (the first has no delta)
    };
    // The steps fit a fixed length of 0.02 s, with the remainder carried over. At 100 frames a
    // second a frame brings half a step, so every second frame runs one. At 3 frames a second the
    // running totals are 16.67, 33.33 and 50 steps, which gives 16, then 17, then 17. At three
    // times the speed 50 steps are wanted each frame and the limit cuts in.
    const Case cases[] = {
        {50, 1, {1, 1, 1}},
        {25, 1, {2, 2, 2}},
        {100, 1, {0, 1, 0, 1}},
        {50, 0, {0, 0, 0}},
        // A third of a second, the longest frame the clock lets through: 16.67 steps.
        {3, 1, {16, 17, 17}},
        // A whole second wanted each frame: twenty, and the rest is dropped, not owed.
        {3, 3, {20, 20, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("fps " + std::to_string(c.fps) + " scale " + std::to_string(c.timeScale));
        // Each case gets a new world, so no time left over from the case before counts toward its
        // first step. The clock has to be set after this, on the new world.
        World::Destroy();
        World::Get().SetClock(std::make_unique<VirtualClock>(c.fps));
        Time::SetTimeScale(c.timeScale);
        Recorder* r = Make("Stepper");
        // Uses up the frame without a delta, and the first run, before counting starts.
        Frames(1);
        std::vector<int> got;
        for (size_t i = 0; i < c.stepsPerFrame.size(); ++i) {
            int before = r->fixedSteps;
            Frames(1);
            got.push_back(r->fixedSteps - before);
        }
        EXPECT_EQ(got, c.stepsPerFrame);
    }
}

TEST_F(FrameLoop, FixedStepsRunInsideTheStepFlagAndAfterFirstRuns) {
    World::Get().SetClock(std::make_unique<VirtualClock>(25));
    Frames(2);  // a delta from now on
    // Made once frames already carry a delta, so fixed steps fall due in its very first frame. At
    // 25 frames a second that is two.
    Recorder* late = Make("Late");
    Frames(1);
    EXPECT_EQ(Take(), (std::vector<std::string>{"Late created", "Late enabled", "Late first run"}));
    // The recorder copies its step count at the first run. Zero here and two on the next line show
    // that the first run came before both steps.
    EXPECT_EQ(late->fixedStepsBeforeFirstRun, 0);
    EXPECT_EQ(late->fixedSteps, 2) << "its first frame already has its fixed steps";
    EXPECT_TRUE(late->stepFlagSeen);
    EXPECT_FALSE(Time::InFixedStep());
}

// ---- child lookup

TEST_F(FrameLoop, FindSkipsChildrenWhoseDestructionWasAsked) {
    auto* parent = SceneObject::Create("Parent");
    auto* doomed = SceneObject::Create("A", parent);
    // The doomed branch has a B of its own, so a path lookup that still went through it would
    // return the wrong object instead of none.
    SceneObject::Create("B", doomed);
    // The same name as its sibling. While both live, the lookup returns the one created first.
    auto* live = SceneObject::Create("A", parent);
    auto* grandchild = SceneObject::Create("B", live);
    ASSERT_EQ(parent->FindOrNull("A"), doomed);
    doomed->Destroy();
    // At once, before the frame ends and the object is freed.
    EXPECT_EQ(parent->FindOrNull("A"), live);
    EXPECT_EQ(parent->FindOrNull("A/B"), grandchild);
    live->Destroy();
    EXPECT_EQ(parent->FindOrNull("A"), nullptr);
    EXPECT_EQ(parent->FindOrNull("A/B"), nullptr);
    // The lookup from the scene has to skip the same objects as the lookup from the parent.
    EXPECT_EQ(World::Get().ActiveScene()->FindOrNull("Parent/A"), nullptr);
    Frames(1);
    EXPECT_EQ(parent->ChildCount(), 0u);
    EXPECT_EQ(parent->FindOrNull("A"), nullptr);
    // The failing kind names the object and the path it looked for.
    parent->SetSourceFile("content/Resources/UI/Test.json");
    // C has no source file set on it, yet the message below names the one set on Parent.
    SceneObject::Create("C", parent);
    try {
        parent->FindOrNull("C")->Find("D/E");
        // Reached only if Find returns, which would otherwise let the test pass without checking a
        // message.
        ADD_FAILURE() << "no error for a missing child";
    } catch (const ContentError& e) {
        EXPECT_EQ(e.Line(),
                  "content error: content/Resources/UI/Test.json: object Parent/C: missing child "
                  "\"D/E\"");
    }
}

// ---- destruction hooks

TEST_F(FrameLoop, AComponentDestroyedOnItsOwnGetsItsHooksAtTheEndOfTheFrame) {
    Recorder* gone = Make("Holder");
    // Both recorders sit on one object and log under the same name. The single pair of entries
    // expected below therefore also shows that this one was left alone.
    auto* other = gone->Obj()->AddComponent<Recorder>();
    Frames(1);
    Take();
    Ref<Recorder> ref(gone);
    gone->Destroy();
    EXPECT_FALSE(ref) << "the handle empties at once";
    EXPECT_EQ(Take(), std::vector<std::string>{}) << "the hooks wait for the end of the frame";
    Frames(1);
    EXPECT_EQ(Take(), (std::vector<std::string>{"Holder disabled", "Holder destroyed"}));
    // Its object and the other component stay.
    EXPECT_EQ(other->Obj()->Components().size(), 1u);
    EXPECT_TRUE(other->IsActiveAndEnabled());
    // One more frame shows that the hooks of the destroyed component do not come twice.
    Frames(1);
    EXPECT_TRUE(Take().empty());
}

TEST_F(FrameLoop, DestroyingAnObjectEndsItsWholeSubtreeDisabledFirst) {
    Recorder* root = Make("Root");
    Make("Child", root->Obj());
    Recorder* off = Make("Off", root->Obj());
    Frames(1);
    // Off is expected below with a destroyed entry and no disabled one, since it had that hook
    // here.
    off->SetEnabled(false);  // already disabled: no second disabled hook
    Take();
    root->Obj()->Destroy();
    Frames(1);
    // The whole subtree is disabled before the first destroyed hook runs, with parents ahead of
    // children in both rounds. A disabled hook can therefore count on no component of the subtree
    // having had its destroyed hook.
    EXPECT_EQ(Take(), (std::vector<std::string>{"Root disabled", "Child disabled", "Root destroyed",
                                                "Child destroyed", "Off destroyed"}));
    EXPECT_EQ(World::Get().ActiveScene()->RootCount(), 0u);
}

TEST_F(FrameLoop, EnabledAndDisabledHooksThatThrowAreLoggedAndContained) {
    struct Throwing : Recorder {
        void OnEnabled() override {
            // Noted before the throw, so the log shows that the hook was called although it
            // failed.
            Note("enabled");
            throw std::runtime_error("enabled broke");
        }
        void OnDisabled() override {
            Note("disabled");
            throw std::runtime_error("disabled broke");
        }
    };
    auto* o = SceneObject::Create("Thrower");
    auto* t = o->AddComponent<Throwing>();
    Frames(1);
    // The enabled hook has already run and thrown once, when the component was added. That entry
    // and its log message are dropped so that the counts below cover just the four switches.
    Take();
    capture.Clear();
    // Through the object's active flag and through the component's own.
    EXPECT_NO_THROW(o->SetActive(false));
    EXPECT_NO_THROW(o->SetActive(true));
    EXPECT_NO_THROW(t->SetEnabled(false));
    EXPECT_NO_THROW(t->SetEnabled(true));
    EXPECT_EQ(Take(), (std::vector<std::string>{"Thrower disabled", "Thrower enabled",
                                                "Thrower disabled", "Thrower enabled"}));
    // Two of each: one by way of the object's flag and one by way of the component's.
    EXPECT_EQ(capture.Count(LogLevel::Exception, "Thrower (Throwing) disabled: disabled broke"), 2);
    EXPECT_EQ(capture.Count(LogLevel::Exception, "Thrower (Throwing) enabled: enabled broke"), 2);
    Frames(1);  // the frame loop goes on
    EXPECT_TRUE(t->IsActiveAndEnabled());
}

// ---- routines

Routine CountFrames(int* n) {
    // Counts before it waits, so n is 1 in the frame that starts it and grows by one with each
    // frame after that.
    while (true) {
        ++*n;
        co_await NextFrame();
    }
}

Routine Child(std::vector<std::string>* log) {
    log->push_back("child starts");
    co_await NextFrame();
    log->push_back("child ends");
}

// The pointer is copied into the coroutine, but the vector stays with the caller and has to
// outlive the routine.
Routine Parent(std::vector<std::string>* log) {
    log->push_back("parent starts");
    co_await Child(log);
    log->push_back("parent resumes");
    co_await Seconds(0.5);
    log->push_back("half a second");
    co_await EndOfFrame();
    log->push_back("end of frame");
}

TEST_F(FrameLoop, RoutinesWaitForFramesChildrenAndGameSeconds) {
    Recorder* r = Make("Owner");
    Frames(1);
    Take();
    std::vector<std::string> steps;
    RoutineHandle h = StartInFrame(r, Parent(&steps));
    // Runs at once until its first wait, through the child it awaits.
    EXPECT_EQ(steps, (std::vector<std::string>{"parent starts", "child starts"}));
    Frames(1);
    // One frame adds both "child ends" and "parent resumes" to the two entries from the start.
    EXPECT_EQ(steps.size(), 4u);
    EXPECT_EQ(steps[3], "parent resumes") << "the parent goes on in the frame the child ends";
    // Half a second of game time at 60 frames a second, at time scale 2: 15 frames.
    Time::SetTimeScale(2);
    int frames = 0;
    // The limit of 100 frames turns a wait that never ends into a failed check instead of a
    // hanging test.
    while (steps.size() < 5 && frames < 100) {
        Frames(1);
        ++frames;
    }
    EXPECT_EQ(frames, 15);
    ASSERT_EQ(steps.size(), 6u) << "end of frame comes in the same frame";
    EXPECT_EQ(steps[5], "end of frame");
    // The routine ran to its end, so its handle no longer counts as running although nobody
    // stopped it.
    EXPECT_FALSE(r->IsRoutineRunning(h));
}

TEST_F(FrameLoop, UntilResumesInTheFirstFrameThePredicateHolds) {
    Recorder* r = Make("Owner");
    Frames(1);
    bool open = false;
    int resumed = 0;
    // The pointers are parameters and not captures because captures live in the lambda object, a
    // temporary that is gone after this statement. Parameters are copied into the coroutine and
    // last as long as it does.
    StartInFrame(r, [](bool* gate, int* out) -> Routine {
        co_await Until([gate] { return *gate; });
        ++*out;
    }(&open, &resumed));
    Frames(3);
    EXPECT_EQ(resumed, 0);
    open = true;
    // One frame is enough: the predicate is asked again each frame, and the routine goes on in the
    // same frame it turns true.
    Frames(1);
    EXPECT_EQ(resumed, 1);
}

TEST_F(FrameLoop, RoutinesEndWithTheirComponentOrItsObjectGoingInactive) {
    enum class Stop {
        ObjectInactive,
        ParentInactive,
        ComponentDisabled,
        ComponentDestroyed,
        ObjectDestroyed,
        StopRoutine
    };
    for (Stop how : {Stop::ObjectInactive, Stop::ParentInactive, Stop::ComponentDisabled,
                     Stop::ComponentDestroyed, Stop::ObjectDestroyed, Stop::StopRoutine}) {
        SCOPED_TRACE(static_cast<int>(how));
        // A new world for each way of stopping, so the final count of routines covers this case
        // alone.
        World::Destroy();
        Recorder* parent = Make("Parent");
        Recorder* r = Make("Owner", parent->Obj());
        Frames(1);
        int n = 0;
        RoutineHandle h = StartInFrame(r, CountFrames(&n));
        Frames(2);
        // One count in the frame that starts the routine and one in each of the two frames after
        // it.
        ASSERT_EQ(n, 3);
        switch (how) {
            case Stop::ObjectInactive:
                r->Obj()->SetActive(false);
                break;
            case Stop::ParentInactive:
                parent->Obj()->SetActive(false);
                break;
            case Stop::ComponentDisabled:
                r->SetEnabled(false);
                break;
            case Stop::ComponentDestroyed:
                r->Destroy();
                break;
            case Stop::ObjectDestroyed:
                r->Obj()->Destroy();
                break;
            case Stop::StopRoutine:
                r->StopRoutine(h);
                break;
        }
        // Gives a destruction time to finish at the end of a frame, and a routine wrongly left
        // alive three chances to count on.
        Frames(3);
        EXPECT_EQ(n, 3);
        EXPECT_FALSE(World::Get().Routines().IsRunning(h));
        // Coming back does not bring the routine back.
        if (how == Stop::ObjectInactive) r->Obj()->SetActive(true);
        // Only the three switches that can be turned back are. After the destroying cases r must
        // not be touched, because its memory may already be freed.
        if (how == Stop::ParentInactive) parent->Obj()->SetActive(true);
        if (how == Stop::ComponentDisabled) r->SetEnabled(true);
        Frames(3);
        EXPECT_EQ(n, 3);
        // The routine has to be removed and not just held back, so none may be left in the world.
        EXPECT_EQ(World::Get().Routines().Count(), 0u);
    }
}

TEST_F(FrameLoop, ARoutineThatThrowsIsLoggedAndEndsAlone) {
    Recorder* r = Make("Owner");
    Frames(1);
    int n = 0;
    RoutineHandle bad = 0;
    // Both routines start in the same hook on the same component, so a failure that ended its
    // owner's other routines would show in n.
    r->atFrame = [r, &n, &bad] {
        r->StartRoutine(CountFrames(&n));
        bad = r->StartRoutine([]() -> Routine {
            co_await NextFrame();
            throw std::runtime_error("routine broke");
        }());
    };
    // The first frame starts both, the second brings the throw and the third shows what is left.
    // The counter reaches 3 only if it also runs in the frame of the throw and in the one after
    // it.
    Frames(3);
    EXPECT_FALSE(r->IsRoutineRunning(bad));
    EXPECT_EQ(n, 3) << "the other routine of the same component runs on";
    EXPECT_EQ(capture.Count(LogLevel::Exception, "Routine failed: routine broke"), 1);
}

}  // namespace
}  // namespace engine
