#pragma once

#include <cstdint>

#include "engine/core/Component.h"
#include "engine/math/Math.h"

class PoliceController;
class VillainController;

// Teaches a new player to steer, in the first levels only. The first time in a level that an
// officer is about to fire, the game slows down, a one-line hint says what to do and the hand
// shows a drag toward him, until the villain faces him (or the danger is over). Once the
// player has turned the villain toward one officer who had him in his sights, the lesson
// never comes back: the settings store remembers it.
class SteerLesson : public engine::Component {
public:
    static constexpr int32_t LAST_LEVEL = 3;
    static constexpr float TIME_SCALE = 0.25f;
    static constexpr const char* LEARNED_KEY = "steeredPastOfficer";
    static constexpr const char* PANEL_PATH = "Canvas/SteerLesson";
    // The hand's drag: reference pixels, then seconds of real time for one stroke and the
    // pause before the next.
    static constexpr float DRAG_DISTANCE = 150;
    static constexpr float DRAG_SECONDS = 0.9f;
    static constexpr float DRAG_PAUSE = 0.35f;

    void OnFirstRun() override;
    void OnFrame() override;
    void OnDestroyed() override;

    static bool Learned();
    bool IsShowing() const { return showing_; }

private:
    void OnInit();
    void Show(const VillainController& villain, const PoliceController& police);
    void Hide(const char* why);
    void AnimateHand();

    engine::Ref<engine::SceneObject> panel_;
    engine::Ref<engine::SceneObject> hand_;
    engine::Vec3 handHome_;
    engine::Vec2 dragDirection_{0, 1};
    float handClock_ = 0;
    int32_t turnedAtShow_ = 0;
    // Read from the settings store at each level's start, not every frame.
    bool learned_ = false;
    bool eligible_ = false;
    bool shownThisLevel_ = false;
    bool showing_ = false;
};
