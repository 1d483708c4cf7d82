/*
 * Shows the running score, the high score and the praise texts with their bonus points. Score
 * events only store the value and set a flag, and OnFrame writes the label and starts its pop, so
 * several changes in one frame give one pop. A praise text and its added score appear together in
 * ShowVerbalReward and are taken away together by OnFrame. OnFirstRun must come first, because it
 * records the original scale, colour, font sizes and position from which later effects are worked
 * out.
 */
#include "framework/hud/ScoreGroup.h"

#include <span>

#include "engine/log/Log.h"
#include "engine/time/Time.h"
#include "framework/core/App.h"
#include "framework/core/EventManager.h"
#include "framework/core/UI/AnimatedUiElement.h"
#include "framework/core/UI/Ui.h"
#include "framework/core/UI/UiUtil.h"
#include "framework/core/Utils/DRandom.h"
#include "framework/hud/HudLinks.h"
#include "framework/progression/ScoreManager.h"

using namespace Events::Progression;

namespace {
// Logs a missing child but still returns null, so callers have to cope without it.
engine::SceneObject* Child(engine::SceneObject* parent, const char* path) {
    engine::SceneObject* o = parent->Find(path);
    if (!o) engine::Log::Error("ScoreGroup \"" + parent->GetPath() + "\" has no \"" + path + "\"");
    return o;
}
engine::Text* TextOf(engine::SceneObject* o) {
    return o ? o->GetComponent<engine::Text>() : nullptr;
}
void StyleLabel(engine::SceneObject* parent, const char* path, engine::Color color, float size) {
    if (engine::Text* t = UiUtil::TextAt(parent, path)) {
        t->color = color;
        t->fontSize = size;
    }
}
}  // namespace

// An unknown tier gives no points, although TierScale still treats it as tier 1.
int32_t ScoreGroup::TierPoints(int tier) {
    switch (tier) {
        case 1:
            return 25;
        case 2:
            return 50;
        case 3:
            return 100;
        default:
            return 0;
    }
}

float ScoreGroup::TierScale(int tier) {
    switch (tier) {
        case 3:
            return VERBAL_REWARD_SCALE_TIER_3;
        case 2:
            return VERBAL_REWARD_SCALE_TIER_2;
        default:
            return VERBAL_REWARD_SCALE_TIER_1;
    }
}

void ScoreGroup::OnCreated() {
    UiElement::OnCreated();
    instance = this;
}

void ScoreGroup::OnDestroyed() {
    // Cleared only while it still points here, so a newer group keeps its place.
    if (instance == this) instance = nullptr;
}

void ScoreGroup::OnFirstRun() {
    engine::SceneObject* o = Obj();
    engine::SceneObject* label = Child(o, "Text");
    scoreText = TextOf(label);
    if (label) initialScale = label->LocalScale();
    verbalReward = Child(o, "VerbalReward");
    if (engine::Text* t = TextOf(verbalReward.Get())) {
        // Kept before any reward changes the label. Each tier scales this original size, so the
        // scaling does not build up from one reward to the next.
        defaultVerbalRewardColor = t->color;
        initialVerbalRewardFontSize = t->fontSize;
    }
    highscoreGroup = UiUtil::GroupAt(o, "HighscoreGroup");
    specialAddedScoreGroup = UiUtil::GroupAt(o, "AddedScore");
    // Called only for its log line; the result is not needed.
    if (!highscoreGroup) Child(o, "HighscoreGroup");
    if (specialAddedScoreGroup) {
        initialSpecialAddedScorePosition = specialAddedScoreGroup->Obj()->LocalPosition();
        if (engine::Text* t = UiUtil::TextAt(specialAddedScoreGroup->Obj(), "Score"))
            initialSpecialAddedScoreFontSize = t->fontSize;
    } else {
        Child(o, "AddedScore");
    }
    auto* bus = EventManager::instance;
    bus->AddListener<Events::Core::Init>(this, [this] { OnInit(); });
    bus->AddListener<Start>(this, [this] { OnStart(); });
    bus->AddListener<ScoreChanged>(this,
                                   std::function<void(const ScoreChanged&)>(
                                       [this](const ScoreChanged& e) { OnScoreChanged(e.score); }));
    // Fills the labels now instead of leaving them as they are until the next Init event.
    OnInit();
}

void ScoreGroup::OnInit() {
    // Without a manager the values already held are shown.
    if (ScoreManager* m = ScoreManager::instance) {
        score = m->score;
        highscore = m->highscore;
    }
    if (scoreText) scoreText->SetText(std::to_string(score));
    // A run without points yet shows no "0": the label comes in with the first points.
    if (engine::OpacityGroup* g = ScoreLabelGroup()) {
        // A fade still running would go on changing the alpha set below.
        Ui::StopFade(g);
        g->alpha = score > 0 ? 1.0f : 0.0f;
    }
    if (engine::OpacityGroup* g = highscoreGroup.Get()) {
        Ui::StopFade(g);
        // With no high score yet the group stays active but fully transparent.
        g->alpha = highscore > 0 ? 1.0f : 0.0f;
        UiUtil::SetText(g->Obj(), "Text", std::to_string(highscore));
        g->Obj()->SetActive(true);
    }
    if (verbalReward) verbalReward->SetActive(false);
    verbalRewardActive = false;
    if (engine::OpacityGroup* g = specialAddedScoreGroup.Get()) {
        g->Obj()->SetActive(true);
        g->alpha = 0;
    }
    // The label already shows the current score, so a change still pending must not pop it again.
    scoreChanged = false;
}

