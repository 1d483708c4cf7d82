// Timings of the animated elements, checked on the virtual clock.
#include <functional>

#include "framework/core/UI/AnimatedUiElement.h"
#include "framework/core/UI/Ui.h"
#include "tests/unit/ui/UiFixture.h"

using namespace engine;
using uitest::UiTest;
using Importance = AnimatedUiElement::Importance;

namespace {

// Builds single elements on the fixture's canvas and reads their scale and angle directly, so the
// tests compare what the animation did to the object and not its settings.
class AnimatedTest : public UiTest {
protected:
    AnimatedUiElement* Make(Importance importance = Importance::NORMAL, bool clickable = false) {
        auto* o = Rect(canvasObject, "Element", {200, 100});
        o->AddComponent<Image>();
        auto* a = o->AddComponent<AnimatedUiElement>();
        a->importance = importance;
        // Must be set before the OnEnabled call below; an element that is not clickable at that
        // moment would miss its handler.
        a->clickable = clickable;
        // Clickable elements get their press handler when enabled.
        a->OnEnabled();
        return a;
    }
    static float ScaleX(const Component* c) { return c->Obj()->LocalScale().x; }
    static float ScaleY(const Component* c) { return c->Obj()->LocalScale().y; }
    static float Angle(const Component* c) {
        // Brings angles above 180 down by a full turn, so a wobble to the other side that reads as
        // 355 compares as -5.
        float a = ZAngle(c->Obj());
        return a > 180 ? a - 360 : a;
    }
};

}  // namespace

