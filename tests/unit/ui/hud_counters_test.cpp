// The gem and key counters on the virtual clock: when the pickup sound plays and at which
// pitch, when the number pops, waits for flying gems and rolls.
#include <vector>

#include "framework/core/App.h"
#include "framework/hud/GemGroup.h"
#include "tests/unit/ui/UiFixture.h"

using namespace engine;
using uitest::UiTest;

// Feeds NextSoundPitch a list of times and compares the pitch it returns, so the spacing rules are
// checked without playing sound.
TEST(GemFeedback, PickupSoundsAreSpacedAndClimbInPitch) {
    struct Step {
        float at;
        bool bonus;
        float pitch;  // negative: no sound
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    // The spacing counts from the last sound and not from the last add: 0.02 s is too soon after
    // 0.00, but 0.04 is far enough. Silent adds do not raise the pitch, so ten adds give five
    // sounds, from 1.00 to 1.08.
    const Case cases[] = {
        {"ten adds in 0.2 s sound at most once per 0.03 s, 0.02 higher each",
         {{0.00f, false, 1.00f},
          {0.02f, false, -1},
          {0.04f, false, 1.02f},
          {0.06f, false, -1},
          {0.08f, false, 1.04f},
          {0.10f, false, -1},
          {0.12f, false, 1.06f},
          {0.14f, false, -1},
          {0.16f, false, 1.08f},
          {0.18f, false, -1}}},
        {"a pause over 0.5 s starts again at 1 on a common level",
         {{0.0f, false, 1.00f}, {0.1f, false, 1.02f}, {0.7f, false, 1.00f}}},
        {"a pause of exactly 0.5 s keeps climbing", {{0.0f, false, 1.00f}, {0.5f, false, 1.02f}}},
        {"on a bonus level the pitch keeps climbing after a pause",
         {{0.0f, true, 1.00f}, {0.1f, true, 1.02f}, {3.0f, true, 1.04f}}},
    };
    for (const Case& c : cases) {
        // A new object for each case, since it remembers the last time and pitch and would carry
        // them into the next list.
        GemFeedback f;
        for (const Step& s : c.steps) {
            const float pitch = f.NextSoundPitch(s.at, s.bonus);
            if (s.pitch < 0) {
                EXPECT_LT(pitch, 0) << c.name << " at " << s.at;
            } else {
                EXPECT_NEAR(pitch, s.pitch, 1e-4) << c.name << " at " << s.at;
            }
        }
    }
}

TEST(GemFeedback, PopsAndTicksHaveTheirOwnSpacing) {
    // Landings every 0.02 s: a pop needs more than 0.03 s since the last, a tick 0.05 s.
    GemFeedback f;
    std::vector<int> pops, ticks;
    for (int i = 0; i < 10; ++i) {
        const float t = 0.02f * static_cast<float>(i);
        // The two calls keep separate times, so a pop does not delay a tick. At 0.04 s a pop is
        // due again but a tick is not; the second tick comes at 0.06 s, which is landing 3.
        if (f.ShouldPop(t)) pops.push_back(i);
        if (f.ShouldVibrate(t)) ticks.push_back(i);
    }
    EXPECT_EQ(pops, (std::vector<int>{0, 2, 4, 6, 8}));
    EXPECT_EQ(ticks, (std::vector<int>{0, 3, 6, 9}));
}

namespace {

class GemGroupTest : public UiTest {
protected:
    void SetUp() override {
        // The base set-up goes first because it creates the managers, bus and canvas used below.
        UiTest::SetUp();
        managers->AddComponent<GameTime>();
        auto* o = Rect(canvasObject, "Gems", {200, 80});
        label = Rect(o, "Text", {120, 60})->AddComponent<Text>();
        icon = Rect(o, "Icon", {60, 60});
        icon->AddComponent<Image>();
        // Added after the text and icon children, so they are in place by the time Init() runs.
        gems = o->AddComponent<GemGroup>();
        Frames(1);
        gems->Init();
        gems->Show();
        Frames(1);
    }
    // Sends the new total and not the difference, so the counter has to work out the change
    // itself.
    void Change(int total) { bus->Call(Events::Progression::GemCountChanged(total)); }
    int Shown() const { return gems->ShownCount(); }
    float TextScale() const { return label->Obj()->LocalScale().x; }

    Text* label = nullptr;
    SceneObject* icon = nullptr;
    GemGroup* gems = nullptr;
};

}  // namespace

TEST_F(GemGroupTest, TheNumberFollowsEachKindOfChangeOnTime) {
    struct Sample {
        double at;  // seconds after the change
        int shown;  // -1: strictly between the old and the new total
        float textScale;
    };
    struct Case {
        const char* name;
        int from, to;
        double absorbAt;  // a flying gem lands then; negative: none
        std::vector<Sample> samples;
    };
    const float any = -1;
    // Sample times sit on either side of the expected moments. Without a landing the roll starts
    // at 2 s and ends at 2.75, so 2.4 is midway and 2.9 is past the end. With a landing at 0.5 s
    // it ends at about 1.25, just before the 1.3 sample.
    const Case cases[] = {
        {"one gem jumps at once and pops the number back in 0.2 s",
         100,
         101,
         -1,
         {{0.02, 101, any}, {0.05, 101, 1.15f}, {0.25, 101, 1.0f}}},
        {"fifty gems with none flying wait 2 s, then roll up for 0.75 s",
         100,
         150,
         -1,
         {{1.9, 100, 1.0f}, {2.4, -1, 1.0f}, {2.9, 150, 1.0f}}},
        {"fifty gems roll from the first landing",
         100,
         150,
         0.5,
         {{0.45, 100, 1.0f}, {0.9, -1, 1.0f}, {1.3, 150, 1.0f}}},
        {"spending rolls down at once in 0.4 s, without a pop",
         100,
         70,
         -1,
         {{0.2, -1, 1.0f}, {0.45, 70, 1.0f}}},
        {"losing one gem jumps without a pop", 100, 99, -1, {{0.02, 99, 1.0f}}},
    };
    for (const Case& c : cases) {
        Change(c.from);
        // Outlasts the slowest change, a 2 s wait plus a 0.75 s roll, so the case starts from a
        // number at rest.
        Wait(3);
        ASSERT_EQ(Shown(), c.from) << c.name;
        Change(c.to);
        double t = 0;
        bool absorbed = false;
        for (const Sample& s : c.samples) {
            // Half a frame of slack absorbs the rounding in the summed t. A sample at 0.05 s thus
            // gets exactly three frames.
            while (t + FRAME / 2 < s.at) {
                // The landing is sent once per case, ahead of the first frame that starts at or
                // after absorbAt.
                if (!absorbed && c.absorbAt >= 0 && t >= c.absorbAt) {
                    bus->Call<Events::UI::GemParticleAbsorbed>();
                    absorbed = true;
                }
                Frames(1);
                t += FRAME;
            }
            // Sorted so that the strict in-between check also works when the total falls, as from
            // 100 to 70.
            const int lo = std::min(c.from, c.to), hi = std::max(c.from, c.to);
            if (s.shown < 0) {
                EXPECT_GT(Shown(), lo) << c.name << " at " << s.at;
                EXPECT_LT(Shown(), hi) << c.name << " at " << s.at;
            } else {
                EXPECT_EQ(Shown(), s.shown) << c.name << " at " << s.at;
            }
            if (s.textScale != any) {
                EXPECT_NEAR(TextScale(), s.textScale, 0.02f) << c.name << " at " << s.at;
            }
        }
    }
}

TEST_F(GemGroupTest, ACounterHiddenWithGemsInFlightEndsOnTheTotal) {
    Change(100);
    Wait(1);
    Change(160);
    // Still inside the 2 s wait, so the number has not begun to roll when the counter is hidden.
    Wait(0.3);
    // Hidden while waiting for the flying gems, which then land while it is away.
    gems->Hide();
    EXPECT_EQ(Shown(), 160) << "hidden, the number already reads the total";
    for (int i = 0; i < 5; ++i) {
        bus->Call<Events::UI::GemParticleAbsorbed>();
        Frames(2);
    }
    gems->Show();
    Frames(1);
    EXPECT_EQ(Shown(), 160);
    // Twice the length of an upward roll, so one started by Show() or by the late landings would
    // have had time to run.
    Wait(1.5);
    EXPECT_EQ(Shown(), 160) << "no roll starts again from an old number";
}

TEST_F(UiTest, KeySlotsShowTheKeysOwned) {
    auto* o = Rect(canvasObject, "Keys", {200, 80});
    // Creation order matters: the checks below find the slots by child index, not by name.
    for (const char* name : {"Key1", "Key2", "Key3"}) {
        auto* slot = Rect(o, name, {40, 40});
        Rect(slot, "Active", {40, 40});
        Rect(slot, "Inactive", {40, 40});
    }
    auto* keys = o->AddComponent<KeyGroup>();
    Frames(1);
    keys->Init();
    struct Case {
        int owned;
        std::vector<bool> filled;
    };
    for (const Case& c : {Case{0, {false, false, false}}, Case{2, {true, true, false}},
                          Case{3, {true, true, true}}}) {
        // The count is set directly, so UpdateKeys() is tested apart from whatever normally
        // changes it.
        keys->keyCount = c.owned;
        keys->UpdateKeys();
        for (size_t i = 0; i < 3; ++i) {
            SceneObject* slot = o->GetChild(i);
            EXPECT_EQ(slot->Find("Active")->ActiveSelf(), c.filled[i]) << c.owned << " slot " << i;
            // Exactly one of the two pictures shows in each slot. With 2 keys, slots 0 and 1 show
            // "Active" and slot 2 shows "Inactive".
            EXPECT_NE(slot->Find("Inactive")->ActiveSelf(), c.filled[i])
                << c.owned << " slot " << i;
        }
    }
}
