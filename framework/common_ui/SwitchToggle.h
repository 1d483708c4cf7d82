#pragma once

#include "engine/core/Component.h"
#include "engine/ui/UiBasics.h"
#include "engine/ui/UiControls.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiText.h"

// A sliding on/off switch over a platform toggle: the knob slides to the mirrored position in
// 0.2 s along a cubic curve and the background takes the active colour when on.
//
// A request made while the knob moves is kept, and the knob goes on to it once the current
// move ends, so the switch always settles in the state last asked for. The slide runs on
// unscaled time so that it also finishes while the game is frozen (time scale 0).
class SwitchToggle : public engine::Component {
public:
    static constexpr float SLIDE_DURATION = 0.2f;

    void Read(engine::FieldReader& r) override;
    void OnCreated() override;
    // A move cut short by hiding the switch ends where it was going.
    void OnDisabled() override;

    void OnSwitch(bool on);
    // The knob rests in the "on" position.
    bool KnobOn() const { return knobOn_; }

    engine::Ref<engine::UiRect> uiHandleRectTransform;
    engine::Color backgroundActiveColor{0.3f, 0.8f, 0.4f, 1};
    engine::Ref<engine::Image> backgroundImage;
    engine::Color backgroundDefaultColor;
    engine::Ref<engine::Toggle> toggle;
    bool isRunning = false;

private:
    engine::Routine Anim(double startTime, float length, bool on);
    void Settle(bool on);
    void Finish();
    bool knobOn_ = false;
    bool targetOn_ = false;
    float targetX_ = 0;
    bool requested_ = false;
};

// A label whose links open in the browser when clicked.
class LinkText : public engine::Component, public engine::PointerClickHandler {
public:
    void Read(engine::FieldReader& r) override;
    void OnCreated() override;
    void OnPointerClick(const engine::PointerEvent& e) override;

    engine::Ref<engine::Text> textMessage;
};
