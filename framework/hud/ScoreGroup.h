/*
 * Declares the HUD component that keeps the score and highscore as integers beside the text,
 * groups and tweener that present them. Verbal rewards are keyed by a tier number: the word lists,
 * the scales and the last-used indexes are laid out once per tier, so a further tier needs an
 * entry in each of them. The initial scale, font sizes and position are shared state of the
 * instance, which other code can reach through one static pointer.
 */
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "engine/core/Component.h"
#include "engine/tween/Tween.h"
#include "engine/ui/UiBasics.h"
#include "engine/ui/UiText.h"
#include "framework/core/UI/UiElement.h"
#include "framework/hud/ScalePop.h"

// The running score of the HUD, with a pop on every change, the highscore before the level
// starts, and verbal rewards: a word of praise in one of three tiers that also awards score.
class ScoreGroup : public UiElement {
public:
    // Being static inline, this is one pointer shared by every source file that includes the
    // header, and it is null until something assigns it.
    static inline ScoreGroup* instance = nullptr;
    static constexpr engine::Vec3 ADD_SCORE_SCALE{1.3f, 1.3f, 1};
    static constexpr float VERBAL_REWARD_DURATION = 1.0f;
    static constexpr float VERBAL_REWARD_SCALE_TIER_1 = 1.0f;
    static constexpr float VERBAL_REWARD_SCALE_TIER_2 = 1.15f;
    static constexpr float VERBAL_REWARD_SCALE_TIER_3 = 1.3f;
    // The size is written out by hand: an extra word without raising it does not compile, while a
    // size larger than the list leaves null pointers at the end.
    static constexpr std::array<const char*, 12> VERBAL_REWARDS_TIER_1 = {
        "Nice!",      "Good job!",  "Great!", "Good!", "Nice job!", "Nicely done!",
        "Well done!", "Excellent!", "Cool!",  "Okay!", "Neat!",     "Not bad!"};
    static constexpr std::array<const char*, 17> VERBAL_REWARDS_TIER_2 = {
        "Amazing!",    "Wow!",          "Beautiful!", "Awesome!",     "Unstoppable!",
        "Exquisite!",  "What a style!", "Terrific!",  "Wonderful!",   "Extraordinary!",
        "Impressive!", "Marvellous!",   "Superb!",    "Outstanding!", "Bravo!",
        "Classic!",    "Epic!"};
    static constexpr std::array<const char*, 5> VERBAL_REWARDS_TIER_3 = {
        "Incredible!", "Unbelievable!", "Fantastic!", "Godlike!", "Perfect!"};
    static constexpr float FADE_DURATION = 0.3f;
    static constexpr float POP_DURATION = 0.2f;

    // Points of a verbal reward before the score multiplier.
    static int32_t TierPoints(int tier);
    static float TierScale(int tier);

    void OnCreated() override;
    void OnFirstRun() override;
    void OnDestroyed() override;
    void OnFrame() override;

    void ShowVerbalReward(int tier);
    std::string GetVerbalRewardText(int tier);
    void OnAddSpecialScore(int32_t score, int tier);

    engine::Ref<engine::Text> scoreText;
    engine::Vec3 initialScale{1, 1, 1};
    ScalePop scaleTweener;
    engine::Color defaultVerbalRewardColor = engine::Color::White();
    engine::Ref<engine::SceneObject> verbalReward;
    bool verbalRewardActive = false;
    int32_t score = 0, highscore = 0;
    // These are positions in the word list of the matching tier; -1 is no valid position, so at
    // the start no word counts as the last one.
    int32_t lastTier1VerbalRewardTextIndex = -1, lastTier2VerbalRewardTextIndex = -1,
            lastTier3VerbalRewardTextIndex = -1;
    float initialVerbalRewardFontSize = 0, initialSpecialAddedScoreFontSize = 0;
    float verbalRewardEndTime = 0;
    engine::Ref<engine::OpacityGroup> highscoreGroup, specialAddedScoreGroup;
    engine::Vec3 initialSpecialAddedScorePosition;
    bool scoreChanged = false;

private:
    engine::OpacityGroup* ScoreLabelGroup() const;
    void OnInit();
    void OnStart();
    void OnScoreChanged(int32_t newScore);
    void SetLabel(engine::SceneObject* parent, const char* path, const std::string& value);
};
