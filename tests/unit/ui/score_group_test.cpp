// The score display on the virtual clock: praise texts, how long a verbal reward stays up,
// and which score changes it shows.
#include <set>

#include "framework/core/App.h"
#include "framework/core/UI/AnimatedUiElement.h"
#include "framework/hud/HudLinks.h"
#include "framework/hud/ScoreGroup.h"
#include "tests/unit/ui/UiFixture.h"

using namespace engine;
using uitest::UiTest;

namespace {

class ScoreGroupTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        managers->AddComponent<GameTime>();
        HudLinks::isPlaying = [this] { return playing; };
        // Stays false throughout, so the playing flag alone decides whether the display counts as
        // in play.
        HudLinks::isReadyToPlay = [] { return false; };
        auto* o = Rect(canvasObject, "ScoreGroup", {400, 120});
        label = Rect(o, "Text", {300, 80})->AddComponent<Text>();
        Rect(Rect(o, "HighscoreGroup", {300, 50}), "Text", {100, 40})->AddComponent<Text>();
        o->Find("HighscoreGroup")->AddComponent<OpacityGroup>();
        auto* praise = Rect(o, "VerbalReward", {500, 100});
        // The size of 60 is the base that the reward tiers scale.
        praise->AddComponent<Text>()->fontSize = 60;
        praise->AddComponent<AnimatedUiElement>();
        auto* added = Rect(o, "AddedScore", {300, 70});
        added->AddComponent<OpacityGroup>();
        added->AddComponent<AnimatedUiElement>();
        Rect(added, "PlusSign", {50, 60})->AddComponent<Text>()->fontSize = 40;
        Rect(added, "Score", {150, 60})->AddComponent<Text>()->fontSize = 40;
        score = o->AddComponent<ScoreGroup>();
        // Keeps the count of each AddScore event in order, so a test can compare the whole list
        // and notice an extra award.
        bus->AddListener<Events::Progression::AddScore>(
            canvas,
            std::function<void(const Events::Progression::AddScore&)>(
                [this](const Events::Progression::AddScore& e) { added_.push_back(e.count); }));
        Frames(1);
    }
    void TearDown() override {
        // These static hooks hold lambdas, and isPlaying captures the fixture; left in place, it
        // would reach into a destroyed object.
        HudLinks::isPlaying = nullptr;
        HudLinks::isReadyToPlay = nullptr;
        UiTest::TearDown();
    }
    bool PraiseShown() const { return IsShownOnScreen(score->verbalReward.Get()); }

    bool playing = true;
    Text* label = nullptr;
    ScoreGroup* score = nullptr;
    std::vector<int> added_;
};

}  // namespace

TEST_F(ScoreGroupTest, PraiseComesFromItsTierAndNeverTwiceInARow) {
    struct Case {
        int tier;
        std::set<std::string> texts;
    };
    const Case cases[] = {
        {1, {ScoreGroup::VERBAL_REWARDS_TIER_1.begin(), ScoreGroup::VERBAL_REWARDS_TIER_1.end()}},
        {2, {ScoreGroup::VERBAL_REWARDS_TIER_2.begin(), ScoreGroup::VERBAL_REWARDS_TIER_2.end()}},
        {3, {ScoreGroup::VERBAL_REWARDS_TIER_3.begin(), ScoreGroup::VERBAL_REWARDS_TIER_3.end()}},
    };
    for (const Case& c : cases) {
        // Kept per tier, so the rule against repeats is checked within a tier and not across two
        // of them.
        std::string last;
        std::set<std::string> seen;
        // Many draws are needed because the test also demands that each text of the tier turns up
        // at least once.
        for (int i = 0; i < 200; ++i) {
            std::string t = score->GetVerbalRewardText(c.tier);
            EXPECT_TRUE(c.texts.count(t)) << c.tier << ": " << t;
            EXPECT_NE(t, last) << "tier " << c.tier << " repeated " << t;
            last = t;
            seen.insert(t);
        }
        EXPECT_EQ(seen, c.texts) << "every praise of tier " << c.tier << " comes up";
    }
    // Tiers outside 1 to 3 get a fixed text, and asking for it twice in a row is allowed.
    EXPECT_EQ(score->GetVerbalRewardText(0), "Nice!");
    EXPECT_EQ(score->GetVerbalRewardText(4), "Nice!");
}

TEST_F(ScoreGroupTest, ARewardAwardsItsTierAndStaysUpForASecondWhilePlaying) {
    struct Case {
        int tier, points;
        float fontScale;
    };
    for (const Case& c : {Case{1, 25, 1.0f}, Case{2, 50, 1.15f}, Case{3, 100, 1.3f}}) {
        // Emptied for each tier, so the comparison below also proves that exactly one award was
        // sent.
        added_.clear();
        score->ShowVerbalReward(c.tier);
        EXPECT_EQ(added_, std::vector<int>{c.points}) << "AddScore before the multiplier";
        // The scale applies to the original 60 and does not build up over rewards: tier 2 gives 69
        // and tier 3 gives 78, although tier 2 was shown just before.
        EXPECT_NEAR(score->verbalReward->GetComponent<Text>()->fontSize, 60 * c.fontScale, 1e-3);
        EXPECT_EQ(score->specialAddedScoreGroup->Obj()->Find("Score")->GetComponent<Text>()->text,
                  std::to_string(c.points));
        Wait(0.9);
        EXPECT_TRUE(PraiseShown()) << "tier " << c.tier << " at 0.9 s";
        // 1.3 s have now passed, which leaves some time after the full second for the text to
        // disappear.
        Wait(0.4);
        EXPECT_FALSE(PraiseShown()) << "tier " << c.tier << " gone after 1 s";
    }
    // Leaving play takes it down at once.
    score->ShowVerbalReward(2);
    Wait(0.2);
    // Only 0.4 s will have passed at the check, so the praise cannot have run out by itself;
    // leaving play must have removed it.
    playing = false;
    Wait(0.2);
    EXPECT_FALSE(PraiseShown());
}

TEST_F(ScoreGroupTest, AScoreChangeAfterTheLevelWasDecidedWaitsForTheNextSceneStart) {
    bus->Call(Events::Progression::ScoreChanged(40));
    Frames(1);
    EXPECT_EQ(label->text, "40");
    // One frame after the change the number is near its largest, 1.3 times, and 0.3 s later it is
    // back at normal size.
    EXPECT_NEAR(label->Obj()->LocalScale().x, 1.3f, 0.02f) << "the number pops";
    Wait(0.3);
    EXPECT_NEAR(label->Obj()->LocalScale().x, 1.0f, 1e-3f);
    // Play ends before the score is reset to 0, so the label has to go on showing the 40 that was
    // reached.
    playing = false;
    bus->Call(Events::Progression::ScoreChanged(0));
    Frames(2);
    EXPECT_EQ(label->text, "40");
}
