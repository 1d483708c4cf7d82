#pragma once

#include <cstdint>

#include "engine/core/Component.h"
#include "engine/tween/Tween.h"
#include "engine/ui/UiBasics.h"
#include "engine/ui/UiText.h"
#include "framework/core/UI/UiElement.h"

// The level's progress: current and next level numbers on either side of a fill that
// follows the villain along his path, and a marker at the best progress of earlier failed
// tries of the same level.
class ProgressBar : public UiElement {
public:
    static constexpr float FILL_DURATION = 0.3f;
    static constexpr float MARKER_MOVE_DURATION = 0.01f;
    // A best try below this share of the path gets no marker.
    static constexpr int32_t MIN_MARKED_PERCENT = 10;

    void OnFirstRun() override;
    void OnFrame() override;
    void UpdateHighscoreText();

    engine::Ref<engine::Image> fill;
    engine::Ref<engine::SceneObject> highscoreMarker;
    engine::Ref<engine::Text> highscorePercentage;
    int32_t highscore = 0;
    engine::Ref<engine::OpacityGroup> highscoreGroup;
    // The fill's animation, run here rather than as a tween: it is restarted every frame
    // the villain walks, and play must not allocate.
    struct FillAnimation {
        bool running = false;
        float from = 0, to = 0, elapsed = 0;
        void Stop() { running = false; }
    } fillTweener;

private:
    void OnInit();
    void OnLevelProgressChange(float progress);
};

// "Level " and the level number, or "Challenge #" and the challenge number.
class LevelNumberIndicator : public UiElement {
public:
    void OnFirstRun() override;

private:
    void OnInit();
};