void ScoreGroup::OnStart() {
    if (engine::OpacityGroup* g = highscoreGroup.Get()) Ui::TweenAlpha(g, 0.0f, FADE_DURATION);
    engine::OpacityGroup* label = ScoreLabelGroup();
    // Only a hidden label with points to show fades in; one already visible is left alone.
    if (label && label->alpha <= 0 && score > 0) Ui::TweenAlpha(label, 1.0f, FADE_DURATION);
}

engine::OpacityGroup* ScoreGroup::ScoreLabelGroup() const {
    return scoreText ? scoreText->Obj()->GetComponent<engine::OpacityGroup>() : nullptr;
}

void ScoreGroup::OnScoreChanged(int32_t newScore) {
    // A change after the level was decided shows at the next scene start.
    if (!HudLinks::IsPlaying() && !HudLinks::IsReadyToPlay()) return;
    score = newScore;
    scoreChanged = true;
}

void ScoreGroup::OnFrame() {
    scaleTweener.Advance(engine::Time::UnscaledDeltaTime());
    // Praise ends when its time is up or as soon as play stops, whichever is first. Clearing the
    // flag makes the disappear animation start once rather than every frame.
    if (verbalRewardActive &&
        (!HudLinks::IsPlaying() || GameTime::UnscaledTimeSinceStart() >= verbalRewardEndTime)) {
        Ui::PlayDisappearAnimation(verbalReward.Get());
        if (specialAddedScoreGroup) Ui::PlayDisappearAnimation(specialAddedScoreGroup->Obj());
        verbalRewardActive = false;
    }
    if (scoreChanged && scoreText) {
        scoreText->SetText(std::to_string(score));
        // The first points of a run bring the label in; afterwards its alpha is above zero and no
        // new fade starts.
        if (engine::OpacityGroup* label = ScoreLabelGroup();
            label && score > 0 && label->alpha <= 0)
            Ui::TweenAlpha(label, 1.0f, FADE_DURATION);
        scaleTweener.Start(scoreText->Obj(), ADD_SCORE_SCALE, initialScale, POP_DURATION);
        scoreChanged = false;
    }
}

void ScoreGroup::ShowVerbalReward(int tier) {
    if (engine::SceneObject* v = verbalReward.Get()) {
        if (!v->ActiveSelf()) v->SetActive(true);
        if (engine::Text* t = TextOf(v)) {
            t->SetText(GetVerbalRewardText(tier));
            t->fontSize = initialVerbalRewardFontSize * TierScale(tier);
            t->color = defaultVerbalRewardColor;
        }
        Ui::PlayAppearAnimation(v);
    }
    verbalRewardActive = true;
    // A second reward during the first replaces the text and restarts the full duration.
    verbalRewardEndTime = GameTime::UnscaledTimeSinceStart() + VERBAL_REWARD_DURATION;
    const int32_t points = TierPoints(tier);
    // The event carries the plain points, while the label shows them multiplied: tier 2 with a
    // multiplier of 3 sends 50 and shows 150. The multiplier is read after the event has been
    // sent.
    EventManager::instance->Call(AddScore(points));
    const int32_t multiplier = ScoreManager::instance ? ScoreManager::instance->scoreMultiplier : 1;
    OnAddSpecialScore(points * multiplier, tier);
    EventManager::instance->Call(VerbalRewardGiven(tier));
}

std::string ScoreGroup::GetVerbalRewardText(int tier) {
    std::span<const char* const> texts;
    // Points to the remembered index of the chosen tier, so each tier avoids its own last text
    // independently.
    int32_t* last = nullptr;
    switch (tier) {
        case 1:
            texts = VERBAL_REWARDS_TIER_1;
            last = &lastTier1VerbalRewardTextIndex;
            break;
        case 2:
            texts = VERBAL_REWARDS_TIER_2;
            last = &lastTier2VerbalRewardTextIndex;
            break;
        case 3:
            texts = VERBAL_REWARDS_TIER_3;
            last = &lastTier3VerbalRewardTextIndex;
            break;
        default:
            return "Nice!";
    }
    int32_t index = 0;
    // Draws again until the text differs from the tier's last one: after index 2, another 2 is
    // rejected and a 0 is taken and remembered. Each list needs at least two texts, or the loop
    // could not end once its only index had been used.
    do {
        index = Utils::DRandom::Index(static_cast<int>(texts.size()));
    } while (index == *last);
    *last = index;
    return texts[static_cast<size_t>(index)];
}

void ScoreGroup::OnAddSpecialScore(int32_t added, int tier) {
    engine::OpacityGroup* g = specialAddedScoreGroup.Get();
    if (!g) return;
    engine::SceneObject* o = g->Obj();
    // The group may still be fading or out of place from an earlier reward, so fade, scale, alpha
    // and position are all reset before it appears again.
    Ui::StopFade(g);
    o->SetLocalScale({0, 0, 1});
    g->alpha = 1;
    o->SetLocalPosition(initialSpecialAddedScorePosition);
    UiUtil::SetText(o, "Score", std::to_string(added));
    const float size = initialSpecialAddedScoreFontSize * TierScale(tier);
    // The number and its plus sign get the same colour and size so that they read as one text.
    StyleLabel(o, "Score", defaultVerbalRewardColor, size);
    StyleLabel(o, "PlusSign", defaultVerbalRewardColor, size);
    Ui::PlayAppearAnimation(o);
}