TEST_F(AnimatedTest, TimelinesMatchTheirDocumentedTimings) {
    struct Sample {
        double at;  // seconds after the start
        float scale;
        float angle;
    };
    struct Case {
        const char* name;
        std::function<void(AnimatedUiElement*)> start;
        Importance importance;
        std::vector<Sample> samples;
    };
    // Also used in the scale column, as in the disappear case at 0.08 s. It lies far outside the
    // scales and angles sampled here, so it cannot be mistaken for an expected value.
    const float any = -1000;  // angle not checked
    // Later samples repeat earlier ones a whole loop on, to show that the loop neither drifts nor
    // stops. For HIGH the loop starts at 0.33 s and swells to 1.1 at 1.175 s of each 1.35 s round,
    // so the peaks fall at 1.505, 2.855 and 4.205 s. SUPER likewise repeats its 0.35 and 0.49 s
    // samples 1.4 s later.
    const Case cases[] = {
        {"appear: y settles at 0.6 s, x at 0.66 s",
         [](AnimatedUiElement* a) { a->Appear(); },
         Importance::NORMAL,
         {{0, 0, 0}, {0.67, 1, 0}, {1.5, 1, 0}}},
        {"disappear: gone after 0.16 s",
         [](AnimatedUiElement* a) { a->Disappear(); },
         Importance::NORMAL,
         {{0.08, any, any}, {0.17, 0, any}}},
        {"HIGH: pop-in cut at 0.33 s, then a 1.35 s breathing loop",
         [](AnimatedUiElement* a) { a->Appear(); },
         Importance::HIGH,
         {{0.34, 1, 0},
          {0.33 + 0.9, 1, 0},
          {0.33 + 1.175, 1.1f, 0},
          {0.33 + 1.35, 1, 0},
          {0.33 + 1.35 + 1.175, 1.1f, 0},
          {0.33 + 2 * 1.35 + 1.175, 1.1f, 0}}},
        {"SUPER: a 1.4 s wobble with a swell",
         [](AnimatedUiElement* a) { a->SetImportance(Importance::SUPER); },
         Importance::NORMAL,
         {{0.1, 1, 0},
          {0.35, 1.075f, 0},
          {0.49, 1.075f, 5},
          {0.63, 1.075f, -5},
          {0.77, 1.075f, 5},
          {1.05, 1.075f, 0},
          {1.225, 1, 0},
          {1.4 + 0.35, 1.075f, 0},
          {1.4 + 0.49, 1.075f, 5}}},
        {"toggle bounce: 0.9 at 0.075 s, back to 1 0.4 s later",
         [](AnimatedUiElement* a) { a->OnToggle(); },
         Importance::NORMAL,
         {{0.07, 0.9f, any}, {0.475, 1, any}}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* a = Make(c.importance);
        c.start(a);
        double now = 0;
        for (auto& s : c.samples) {
            // Sample times count from the start, so only the difference is waited and the samples
            // must be in rising order. Each wait is rounded to whole frames: 0.67 s is 40 frames,
            // and the 0.83 s up to 1.5 s is 50 more.
            Wait(s.at - now);
            now = s.at;
            SCOPED_TRACE("at " + std::to_string(s.at));
            if (s.scale != any) {
                EXPECT_NEAR(ScaleX(a), s.scale, 0.012f);
                EXPECT_NEAR(ScaleY(a), s.scale, 0.012f);
            }
            if (s.angle != any) {
                EXPECT_NEAR(Angle(a), s.angle, 0.3f);
            }
        }
        a->Obj()->Destroy();
        Frames(1);
    }
}

TEST_F(AnimatedTest, APressSquashesAndTheReleaseRestoresOrRestartsTheLoop) {
    auto* a = Make(Importance::NORMAL, true);
    Vec2 p = CentreOf(a->Obj());
    a->Appear();
    // Well inside the pop-in, which needs about 0.66 s, so the press interrupts a running
    // animation.
    Wait(0.2);
    Press(p);
    Wait(0.1);
    EXPECT_NEAR(ScaleX(a), 0.9f, 1e-3f);
    EXPECT_FALSE(a->sequence.IsActive()) << "the pop-in is abandoned";
    Release();
    Wait(0.1);
    EXPECT_NEAR(ScaleX(a), 1.0f, 1e-3f);

    // A SUPER wobble pauses while pressed and starts again from its first wait.
    a->SetImportance(Importance::SUPER);
    // Far enough into the wobble to be past its first wait, so an elapsed time near zero after the
    // release can only mean a restart.
    Wait(0.5);
    Press(p);
    EXPECT_TRUE(a->sequence.IsPaused());
    Wait(0.2);
    Release();
    EXPECT_FALSE(a->sequence.IsPaused());
    // Release() runs one frame, about 0.017 s, which the tolerance has to allow for.
    EXPECT_NEAR(a->sequence.Elapsed(), 0.0f, 0.02f);
    // Had the wobble carried on from where it was paused, it would now be near 0.8 s, where the
    // element is tilted.
    Wait(0.3);
    EXPECT_NEAR(Angle(a), 0.0f, 0.01f) << "still in the first 0.35 s wait";
}

TEST_F(AnimatedTest, ANonInteractableParentStopsTheSquashButNotTheRelease) {
    auto* parentGroup = canvasObject->AddComponent<OpacityGroup>();
    parentGroup->interactable = false;
    auto* a = Make(Importance::NORMAL, true);
    // Half size is neither the squashed 0.9 nor the resting 1, so a skipped squash and a working
    // release can both be seen.
    a->Obj()->SetLocalScale({0.5f, 0.5f, 1});
    Press(CentreOf(a->Obj()));
    Wait(0.15);
    EXPECT_NEAR(ScaleX(a), 0.5f, 1e-6f);
    Release();
    Wait(0.15);
    EXPECT_NEAR(ScaleX(a), 1.0f, 1e-3f);
}

TEST_F(AnimatedTest, ImportanceChangesOnlyRestartTheLoopWhenNeeded) {
    auto* a = Make();
    a->SetImportance(Importance::HIGH);
    // A copy of the handle, kept to tell whether later calls leave this same sequence in place or
    // start another.
    Sequence first = a->sequence;
    Wait(0.5);
    a->SetImportance(Importance::HIGH);
    EXPECT_TRUE(a->sequence == first) << "same importance while running: nothing";
    // The importance is still HIGH after this, but its loop is gone, so asking for HIGH again has
    // to start a new one.
    a->KillAnimation();
    a->SetImportance(Importance::HIGH);
    EXPECT_FALSE(a->sequence == first);
    EXPECT_TRUE(a->sequence.IsActive());
    // NORMAL stops the loop and rests at scale 1.
    Wait(1.1);
    // The loop is 1.1 s in and swelling towards its peak at 1.175 s, so the scale is off 1 here
    // and has to be brought back.
    a->SetImportance(Importance::NORMAL);
    Wait(0.1);
    EXPECT_EQ(ScaleX(a), 1.0f);
    // On an inactive element the importance is kept but no loop starts.
    a->Obj()->SetActive(false);
    a->SetImportance(Importance::SUPER);
    EXPECT_EQ(a->GetImportance(), Importance::SUPER);
    EXPECT_FALSE(a->sequence.IsActive());
}

TEST_F(AnimatedTest, ElementsThatOptOutOfScreenAnimationsOnlyMoveWhenForced) {
    auto* a = Make();
    a->doAppear = false;
    Ui::PlayAppearAnimation(canvasObject);
    EXPECT_EQ(ScaleX(a), 1.0f);
    a->Appear(true);
    // Appear sets the scale to 0 within the call, before any frame. That is why the unchanged 1
    // just above already shows that the screen animation passed this element over.
    EXPECT_EQ(ScaleX(a), 0.0f);
    Wait(0.7);
    EXPECT_NEAR(ScaleX(a), 1.0f, 1e-4f);
    Ui::PlayDisappearAnimation(canvasObject);
    // Longer than the 0.16 s a disappearance takes, so an element that had joined in would be at 0
    // by now.
    Wait(0.2);
    EXPECT_EQ(ScaleX(a), 1.0f);
}

TEST_F(AnimatedTest, DecorativeLoopsKeepTheirPace) {
    auto* beat = Rect(canvasObject, "Heart", {50, 50});
    beat->AddComponent<HeartbeatAnimation>();
    auto* rays = Rect(canvasObject, "Rays", {50, 50});
    SetZAngle(rays, 30);
    auto* turn = rays->AddComponent<RotatingUiElement>();
    Time::SetTimeScale(0.25f);  // decorative motion ignores the game's time scale
    struct Sample {
        double at;
        float beatScale;
        float raysAngle;
    };
    // The rays turn by -45 degrees a second from 30, so at 0.4 s they stand at 12. The heart peaks
    // at 0.4 and 0.6 s and is back at a peak at 1.4 s.
    const Sample samples[] = {{0.3, 1, 30 - 0.3f * 45},      {0.4, 1.1f, 30 - 0.4f * 45},
                              {0.5, 1, 30 - 0.5f * 45},      {0.6, 1.1f, 30 - 0.6f * 45},
                              {0.7, 1, 30 - 0.7f * 45},      {1.4, 1.1f, 30 - 1.4f * 45},
                              {2.0, 1, 360 + 30 - 2.0f * 45}};
    double now = 0;
    for (auto& s : samples) {
        Wait(s.at - now);
        now = s.at;
        SCOPED_TRACE("at " + std::to_string(s.at));
        EXPECT_NEAR(beat->LocalScale().x, s.beatScale, 0.01f);
        float angle = ZAngle(rays);
        // Adding a turn before the remainder keeps the result within 0 to 360: at 0.7 s, 30 - 31.5
        // = -1.5 becomes 358.5.
        float expected = std::fmod(s.raysAngle + 360, 360.0f);
        EXPECT_NEAR(angle, expected, 0.5f);
    }
    turn->SetEnabled(false);
    // Disabling puts the object back at its starting angle rather than leaving it where the turn
    // stopped.
    EXPECT_NEAR(ZAngle(rays), 30, 1e-3f);
}

TEST_F(AnimatedTest, AToggleButtonNeverRunInitialisesThenTakesTheState) {
    auto* o = Rect(canvasObject, "Switch", {130, 56});
    o->AddComponent<Image>();
    auto* button = o->AddComponent<Button>();
    o->AddComponent<AnimatedUiElement>();
    auto* on = Rect(o, "On", {130, 56});
    auto* off = Rect(o, "Off", {130, 56});
    auto* knob = Rect(o, "Toggle", {40, 40});
    auto* label = Rect(o, "Text", {50, 40});
    label->AddComponent<Text>();
    auto* t = o->AddComponent<ToggleButton>();

    // No frame has run since the component was added, so the initialisation checked next has to
    // happen inside this call.
    t->SetState(false);
    EXPECT_TRUE(t->initialized);
    EXPECT_FALSE(t->IsOn());
    EXPECT_FALSE(on->ActiveSelf());
    EXPECT_TRUE(off->ActiveSelf());
    EXPECT_EQ(knob->GetComponent<UiRect>()->anchorMin, (Vec2{0, 0.5f}));
    // 20 is half the knob's width of 40. Switching on mirrors it: the anchor moves to the right
    // edge and the offset becomes -20.
    EXPECT_EQ(knob->GetComponent<UiRect>()->AnchoredPosition().x, 20.0f);
    EXPECT_EQ(label->GetComponent<Text>()->text, "OFF");
    EXPECT_EQ(label->GetComponent<UiRect>()->AnchoredPosition().x, -37.5f);

    // A click flips it once (its own listener), and bounces it.
    Frames(1);
    Tap(CentreOf(o));
    EXPECT_TRUE(t->IsOn());
    EXPECT_EQ(label->GetComponent<Text>()->text, "ON");
    EXPECT_EQ(knob->GetComponent<UiRect>()->anchorMax, (Vec2{1, 0.5f}));
    EXPECT_EQ(knob->GetComponent<UiRect>()->AnchoredPosition().x, -20.0f);
    EXPECT_EQ(o->GetComponent<AnimatedUiElement>()->currentSequenceType,
              AnimatedUiElement::SequenceType::TOGGLE);
    // Initialising early and then running frames must not add the listener twice; a second one
    // would flip the state back on the same click.
    EXPECT_EQ(button->onClick.Count(), 1u);
}
