#pragma once

#include <cstdint>

#include "engine/core/Component.h"
#include "engine/tween/Tween.h"
#include "engine/ui/UiControls.h"

// The pop-in, shrink-away, press squash and attention loops of buttons and panels. All of
// its motion runs on unscaled time.
class AnimatedUiElement : public engine::Component {
public:
    enum class Importance : int32_t { NORMAL = 0, HIGH = 1, SUPER = 2 };
    enum class SequenceType : int32_t {
        APPEAR = 0,
        DISAPPEAR = 1,
        TOGGLE = 2,
        HIGH = 3,
        SUPER = 4
    };

    static constexpr float APPEAR_Y_DURATION = 0.6f;
    static constexpr float APPEAR_X_DURATION = 0.66f;
    static constexpr float APPEAR_IMPORTANCE_TIME = 0.33f;
    static constexpr float DISAPPEAR_DURATION = 0.16f;
    static constexpr float PRESS_SCALE = 0.9f;
    static constexpr float PRESS_DURATION = 0.1f;

    // Receives the presses of its scene object and passes them to the owner.
    class ClickHandler : public engine::Component,
                         public engine::PointerDownHandler,
                         public engine::PointerUpHandler {
    public:
        void OnPointerDown(const engine::PointerEvent& e) override;
        void OnPointerUp(const engine::PointerEvent& e) override;
        void CheckOwner();
        engine::Ref<AnimatedUiElement> owner;
    };

    void Read(engine::FieldReader& r) override;
    void OnEnabled() override;
    void OnDisabled() override;

    void Appear(bool force = false);
    void Disappear(bool force = false);
    void SetInvisible(bool force = false);
    void SetImportance(Importance importance);
    Importance GetImportance() const { return importance; }
    void OnToggle();
    void KillAnimation();

    void PlayImportanceAnimation();
    void OnHold();
    void OnRelease();
    void ResetTransform();

    Importance importance = Importance::NORMAL;
    bool clickable = false;
    bool doAppear = true;
    engine::Sequence sequence;
    engine::Tween holdTweener;
    engine::Vec3 initialScale{1, 1, 1};
    SequenceType currentSequenceType = SequenceType::APPEAR;

private:
    engine::Tween ScaleTo(engine::Vec3 end, float duration);
    engine::Tween ScaleAxisTo(int axis, float end, float duration);
    engine::Tween RotateBy(float degrees, float duration);
    void StopSequence() { sequence.Kill(); }
    void StopHold() { holdTweener.Kill(); }
};

// An on/off switch button: "On"/"Off" looks, a sliding knob "Toggle" and a label "Text".
class ToggleButton : public engine::Component {
public:
    void OnFirstRun() override;
    void Init();
    void SetState(bool on);
    bool IsOn() const { return on; }
    void Toggle();

    engine::Ref<engine::Button> button;
    bool initialized = false;
    bool on = false;
    engine::Ref<engine::SceneObject> onBase, offBase, toggle, text;
};

// Recolours the image and the label of its object.
class ColoredUiElement : public engine::Component {
public:
    void SetColor(engine::Color color);
};

// A slow endless turn (ray bursts).
class RotatingUiElement : public engine::Component {
public:
    void Read(engine::FieldReader& r) override;
    void OnEnabled() override;
    void OnDisabled() override;

    float period = 8;
    bool clockWise = true;
    engine::Tween rotationTweener;
    float initialAngle = -1;
};

// A double-beat pulse, 1 s per loop.
class HeartbeatAnimation : public engine::Component {
public:
    void OnEnabled() override;
    void OnDisabled() override;
    engine::Sequence heartbeatSequence;
};

// A glint sweeping across a button: its child "Light".
class LightEffect : public engine::Component {
public:
    void OnEnabled() override;
    void OnDisabled() override;
    engine::Sequence lightSequence;
};
