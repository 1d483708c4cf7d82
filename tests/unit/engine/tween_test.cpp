/*
 * Drives tweens and sequences one frame at a time and checks their values, the frames their
 * callbacks run on and when they end. The easing and curve tests are plain calculations; the rest
 * share the one TweenManager, which the fixture clears before and after a test. Creating a tween
 * registers it there, Step advances it by 1/60 s, and Mark notes the frame on which a callback
 * ran. Expected frame counts are therefore seconds times 60. Setters and callbacks write to locals
 * of the test by reference, so a tween must not be updated once those locals are gone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/log/Log.h"
#include "engine/tween/Curve.h"
#include "engine/tween/Ease.h"
#include "engine/tween/Tween.h"

#include "support/AllocCounter.h"

namespace engine {
namespace {

// Counts allocations on this thread for its lifetime (the shared test counter).
constexpr float kStep = 1.0f / 60.0f;

// A target the tests can destroy the way the engine does (destruction requested).
class Probe : public Object {
public:
    // Sets the mark without freeing the memory, so a Probe made with new still has to be deleted.
    void RequestDestroy() { MarkDestroyRequested(); }
};

// Holds the frame counter and the event list that the helpers share. GoogleTest builds a new
// fixture for each test, so both start out empty.
class TweenTest : public ::testing::Test {
protected:
    void SetUp() override {
        TweenManager::Get().Clear();
        // The manager outlives the test, so the default ease is set here instead of being taken
        // from whatever ran before.
        TweenManager::Get().SetDefaultEase(Ease::OutQuad);
    }
    // The test's locals are already gone when this runs, so Clear has to drop leftover tweens
    // without calling their setters or callbacks.
    void TearDown() override { TweenManager::Get().Clear(); }

    // The frame number goes up before the update, so a callback in the first update records frame
    // 1. Passing 0 as scaled while unscaled stays at kStep plays the part of a time scale of 0.
    void Step(int frames = 1, float scaled = kStep, float unscaled = kStep) {
        for (int i = 0; i < frames; ++i) {
            ++frame;
            TweenManager::Get().Update(scaled, unscaled);
        }
    }
    // Frames until the handle goes inactive, or -1 within limit.
    int FramesUntilDone(const TweenHandle& h, int limit = 2000) {
        // Counts from this call, not from the tween's start: after Step(6), a tween of 12 frames
        // gives 6.
        for (int i = 1; i <= limit; ++i) {
            Step();
            if (!h.IsActive()) return i;
        }
        return -1;
    }
    // A float tween on value with a linear ease.
    Tween Linear(float& value, float end, float duration, const Object* target = nullptr) {
        // The getter reads value when the tween starts, so the start is whatever value holds then.
        // value is held by reference and must outlive the tween's last update. With a linear ease,
        // half the time means half the way, which keeps expected values easy to work out.
        return Tweens::To<float>(
                   target, [&value] { return value; }, [&value](float v) { value = v; }, end,
                   duration)
            .SetEase(Ease::Linear);
    }
    // Records "name@frame" entries.
    std::function<void()> Mark(const std::string& name) {
        // The frame is read when the callback runs, not when Mark is called.
        return [this, name] { events.push_back(name + "@" + std::to_string(frame)); };
    }

    int frame = 0;
    std::vector<std::string> events;
};

// ---------------------------------------------------------------- easing

struct EaseCase {
    // Two independent checks of one ease: a number worked out beforehand and a formula, so a slip
    // in one is not repeated in the other.
    Ease ease;
    float atHalf;                     // known value at 0.5
    std::function<double(double)> f;  // closed form, checked at 0.3 and 0.8
};

TEST(EaseTest, MatchesClosedFormsAndKnownValues) {
    const double pi = std::acos(-1.0);
    // c3 is c1 + 1 so that InBack ends at 1: at t = 1 its formula gives c3 - c1.
    const double c1 = 1.70158, c3 = c1 + 1, c4 = 2 * pi / 3;
    // Four parabolas that share one steepness. As n is d squared, the first reaches 1 at t = 1/d,
    // where the second takes over. At t = 0.5 the second applies: 7.5625 * (0.5 - 0.5454...)^2 +
    // 0.75 = 0.765625, the value listed for OutBounce.
    auto outBounce = [](double t) {
        const double n = 7.5625, d = 2.75;
        if (t < 1 / d) return n * t * t;
        if (t < 2 / d) return n * (t - 1.5 / d) * (t - 1.5 / d) + 0.75;
        if (t < 2.5 / d) return n * (t - 2.25 / d) * (t - 2.25 / d) + 0.9375;
        return n * (t - 2.625 / d) * (t - 2.625 / d) + 0.984375;
    };
    const std::vector<EaseCase> cases = {
        {Ease::Linear, 0.5f, [](double t) { return t; }},
        {Ease::InQuad, 0.25f, [](double t) { return t * t; }},
        {Ease::OutQuad, 0.75f, [](double t) { return t * (2 - t); }},
        {Ease::InOutQuad, 0.5f,
         [](double t) { return t < 0.5 ? 2 * t * t : -1 + (4 - 2 * t) * t; }},
        {Ease::InCubic, 0.125f, [](double t) { return t * t * t; }},
        {Ease::OutCubic, 0.875f, [](double t) { return 1 + std::pow(t - 1, 3); }},
        {Ease::InOutCubic, 0.5f,
         [](double t) { return t < 0.5 ? 4 * t * t * t : 1 + 4 * std::pow(t - 1, 3); }},
        {Ease::InQuart, 0.0625f, [](double t) { return std::pow(t, 4); }},
        {Ease::OutQuart, 0.9375f, [](double t) { return 1 - std::pow(1 - t, 4); }},
        {Ease::InOutQuart, 0.5f,
         [](double t) { return t < 0.5 ? 8 * std::pow(t, 4) : 1 - 8 * std::pow(1 - t, 4); }},
        {Ease::InQuint, 0.03125f, [](double t) { return std::pow(t, 5); }},
        {Ease::OutQuint, 0.96875f, [](double t) { return 1 + std::pow(t - 1, 5); }},
        {Ease::InOutQuint, 0.5f,
         [](double t) { return t < 0.5 ? 16 * std::pow(t, 5) : 1 + 16 * std::pow(t - 1, 5); }},
        {Ease::InSine, 1 - std::sqrt(0.5f), [&](double t) { return 1 - std::cos(t * pi / 2); }},
        {Ease::OutSine, std::sqrt(0.5f), [&](double t) { return std::sin(t * pi / 2); }},
        {Ease::InOutSine, 0.5f, [&](double t) { return 0.5 * (1 - std::cos(pi * t)); }},
        {Ease::InExpo, 0.03125f, [](double t) { return std::pow(2, 10 * (t - 1)); }},
        {Ease::OutExpo, 0.96875f, [](double t) { return 1 - std::pow(2, -10 * t); }},
        {Ease::InOutExpo, 0.5f,
         [](double t) {
             // Both halves give 0.5 at t = 0.5, where each power is 2^0, so the curve has no jump
             // in the middle.
             return t < 0.5 ? 0.5 * std::pow(2, 20 * t - 10) : 1 - 0.5 * std::pow(2, 10 - 20 * t);
         }},
        {Ease::InCirc, 1 - std::sqrt(0.75f), [](double t) { return 1 - std::sqrt(1 - t * t); }},
        {Ease::OutCirc, std::sqrt(0.75f), [](double t) { return std::sqrt(t * (2 - t)); }},
        {Ease::InOutCirc, 0.5f,
         [](double t) {
             return t < 0.5 ? 0.5 * (1 - std::sqrt(1 - 4 * t * t))
                            : 0.5 * (1 + std::sqrt(1 - std::pow(2 - 2 * t, 2)));
         }},
        {Ease::InBack, -0.0876975f, [&](double t) { return t * t * (c3 * t - c1); }},
        {Ease::OutBack, 1.0876975f,
         [&](double t) { return 1 + std::pow(t - 1, 2) * (c3 * (t - 1) + c1); }},
        {Ease::OutElastic, 1.015625f,
         [&](double t) { return std::pow(2, -10 * t) * std::sin((10 * t - 0.75) * c4) + 1; }},
        {Ease::InElastic, -0.015625f,
         [&](double t) { return -std::pow(2, 10 * t - 10) * std::sin((10 * t - 10.75) * c4); }},
        {Ease::OutBounce, 0.765625f, outBounce},
        {Ease::InBounce, 0.234375f, [&](double t) { return 1 - outBounce(1 - t); }},
        {Ease::InOutBounce, 0.5f,
         [&](double t) {
             // Each half is outBounce squeezed into half the time and half the height, with the
             // first half mirrored.
             return t < 0.5 ? 0.5 * (1 - outBounce(1 - 2 * t)) : 0.5 * (1 + outBounce(2 * t - 1));
         }},
    };
    for (const EaseCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.ease));
        // The ends are compared with 0 and 1, not with the formula, because the exponential
        // formulas miss them: OutExpo's gives 1 - 2^-10, about 0.999, at t = 1. ApplyEase has to
        // land on the ends itself.
        EXPECT_NEAR(ApplyEase(c.ease, 0.0f), 0.0f, 1e-6f);
        EXPECT_NEAR(ApplyEase(c.ease, 1.0f), 1.0f, 1e-6f);
        EXPECT_NEAR(ApplyEase(c.ease, 0.5f), c.atHalf, 1e-5f);
        for (double t : {0.3, 0.8}) EXPECT_NEAR(ApplyEase(c.ease, float(t)), c.f(t), 1e-5);
    }
}

TEST(EaseTest, EveryEaseStartsAtZeroEndsAtOneAndClampsInput) {
    // Walks the enum by number up to InOutBounce, so an ease placed after it is not reached until
    // this bound is moved.
    for (int i = 0; i <= static_cast<int>(Ease::InOutBounce); ++i) {
        auto e = static_cast<Ease>(i);
        SCOPED_TRACE(i);
        EXPECT_NEAR(ApplyEase(e, 0.0f), 0.0f, 1e-6f);
        EXPECT_NEAR(ApplyEase(e, 1.0f), 1.0f, 1e-6f);
        // Exact equality is right here: input outside 0 to 1 must give the very result of the
        // nearer end, overshooting eases included.
        EXPECT_EQ(ApplyEase(e, -3.0f), ApplyEase(e, 0.0f));
        EXPECT_EQ(ApplyEase(e, 7.0f), ApplyEase(e, 1.0f));
    }
}

// ---------------------------------------------------------------- curves

TEST(CurveTest, HermiteBetweenKeysUsesTangents) {
    // Flat tangents: smoothstep between the keys.
    Curve flat({{0, 0, 0, 0}, {1, 1, 0, 0}});
    EXPECT_FLOAT_EQ(flat.Evaluate(0.5f), 0.5f);
    // Smoothstep is 3s^2 - 2s^3: at s = 0.25 that is 0.1875 - 0.03125 = 0.15625.
    EXPECT_FLOAT_EQ(flat.Evaluate(0.25f), 0.15625f);
    // Slope-1 tangents on a slope-1 segment: a straight line.
    Curve straight({{0, 0, 1, 1}, {2, 2, 1, 1}});
    EXPECT_FLOAT_EQ(straight.Evaluate(0.5f), 0.5f);
    EXPECT_FLOAT_EQ(straight.Evaluate(1.5f), 1.5f);
    // Out tangent 3 at the first key, in tangent 0 at the second, over a segment 2 long:
    // h00*0 + h10*2*3 + h01*1 + h11*2*0 at s = 0.5.
    Curve steep({{0, 0, 0, 3}, {2, 1, 0, 0}});
    // The tangent is a slope per unit of time, so it is multiplied by the segment's length: 2 * 3
    // = 6, and the result is 1.25. Leaving the length out would give 0.875.
    EXPECT_FLOAT_EQ(steep.Evaluate(1.0f), 0.125f * 6 + 0.5f);
    // The segment is picked by time with three keys, given out of order.
    Curve three({{2, 0, 0, 0}, {0, 0, 0, 0}, {1, 1, 0, 0}});
    // The constructor sorts its keys, so the one at time 1 lies between the other two and the
    // curve rises to it and falls again.
    EXPECT_FLOAT_EQ(three.Evaluate(1.0f), 1.0f);
    EXPECT_FLOAT_EQ(three.Evaluate(1.5f), 0.5f);
    EXPECT_FLOAT_EQ(three.Evaluate(0.5f), 0.5f);
}

TEST(CurveTest, ClampsOutsideStepsOnInfiniteTangentsAndEmptyIsZero) {
    Curve c({{0.2f, 5, 0, 0}, {0.8f, 9, 0, 0}});
    // Before the first key and after the last the end values hold; the curve is not extended along
    // its slope.
    EXPECT_EQ(c.Evaluate(-10.0f), 5.0f);
    EXPECT_EQ(c.Evaluate(0.2f), 5.0f);
    EXPECT_EQ(c.Evaluate(0.8f), 9.0f);
    EXPECT_EQ(c.Evaluate(3.0f), 9.0f);
    float inf = std::numeric_limits<float>::infinity();
    // An infinite out tangent makes a step: the first key's value holds until the next key's time
    // is reached, hence 1 at 0.99 and 4 at 1. Putting infinity through the Hermite formula would
    // not give a usable number, so this needs a branch of its own.
    Curve stepped({{0, 1, 0, inf}, {1, 4, 0, 0}});
    EXPECT_EQ(stepped.Evaluate(0.99f), 1.0f);
    EXPECT_EQ(stepped.Evaluate(1.0f), 4.0f);
    EXPECT_EQ(Curve().Evaluate(0.5f), 0.0f);
    Curve added;
    added.AddKey({1, 1, 0, 0});
    added.AddKey({0, 0, 0, 0});
    // The key at time 0 was added last yet comes first, so AddKey keeps the order by time too.
    EXPECT_EQ(added.Keys().front().time, 0.0f);
}

TEST(CurveTest, FromJsonReadsBothForms) {
    auto objectForm = nlohmann::json::parse(R"({"keys":[
        {"time":0,"value":0,"inTangent":0,"outTangent":2},
        {"time":1,"value":1}]})");
    auto arrayForm = nlohmann::json::parse("[[0, 0, 0, 2], [1, 1]]");
    Curve a = Curve::FromJson(objectForm);
    Curve b = Curve::FromJson(arrayForm);
    // The second key leaves out its tangents in both forms, and they are read as 0.
    EXPECT_EQ(a, b);
    ASSERT_EQ(a.Keys().size(), 2u);
    EXPECT_EQ(a.Keys()[0], (Keyframe{0, 0, 0, 2}));
    EXPECT_EQ(a.Keys()[1], (Keyframe{1, 1, 0, 0}));
}

TEST(CurveTest, FromJsonNamesTheBadKey) {
    struct Bad {
        const char* json;
        const char* message;
    };
    // Keys are numbered from 0 in the messages. An array key has two or four numbers; three are
    // refused. A time that goes backwards is refused as well, unlike in the constructor, which
    // sorts. 1e300 fits a double but not the float a key stores.
    const Bad cases[] = {
        {"42", "expected an array of keys"},
        {R"({"points":[]})", "missing \"keys\""},
        {"[]", "no keys"},
        {"[[0,0],[1]]", "key 1: expected [time, value]"},
        {"[[0,0],[1,1,0]]", "key 1: expected"},
        {R"([[0,0],{"value":1}])", "key 1: missing \"time\""},
        {R"([{"time":0,"value":"high"}])", "key 0: \"value\" must be a number"},
        {R"({"keys":[[0,0],[1,1],[0.5,2]]})", "key 2: time 0.5"},
        {"[[0,0],true]", "key 1: expected an object or an array"},
        {"[[0,1e300]]", "key 0: \"value\" is out of range"},
    };
    for (const Bad& c : cases) {
        SCOPED_TRACE(c.json);
        try {
            Curve::FromJson(nlohmann::json::parse(c.json));
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            // The table holds just the part of the message that must be there, so the wording
            // around it may change.
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

// ---------------------------------------------------------------- single tweens

TEST_F(TweenTest, CompletesOnTheExpectedFrameAtSixtyFps) {
    struct Case {
        float duration;
        int loops;
        int frames;
    };
    // Frames are duration * loops * 60, so 1.35 s twice takes 162. A tween of no length still
    // needs one update to finish, and five loops of no length finish within that same update.
    const Case cases[] = {{0.1f, 1, 6},    {0.2f, 1, 12}, {0.25f, 1, 15},
                          {1.35f, 1, 81},  {0.0f, 1, 1},  {0.2f, 3, 36},
                          {1.35f, 2, 162}, {0.3f, 1, 18}, {0.0f, 5, 1}};
    // A 1/60 step just below the exact value too: its sums fall short of the boundaries.
    for (float dt : {kStep, std::nextafter(kStep, 0.0f)}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(c.duration) + " x" + std::to_string(c.loops) + " dt " +
                         std::to_string(dt));
            float value = 0;
            int completions = 0;
            Tween t = Linear(value, 3.0f, c.duration).SetLoops(c.loops).OnComplete([&] {
                ++completions;
                // The end value has to be written before OnComplete runs, and exactly, not as a
                // sum of steps.
                EXPECT_EQ(value, 3.0f);
            });
            int frames = 0;
            // The limit turns a tween that does not end into a failed count instead of a hanging
            // test.
            while (t.IsActive() && frames < 1000) {
                TweenManager::Get().Update(dt, dt);
                ++frames;
            }
            // With the shorter step, six updates add up to slightly less than 0.1 s, yet the tween
            // must still end on frame 6. The time comparison therefore needs a small tolerance,
            // and a loop count must not lose a frame per loop.
            EXPECT_EQ(frames, c.frames);
            EXPECT_EQ(completions, 1);
            EXPECT_EQ(value, 3.0f);
        }
    }
}

TEST_F(TweenTest, StepCompleteFiresOncePerLoopOnItsFrame) {
    float value = 0;
    Tween t =
        Linear(value, 1.0f, 0.2f).SetLoops(3).OnStepComplete(Mark("step")).OnComplete(Mark("done"));
    FramesUntilDone(t);
    // A loop lasts 12 frames. On the last one both callbacks run, the loop's before the tween's.
    EXPECT_EQ(events, (std::vector<std::string>{"step@12", "step@24", "step@36", "done@36"}));
}

TEST_F(TweenTest, LoopTypesShapeEachLoop) {
    struct Case {
        LoopType type;
        float at3, at9, atEnd;  // after 3 frames, 9 frames, and when done (2 loops)
    };
    // A loop runs from 0 to 10 in 6 frames, so frame 9 is halfway through the second. Restart is
    // at 5 going up, Yoyo at 5 coming down, and Incremental at 10 + 5 = 15. They end at 10, back
    // at 0, and at 20.
    const Case cases[] = {{LoopType::Restart, 5, 5, 10},
                          {LoopType::Yoyo, 5, 5, 0},
                          {LoopType::Incremental, 5, 15, 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        float value = 0;
        Tween t = Linear(value, 10.0f, 0.1f).SetLoops(2, c.type);
        Step(3);
        EXPECT_NEAR(value, c.at3, 1e-4f);
        Step(6);
        EXPECT_NEAR(value, c.at9, 1e-4f);
        Step(3);
        EXPECT_FALSE(t.IsActive());
        EXPECT_EQ(value, c.atEnd);
    }
}

TEST_F(TweenTest, YoyoBackwardLegRetracesTheEase) {
    float value = 0;
    Tweens::To<float>(
        nullptr, [&] { return value; }, [&](float v) { value = v; }, 1.0f, 0.3f)
        .SetEase(Ease::InQuad)
        .SetLoops(-1, LoopType::Yoyo);
    Step(6);  // 1/3 into the forward leg
    float forward = value;
    Step(24);  // 1/3 before the end of the backward leg
    // Frame 30 is 12 frames into the backward leg of 18, so 6 remain and the value is (1/3)^2 =
    // 1/9 again. Easing the elapsed part of that leg instead would give 1 - (2/3)^2 = 5/9.
    EXPECT_NEAR(value, forward, 1e-4f);
    EXPECT_NEAR(forward, 1.0f / 9.0f, 1e-4f);
}

TEST_F(TweenTest, EndlessLoopsNeverComplete) {
    float value = 0;
    int completions = 0;
    Tween t =
        Linear(value, 1.0f, 0.1f).SetLoops(-1, LoopType::Yoyo).OnComplete([&] { ++completions; });
    Step(600);
    EXPECT_TRUE(t.IsActive());
    // 600 frames at 6 frames a loop. Loops are counted even when they have no end, but OnComplete
    // does not run.
    EXPECT_EQ(t.CompletedLoops(), 100);
    EXPECT_EQ(completions, 0);
    // With true the duration takes in all the loops, so it is infinite here.
    EXPECT_TRUE(std::isinf(t.Duration(true)));
}

TEST_F(TweenTest, DelayPassesBeforeTheStartValueIsRead) {
    float value = 0;
    int writes = 0;
    Tween t = Tweens::To<float>(
                  nullptr, [&] { return value; },
                  [&](float v) {
                      value = v;
                      ++writes;
                  },
                  10.0f, 0.1f)
                  .SetEase(Ease::Linear)
                  .SetDelay(0.1f)
                  .SetLoops(2);
    Step(5);
    // During the delay the setter is not called at all, not even with the start value.
    EXPECT_EQ(writes, 0);
    value = 4;  // moved by someone else during the delay: the tween starts from here
    Step(3);    // 0.133 s: 1/3 into the first loop
    // Eight frames in, six were delay and two of the loop's six have passed: 4 + (10 - 4) / 3 = 6.
    // A start value read at creation would give about 3.3.
    EXPECT_NEAR(value, 6.0f, 1e-3f);
    EXPECT_EQ(FramesUntilDone(t), 10);  // delay once (6) + two loops (12) = 18 frames in all
}

TEST_F(TweenTest, UnscaledTweensIgnoreTheTimeScale) {
    float scaled = 0, unscaled = 0;
    Linear(scaled, 1.0f, 0.1f);
    Tween u = Linear(unscaled, 1.0f, 0.1f).SetUnscaled();
    Step(3, 0.0f, kStep);  // time scale 0
    EXPECT_EQ(scaled, 0.0f);
    EXPECT_NEAR(unscaled, 0.5f, 1e-4f);
    Step(3, 0.0f, kStep);
    EXPECT_FALSE(u.IsActive());
    // The tween that follows scaled time has not moved, but it is waiting, not finished.
    EXPECT_EQ(TweenManager::Get().ActiveCount(), 1u);
}

TEST_F(TweenTest, ValueKindsAndStartOptions) {
    // Vec3 relative: the end is an offset from the start read at start time.
    Vec3 pos{1, 2, 3};
    Tweens::To(
        nullptr, [&] { return pos; }, [&](const Vec3& v) { pos = v; }, Vec3{0, 10, 0}, 0.1f)
        .SetRelative();
    // Quat: slerped, 90 degrees about y; halfway is 45 degrees.
    Quat rot = Quat::Identity();
    Tweens::To(
        nullptr, [&] { return rot; }, [&](const Quat& q) { rot = q; },
        Quat::AngleAxis(90, Vec3::Up()), 0.2f)
        .SetEase(Ease::Linear);
    // Color From: jumps to the given colour at once and comes back to the current one.
    Color col = Color::White();
    Tweens::To(
        nullptr, [&] { return col; }, [&](const Color& c) { col = c; }, Color::Clear(), 0.1f)
        .From();
    // From writes the given colour during the call itself, before an update, so the old colour
    // does not show for a frame.
    EXPECT_EQ(col, Color::Clear());
    // FromTo: no getter; speed-based: 10 units at 50 per second lasts 0.2 s.
    float fill = -1;
    // With SetSpeedBased the last argument, 50, is a speed and not a duration. The length follows
    // from the distance: 10 / 50 = 0.2 s, or 12 frames.
    Tween speed = Tweens::FromTo<float>(
                      nullptr, [&](float v) { fill = v; }, 0.0f, 10.0f, 50.0f)
                      .SetSpeedBased()
                      .SetEase(Ease::Linear);
    // Incremental rotation: each loop turns 30 degrees further.
    Quat spin = Quat::Identity();
    Tweens::To(
        nullptr, [&] { return spin; }, [&](const Quat& q) { spin = q; },
        Quat::AngleAxis(30, Vec3::Up()), 0.05f)
        .SetLoops(3, LoopType::Incremental);
    // After 0.1 s the position and colour tweens are done, the rotation and fill are halfway, and
    // spin has finished two loops of 3 frames, 30 degrees each.
    Step(6);
    EXPECT_NEAR(Quat::Angle(rot, Quat::Identity()), 45.0f, 0.05f);
    EXPECT_NEAR(Quat::Angle(spin, Quat::AngleAxis(60, Vec3::Up())), 0.0f, 0.05f);
    EXPECT_NEAR(fill, 5.0f, 1e-3f);
    EXPECT_EQ(pos, (Vec3{1, 12, 3}));
    EXPECT_EQ(col, Color::White());
    EXPECT_EQ(FramesUntilDone(speed), 6);
    EXPECT_EQ(rot, Quat::AngleAxis(90, Vec3::Up()));
    EXPECT_EQ(fill, 10.0f);
}

TEST_F(TweenTest, ElasticCurveAsEase) {
    Curve overshoot({{0, 0, 0, 0}, {0.5f, 1.2f, 0, 0}, {1, 1, 0, 0}});
    float v = 0;
    Tween t = Linear(v, 10.0f, 0.2f).SetEase(overshoot);
    Step(6);
    // The curve peaks at 1.2 halfway, so the value passes its end: 1.2 * 10 = 12. The curve's
    // output must not be clamped to 1; the last key brings it back to 10.
    EXPECT_NEAR(v, 12.0f, 1e-3f);
    EXPECT_EQ(FramesUntilDone(t), 6);
    EXPECT_EQ(v, 10.0f);
}

TEST_F(TweenTest, DefaultEaseIsOutQuad) {
    float v = 0;
    // No ease is set, so the default applies: halfway through, OutQuad gives 0.5 * (2 - 0.5) =
    // 0.75.
    Tween::To<float>([&] { return v; }, [&](float x) { v = x; }, 1.0f, 0.2f);
    Step(6);
    EXPECT_NEAR(v, 0.75f, 1e-4f);
}

// ---------------------------------------------------------------- handles and control

TEST_F(TweenTest, HandlesOfFinishedTweensStayInactiveAfterTheirSlotIsReused) {
    float a = 0, b = 0;
    Tween old = Linear(a, 1.0f, 0.0f);
    Step();
    EXPECT_FALSE(old.IsActive());
    std::vector<Tween> fresh;
    // Enough new tweens for one to take over the finished tween's slot. The old handle must notice
    // that its slot has changed hands.
    for (int i = 0; i < 200; ++i) fresh.push_back(Linear(b, 1.0f, 1.0f));
    EXPECT_FALSE(old.IsActive());
    old.Kill();
    old.Restart();
    old.Complete();
    EXPECT_EQ(TweenManager::Get().ActiveCount(), 200u);
    // No update has run since the new tweens were made. A Complete that reached one of them
    // through the old handle would have set b to 1.
    EXPECT_EQ(b, 0.0f);
    // A handle that was not given a tween accepts the same calls and does nothing.
    Tween none;
    EXPECT_FALSE(none.IsActive());
    none.Kill(true);
    EXPECT_EQ(none.Duration(), 0.0f);
}

TEST_F(TweenTest, PausePlayRestartAndComplete) {
    float v = 0;
    int completions = 0, kills = 0;
    Tween t = Linear(v, 1.0f, 0.2f).OnComplete([&] { ++completions; }).OnKill([&] { ++kills; });
    Step(6);
    t.Pause();
    // A paused tween still counts as active; IsPlaying tells the two states apart.
    EXPECT_TRUE(t.IsActive());
    EXPECT_FALSE(t.IsPlaying());
    Step(30);
    // Half of the 12 frames were played before the pause, and the 30 paused frames add nothing.
    EXPECT_NEAR(v, 0.5f, 1e-4f);
    t.Play();
    Step(3);
    EXPECT_NEAR(v, 0.75f, 1e-4f);
    t.Restart();
    // Restart writes the start value at once, without waiting for an update.
    EXPECT_EQ(v, 0.0f);
    Step(3);
    EXPECT_NEAR(v, 0.25f, 1e-4f);
    t.Complete();
    // Outside an update, Complete works at once as well: the end value is written and both
    // callbacks run once before it returns.
    EXPECT_EQ(v, 1.0f);
    EXPECT_FALSE(t.IsActive());
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(kills, 1);
}

TEST_F(TweenTest, KillByTargetWithAndWithoutComplete) {
    for (bool complete : {false, true}) {
        SCOPED_TRACE(complete);
        // The last round leaves other running with references to variables that no longer exist,
        // so it is dropped before the next Step.
        TweenManager::Get().Clear();
        Probe a, b;
        float a1 = 0, a2 = 0, b1 = 0, s1 = 0;
        int completions = 0, kills = 0;
        auto count = [&] { ++completions; };
        Linear(a1, 1.0f, 1.0f, &a).OnComplete(count).OnKill([&] { ++kills; });
        Linear(a2, 2.0f, 1.0f, &a).OnComplete(count);
        Tween other = Linear(b1, 3.0f, 1.0f, &b);
        // The sequence has no target of its own: it takes its first child's.
        Sequence seq = Sequence::Create().Append(Linear(s1, 4.0f, 1.0f, &a)).OnComplete(count);
        Step(3);
        EXPECT_TRUE(Tweens::IsTweening(&a));
        // Three are counted: the two tweens and the sequence. The child goes with its sequence and
        // is not counted on its own.
        EXPECT_EQ(Tweens::Kill(&a, complete), 3);
        EXPECT_FALSE(Tweens::IsTweening(&a));
        EXPECT_FALSE(seq.IsActive());
        EXPECT_EQ(kills, 1);
        // OnKill runs either way, while OnComplete runs only when completion is asked for. In that
        // case the sequence also brings its child to the end value.
        EXPECT_EQ(completions, complete ? 3 : 0);
        EXPECT_EQ(a1, complete ? 1.0f : a1);
        EXPECT_EQ(a2, complete ? 2.0f : a2);
        EXPECT_EQ(s1, complete ? 4.0f : s1);
        if (!complete) {
            EXPECT_LT(a1, 1.0f);
        }
        EXPECT_TRUE(other.IsActive());
        // other is still running, so a null target does not mean "all targets".
        EXPECT_EQ(Tweens::Kill(nullptr), 0);
    }
}

TEST_F(TweenTest, DestroyedTargetIsDroppedWithoutTouchingIt) {
    enum class How { RequestDestroy, Delete };
    for (How how : {How::RequestDestroy, How::Delete}) {
        SCOPED_TRACE(static_cast<int>(how));
        TweenManager::Get().Clear();
        // Made with new so that the test chooses the moment it is freed, in the middle of both the
        // tween and the sequence.
        auto* target = new Probe;
        float v = 0;
        int writes = 0, callbacks = 0;
        auto cb = [&] { ++callbacks; };
        Tween t = Tweens::To<float>(
                      target, [&] { return v; },
                      [&](float x) {
                          v = x;
                          ++writes;
                      },
                      1.0f, 0.5f)
                      .OnComplete(cb)
                      .OnKill(cb)
                      .OnUpdate(cb);
        Sequence s = Sequence::Create(target).AppendInterval(1).OnComplete(cb).OnKill(cb);
        Step(3);
        EXPECT_EQ(writes, 3);
        // OnUpdate has been counting up to here; from now on no callback may run.
        callbacks = 0;
        // With RequestDestroy the memory stays valid and just the mark has changed. With delete
        // the memory is gone, so the manager must find out without reading through the old
        // pointer.
        if (how == How::RequestDestroy)
            target->RequestDestroy();
        else
            delete target;
        // Sixty frames are more than the tween's 30, and enough with the 3 before to pass the end
        // of the sequence's one second, so a late completion would show.
        Step(60);
        EXPECT_EQ(writes, 3);
        // OnKill is left out too: its owner is gone, and a callback might well use it.
        EXPECT_EQ(callbacks, 0);
        EXPECT_FALSE(t.IsActive());
        EXPECT_FALSE(s.IsActive());
        EXPECT_EQ(TweenManager::Get().ActiveCount(), 0u);
        t.Complete();  // no setter call either
        EXPECT_EQ(writes, 3);
        // The marked target was not freed above, so it is freed here.
        if (how == How::RequestDestroy) delete target;
    }
}

TEST_F(TweenTest, TargetDestroyedFromItsOwnTweenStopsAtOnce) {
    enum class Where { Setter, OnComplete };
    for (Where where : {Where::Setter, Where::OnComplete}) {
        SCOPED_TRACE(static_cast<int>(where));
        Probe target;
        float v = 0;
        int completions = 0, kills = 0;
        // With no duration, the setter and the completion fall in the same update. The target
        // therefore has to be checked again after the setter, not just at the start of the frame.
        Tweens::To<float>(
            &target, [&] { return v; },
            [&](float x) {
                v = x;
                if (where == Where::Setter) target.RequestDestroy();
            },
            1.0f, 0.0f)
            .OnComplete([&] {
                ++completions;
                if (where == Where::OnComplete) target.RequestDestroy();
            })
            .OnKill([&] { ++kills; });
        Step();
        // Destroyed in the setter, the target gets no OnComplete. Destroyed in OnComplete, that
        // call has been counted, but the OnKill that would follow is dropped.
        EXPECT_EQ(completions, where == Where::Setter ? 0 : 1);
        EXPECT_EQ(kills, 0);
        EXPECT_EQ(TweenManager::Get().ActiveCount(), 0u);
    }
}

// ---------------------------------------------------------------- callbacks during updates

TEST_F(TweenTest, TweenCreatedInACallbackStartsNextUpdate) {
    float a = 0, b = 0;
    int bReads = 0;
    Tween second;
    Linear(a, 1.0f, 0.0f).OnComplete([&] {
        second = Tweens::To<float>(
                     nullptr,
                     [&] {
                         ++bReads;
                         return b;
                     },
                     [&](float x) { b = x; }, 1.0f, 0.1f)
                     .SetEase(Ease::Linear);
    });
    Step();
    EXPECT_TRUE(second.IsActive());
    // The getter has not been called, so the new tween did not start within the update that
    // created it.
    EXPECT_EQ(bReads, 0);
    EXPECT_EQ(b, 0.0f);
    // The creating frame does not count: 0.1 s still takes its full 6 frames.
    EXPECT_EQ(FramesUntilDone(second), 6);
}

TEST_F(TweenTest, CallbacksMayKillTheirOwnTweenOthersOrEverything) {
    // Kills itself from OnUpdate: no more writes, OnKill once, no OnComplete.
    {
        float v = 0;
        int writes = 0, kills = 0, completions = 0;
        // Declared before it is assigned so that the callback can refer to it; by the first Step
        // it holds the tween.
        Tween self;
        self = Tweens::To<float>(
                   nullptr, [&] { return v; },
                   [&](float x) {
                       v = x;
                       ++writes;
                   },
                   1.0f, 0.1f)
                   .OnUpdate([&] {
                       // The setter runs before OnUpdate, so this is true on the second frame, and
                       // the kill must stop the tween before its third write.
                       if (writes == 2) self.Kill();
                   })
                   .OnKill([&] { ++kills; })
                   .OnComplete([&] { ++completions; });
        Step(10);
        EXPECT_EQ(writes, 2);
        EXPECT_EQ(kills, 1);
        EXPECT_EQ(completions, 0);
        // Clears while the locals above still exist, before the next part steps the manager.
        TweenManager::Get().Clear();
    }
    // Kills everything from a callback: the tweens after it are not moved that frame, and new
    // ones made in the same callback survive.
    {
        float first = 0, later = 0, made = 0;
        Tween replacement;
        Linear(first, 1.0f, 0.1f).OnUpdate([&] {
            Tweens::KillAll();
            replacement = Linear(made, 1.0f, 0.1f);
        });
        // Made after the first tween, so it is still waiting its turn when the callback kills
        // everything. later staying at 0 shows that the running update skips it.
        Tween victim = Linear(later, 1.0f, 0.1f);
        Step();
        EXPECT_EQ(later, 0.0f);
        EXPECT_FALSE(victim.IsActive());
        EXPECT_TRUE(replacement.IsActive());
        EXPECT_EQ(TweenManager::Get().ActiveCount(), 1u);
        TweenManager::Get().Clear();
    }
    // Clear from a callback is as safe.
    {
        float v = 0;
        Linear(v, 1.0f, 0.1f).OnUpdate([] { TweenManager::Get().Clear(); });
        Linear(v, 1.0f, 0.1f);
        // The first step clears the manager from inside its own loop, with a second tween still to
        // come; the further steps show that it goes on working afterwards.
        Step(3);
        EXPECT_EQ(TweenManager::Get().ActiveCount(), 0u);
    }
}

TEST_F(TweenTest, ControlsFromInsideOwnCallbacksAreDeferredSafely) {
    // Complete from OnUpdate: one OnComplete, end value.
    float v = 0;
    int completions = 0;
    Tween t;
    t = Linear(v, 1.0f, 1.0f).OnUpdate([&] { t.Complete(); }).OnComplete([&] { ++completions; });
    Step();
    // The tween lasts a second but ends within its first frame, with the end value written.
    EXPECT_EQ(v, 1.0f);
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(t.IsActive());
    // Restart from OnComplete keeps it alive for another run.
    float w = 0;
    int runs = 0;
    Tween r;
    r = Linear(w, 1.0f, 0.1f).OnComplete([&] {
        if (++runs < 3) r.Restart();
    });
    // Three runs of 6 frames. OnComplete runs before the tween is released, so a Restart there
    // keeps the same handle active, and the new run begins on the next frame.
    EXPECT_EQ(FramesUntilDone(r), 18);
    EXPECT_EQ(runs, 3);
}

TEST_F(TweenTest, UpdateCalledFromACallbackIsIgnored) {
    LogCapture log;
    float v = 0;
    int updates = 0;
    Linear(v, 1.0f, 1.0f).OnUpdate([&] {
        ++updates;
        // Had this gone through, a whole second would pass and the tween would finish. Being
        // ignored, it leaves v at 1/60, below the limit of 0.1.
        TweenManager::Get().Update(1.0f, 1.0f);
    });
    Step();
    EXPECT_EQ(updates, 1);
    EXPECT_LT(v, 0.1f);
}

// ---------------------------------------------------------------- sequences

TEST_F(TweenTest, SequenceTimeline) {
    float a = 0, b = 0, c = 0;
    int aReads = 0;
    Tween ta = Tweens::To<float>(
                   nullptr,
                   [&] {
                       events.push_back("a-start@" + std::to_string(frame));
                       ++aReads;
                       return a;
                   },
                   [&](float x) { a = x; }, 1.0f, 0.1f)
                   .OnComplete(Mark("a"));
    // Append places a tween at the end of the timeline, Join gives it the start of the one before,
    // and Insert and InsertCallback take a time of their own. AppendInterval counts from the end
    // of the longest part, b at 0.25, not from the end of a at 0.15.
    Sequence s = Sequence::Create()
                     .PrependInterval(0.05f)                                   // [0, 0.05) empty
                     .Append(ta)                                               // 0.05 .. 0.15
                     .Join(Linear(b, 1.0f, 0.2f).OnComplete(Mark("b")))        // 0.05 .. 0.25
                     .AppendInterval(0.1f)                                     // .. 0.35
                     .AppendCallback(Mark("end-callback"))                     // 0.35
                     .InsertCallback(0.1f, Mark("callback"))                   // 0.1
                     .Insert(0, Linear(c, 1.0f, 0.05f).OnComplete(Mark("c")))  // 0 .. 0.05
                     .OnComplete(Mark("sequence"));
    EXPECT_NEAR(s.Duration(), 0.35f, 1e-6f);
    EXPECT_EQ(FramesUntilDone(s), 21);
    // Events follow the timeline, not the order in which they were added: c was added last and
    // ends first. Frames are times by 60, so 0.05 s is frame 3 and 0.35 s is frame 21. The end
    // callback runs before the sequence's own OnComplete.
    EXPECT_EQ(events, (std::vector<std::string>{"c@3", "a-start@3", "callback@6", "a@9", "b@15",
                                                "end-callback@21", "sequence@21"}));
    // The start value is read when the sequence reaches the child, and once.
    EXPECT_EQ(aReads, 1);
    EXPECT_EQ(a, 1.0f);
    EXPECT_EQ(b, 1.0f);
    EXPECT_EQ(c, 1.0f);
}

TEST_F(TweenTest, SequenceChildStartsFromWherePreviousEnded) {
    // Path movement: each leg starts where the last ended, even when two legs meet
    // inside one frame.
    float x = 0;
    // The legs take 6, 12 and 3 frames. The getters cannot be read while the sequence is built, as
    // x is 0 then and the second leg has to start from 3.
    Sequence s = Sequence::Create()
                     .Append(Linear(x, 3.0f, 0.1f))
                     .Append(Linear(x, -3.0f, 0.2f))
                     .Append(Linear(x, 5.0f, 0.05f));
    Step(6);
    EXPECT_EQ(x, 3.0f);
    Step(6);  // halfway back: 3 -> -3
    EXPECT_NEAR(x, 0.0f, 1e-4f);
    // 12 of the 21 frames have passed.
    EXPECT_EQ(FramesUntilDone(s), 9);
    EXPECT_EQ(x, 5.0f);
}

TEST_F(TweenTest, EndlessRestartingSequenceRewindsEachLoop) {
    // Wait 1 s, move x0 -> -x0 over 0.75 s, wait 1 s; every loop starts back at x0.
    float x = 2;
    int loops = 0;
    Sequence s = Sequence::Create()
                     .AppendInterval(1)
                     .Append(Linear(x, -2.0f, 0.75f))
                     .AppendInterval(1)
                     .SetLoops(-1)
                     .OnStepComplete([&] { ++loops; });
    Step(165);  // 2.75 s: the first loop just ended and the next began
    EXPECT_EQ(loops, 1);
    // The move left x at -2. Starting the next loop has to put it back to 2 at once, not a second
    // later when the move begins again.
    EXPECT_EQ(x, 2.0f);
    Step(60 + 45);  // end of the second move
    EXPECT_EQ(x, -2.0f);
    Step(60);
    EXPECT_EQ(loops, 2);
    EXPECT_EQ(x, 2.0f);
    EXPECT_TRUE(s.IsActive());
}

TEST_F(TweenTest, PulseLoopsEveryOnePointThreeFiveSeconds) {
    float scale = 1;
    Sequence s = Sequence::Create()
                     .AppendInterval(1)
                     .Append(Linear(scale, 1.1f, 0.175f).SetEase(Ease::InOutQuad))
                     .Append(Linear(scale, 1.0f, 0.175f).SetEase(Ease::InOutQuad))
                     .SetLoops(-1)
                     .SetUnscaled()
                     .OnStepComplete(Mark("loop"));
    Step(243, 0.0f, kStep);
    // A loop is 1 + 2 * 0.175 = 1.35 s, or 81 frames. The loop marks must not drift, although one
    // pulse's half falls between two frames.
    EXPECT_EQ(events, (std::vector<std::string>{"loop@81", "loop@162", "loop@243"}));
    Step(60 + 10, 0.0f, kStep);  // the peak of the fourth pulse
    // The exact peak lies at 70.5 frames. After 70 the scale is about 1.0995, which the wider
    // tolerance allows.
    EXPECT_NEAR(scale, 1.1f, 1e-3f);
    // Pause and restart from the very beginning, initial wait included.
    s.Pause();
    Step(30, 0.0f, kStep);
    s.Restart();
    EXPECT_EQ(scale, 1.0f);
    Step(60, 0.0f, kStep);
    // Still 1 after 60 frames, so the restart went back to before the wait and not to the first
    // pulse.
    EXPECT_EQ(scale, 1.0f);
    Step(10, 0.0f, kStep);
    EXPECT_NEAR(scale, 1.1f, 1e-3f);
}

TEST_F(TweenTest, SequenceCallbacksFireOncePerLoopIncludingTimeZero) {
    int atZero = 0, atEnd = 0;
    Sequence s = Sequence::Create()
                     .InsertCallback(0, [&] { ++atZero; })
                     .AppendInterval(0.1f)
                     .AppendCallback([&] { ++atEnd; })
                     .SetLoops(3);
    EXPECT_EQ(FramesUntilDone(s), 18);
    // Time 0 is reached once per loop, the first included; the end of the last loop does not count
    // as another start.
    EXPECT_EQ(atZero, 3);
    EXPECT_EQ(atEnd, 3);
}

TEST_F(TweenTest, YoyoSequencePlaysItsTimelineBackwards) {
    float a = 0, b = 0;
    Sequence s = Sequence::Create()
                     .Append(Linear(a, 1.0f, 0.1f))
                     .Append(Linear(b, 1.0f, 0.1f))
                     .SetLoops(2, LoopType::Yoyo);
    Step(15);  // 0.05 s into the backward pass: b halfway down, a still at its end
    // A pass takes 12 frames, so frame 15 is 3 into the way back. The legs are undone in reverse
    // order: b's comes first and is half undone, while a's has not begun.
    EXPECT_NEAR(b, 0.5f, 1e-4f);
    EXPECT_EQ(a, 1.0f);
    EXPECT_EQ(FramesUntilDone(s), 9);
    EXPECT_EQ(a, 0.0f);
    EXPECT_EQ(b, 0.0f);
}

TEST_F(TweenTest, NestedSequencesAndLoopsInsideSequences) {
    float x = 0, y = 0;
    Sequence inner = Sequence::Create()
                         .AppendInterval(0.05f)
                         .Append(Linear(x, 1.0f, 0.05f))
                         .OnComplete(Mark("inner"));
    Sequence outer = Sequence::Create()
                         .Append(inner)
                         .Append(Linear(y, 1.0f, 0.1f).SetLoops(2, LoopType::Yoyo))
                         .OnComplete(Mark("outer"));
    // The inner sequence takes 0.1 s and the two yoyo loops 0.2 s, so a child's loops count
    // towards its place on the timeline.
    EXPECT_NEAR(outer.Duration(), 0.3f, 1e-6f);
    Step(9);
    EXPECT_EQ(x, 1.0f);
    EXPECT_NEAR(y, 0.5f, 1e-4f);
    Step(6);  // the yoyo tween inside is on its way back
    EXPECT_NEAR(y, 0.5f, 1e-4f);
    // 15 of 18 frames have passed. y then ends at 0, the end of its second, backward loop.
    EXPECT_EQ(FramesUntilDone(outer), 3);
    EXPECT_EQ(y, 0.0f);
    EXPECT_EQ(events, (std::vector<std::string>{"inner@6", "outer@18"}));
    EXPECT_FALSE(inner.IsActive());  // gone with its sequence
}

TEST_F(TweenTest, ChildWithDestroyedTargetIsSkippedWhileItsSequenceGoesOn) {
    auto* gone = new Probe;
    Probe kept;
    float a = 0, b = 0;
    int completions = 0;
    // The sequence gets a target of its own. Without one it would take its first child's, gone,
    // and be dropped whole instead of going on.
    Sequence s = Sequence::Create(&kept)
                     .Append(Linear(a, 1.0f, 0.1f, gone))
                     .Join(Linear(b, 1.0f, 0.1f, &kept))
                     .OnComplete([&] { ++completions; });
    Step(3);
    float frozen = a;
    delete gone;
    EXPECT_EQ(FramesUntilDone(s), 3);
    // The child stays where it was when its target went; it is neither finished nor put back.
    EXPECT_EQ(a, frozen);
    EXPECT_EQ(b, 1.0f);
    EXPECT_EQ(completions, 1);
}

TEST_F(TweenTest, SequenceCallbackMayReplaceItsOwnSequence) {
    // A pop-in cut short by a callback that kills the sequence and starts a new one.
    float scale = 0;
    Sequence current;
    int replaced = 0;
    current = Sequence::Create().Append(Linear(scale, 1.0f, 0.6f)).InsertCallback(0.33f, [&] {
        // This kills the sequence whose callback is running, and the handle is then overwritten
        // below. The callback's captured data must stay alive until it returns.
        current.Kill();
        scale = 1;
        ++replaced;
        current =
            Sequence::Create().AppendInterval(1).Append(Linear(scale, 1.1f, 0.2f)).SetLoops(-1);
    });
    Step(20);
    // 0.33 s is 19.8 frames, so the callback runs on frame 20, the last of this Step.
    EXPECT_EQ(replaced, 1);
    // The old tween was at about 0.55 when it was cut short. It must not write again over the 1
    // set by the callback.
    EXPECT_EQ(scale, 1.0f);
    EXPECT_TRUE(current.IsActive());
    EXPECT_EQ(TweenManager::Get().ActiveCount(), 1u);
    Step(70);
    // The new sequence waits for 60 frames, so 70 bring it into its rise.
    EXPECT_GT(scale, 1.0f);
}

TEST_F(TweenTest, ChildrenAndStartedSequencesRejectChanges) {
    LogCapture log;
    // The refusals below are logged on purpose; this keeps them off the console while the capture
    // still gets them.
    Log::SetStderrEnabled(false);
    float v = 0;
    Tween child = Linear(v, 1.0f, 0.1f);
    Sequence s = Sequence::Create().Append(child);
    // Once inside a sequence, a tween's timing belongs to the timeline, so these calls change
    // nothing, and the Kill after them leaves the child active.
    child.SetLoops(5).SetDelay(3);
    child.Kill();
    EXPECT_TRUE(child.IsActive());
    EXPECT_EQ(s.Duration(), 0.1f);
    Sequence other = Sequence::Create().Append(child);  // already in a sequence
    // The child stays with its first sequence and adds no time to the second.
    EXPECT_EQ(other.Duration(), 0.0f);
    Step();
    s.AppendInterval(5);
    // The step above started the sequence, and from then on its timeline is fixed.
    EXPECT_EQ(s.Duration(), 0.1f);
    s.Kill();
    // Killing the sequence does what the child's own Kill could not.
    EXPECT_FALSE(child.IsActive());
    Log::SetStderrEnabled(true);
    EXPECT_GE(log.Lines().size(), 3u);
}

TEST_F(TweenTest, EmptyAndInstantSequencesDoNotHang) {
    int calls = 0;
    Sequence empty = Sequence::Create().AppendCallback([&] { ++calls; });
    Step();
    EXPECT_FALSE(empty.IsActive());
    EXPECT_EQ(calls, 1);
    Sequence endless = Sequence::Create().AppendCallback([&] { ++calls; }).SetLoops(-1);
    float v = 0;
    Tween instant = Linear(v, 1.0f, 0.0f).SetLoops(-1);
    Step(5);
    // A loop without length would repeat forever within one update, so an endless one runs a
    // single loop per update: one call from the first sequence plus five from this one.
    EXPECT_EQ(calls, 6);
    EXPECT_TRUE(endless.IsActive());
    EXPECT_TRUE(instant.IsActive());
    EXPECT_EQ(instant.CompletedLoops(), 5);
}

TEST_F(TweenTest, DelayedCall) {
    Tween t = Tweens::DelayedCall(nullptr, 0.25f, Mark("call")).SetUnscaled();
    Step(20, 0.0f, kStep);
    // 0.25 s is 15 frames of unscaled time. Twenty frames were run, so the single entry also shows
    // that the call is not repeated.
    EXPECT_EQ(events, std::vector<std::string>{"call@15"});
    EXPECT_FALSE(t.IsActive());
}

// ---------------------------------------------------------------- capacity

TEST_F(TweenTest, NoAllocationWhileCreatingAndUpdatingWithinCapacity) {
    // 250 tweens of their own and 150 inside sequences make 400, so the build below fills both
    // limits exactly.
    TweenManager::Get().SetCapacity(400, 150);
    std::vector<float> values(400);
    std::vector<Tween> tweens(400);
    std::vector<Sequence> sequences(150);
    auto build = [&] {
        for (int i = 0; i < 250; ++i) {
            // A lambda that captures one pointer is small enough to be stored without a heap
            // allocation; a larger capture could change the count.
            float* p = &values[i];
            tweens[i] = Tweens::To<float>(
                            nullptr, [p] { return *p; }, [p](float v) { *p = v; }, 1.0f,
                            0.5f + 0.01f * (i % 7))
                            .SetLoops(i % 3 == 0 ? -1 : 2, LoopType::Yoyo)
                            .SetDelay(0.01f * (i % 5));
        }
        for (int i = 0; i < 150; ++i) {
            float* p = &values[250 + i];
            sequences[i] =
                Sequence::Create()
                    .AppendInterval(0.1f)
                    .Append(Tweens::To<float>(
                        nullptr, [p] { return *p; }, [p](float v) { *p = v; }, 2.0f, 0.3f))
                    .SetLoops(-1);
        }
    };
    build();  // a first use of sequence slots may size their timelines
    TweenManager::Get().Clear();
    // Counting starts after one full build and a Clear, so the second build has to manage with the
    // slots and timelines already there.
    testsupport::AllocScope allocations;
    build();
    // Two seconds. The tweens that end take at most 0.04 + 2 * 0.56 = 1.16 s, so their completion
    // and release fall within the count as well.
    for (int i = 0; i < 120; ++i) TweenManager::Get().Update(kStep, kStep);
    EXPECT_EQ(allocations.Count(), 0u);
    // The 150 sequences do not end, and neither do the 84 tweens with i divisible by 3, so the
    // manager was still busy at the last update.
    EXPECT_GT(TweenManager::Get().ActiveCount(), 150u);
}

TEST_F(TweenTest, GrowsPastCapacityWithOneWarning) {
    TweenManager::Get().SetCapacity(64, 64);
    // Based on what the manager reports and not on the 64 asked for, as it may already hold more.
    size_t count = TweenManager::Get().TweenCapacity() + 130;  // past it by two chunks
    LogCapture log;
    Log::SetStderrEnabled(false);
    std::vector<float> values(count);
    for (float& v : values) Linear(v, 1.0f, 0.1f);
    Log::SetStderrEnabled(true);
    // It grows more than once, but the warning comes once, so a busy scene does not flood the log.
    EXPECT_EQ(log.Count(LogLevel::Warning, "growing"), 1);
    EXPECT_EQ(TweenManager::Get().ActiveCount(), count);
    Step(6);
    // Tweens from before and after the growth all reach their end, so adding room must not lose or
    // disturb those already running.
    for (float v : values) EXPECT_EQ(v, 1.0f);
    // TearDown does not set the capacity, so it is set here to the size that the test before this
    // one uses.
    TweenManager::Get().SetCapacity(400, 150);
}

}  // namespace
}  // namespace engine
