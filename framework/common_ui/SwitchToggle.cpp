/*
 * Moves the knob and background of a switch, and opens links clicked in a label. Toggle changes
 * arrive in OnSwitch, which records the request and starts Anim unless a move is running. Finish
 * commits a move's end state, both when Anim runs out and when OnDisabled cuts it short.
 */
#include "framework/common_ui/SwitchToggle.h"

#include "engine/content/Content.h"
#include "engine/log/Log.h"
#include "engine/services/Platform.h"
#include "engine/time/Time.h"
#include "engine/ui/UiTree.h"

void SwitchToggle::Read(engine::FieldReader& r) {
    r.OptionalRef("uiHandleRectTransform", uiHandleRectTransform);
    r.Optional("backgroundActiveColor", backgroundActiveColor);
}

void SwitchToggle::OnCreated() {
    toggle = Obj()->GetComponent<engine::Toggle>();
    if (uiHandleRectTransform)
        if (engine::SceneObject* parent = uiHandleRectTransform->Obj()->GetParent())
            backgroundImage = parent->GetComponent<engine::Image>();
    // The off colour is taken from the layout, so it must be read before OnSwitch can recolour the
    // image.
    if (backgroundImage) backgroundDefaultColor = backgroundImage->color;
    if (!toggle) return;
    engine::Ref<SwitchToggle> self(this);
    toggle->onValueChanged.AddListener([self](bool on) {
        if (self) self->OnSwitch(on);
    });
    // The layout holds the knob in its off position, so a toggle that starts on needs one slide to
    // match.
    if (toggle->isOn) OnSwitch(true);
}

void SwitchToggle::OnSwitch(bool on) {
    requested_ = on;
    if (isRunning) return;
    // The knob is already in place; only the colour is brought in line.
    if (on == knobOn_) {
        Settle(on);
        return;
    }
    StartRoutine(Anim(engine::Time::UnscaledTimeSinceStart(), SLIDE_DURATION, on));
}

void SwitchToggle::Settle(bool on) {
    if (backgroundImage)
        backgroundImage->color = on ? backgroundActiveColor : backgroundDefaultColor;
}

engine::Routine SwitchToggle::Anim(double startTime, float length, bool on) {
    engine::UiRect* knob = uiHandleRectTransform.Get();
    if (!knob) co_return;
    isRunning = true;
    float x0 = knob->AnchoredPosition().x;
    // From x0 = -20, d is 40 and the target is 20. The off and on positions must therefore lie
    // evenly around 0.
    float d = -2 * x0;  // to the mirrored position
    targetX_ = x0 + d;
    targetOn_ = on;
    float p1 = d / 2, p2 = d / 2, p3 = d;
    float t = 0;
    while (engine::Time::UnscaledTimeSinceStart() < startTime + length) {
        t += engine::Time::UnscaledDeltaTime() / length;
        if (t > 1) t = 1;
        float u = 1 - t;
        // A cubic Bezier curve from 0 to d, added to x0. Halfway, with d = 40, it adds 7.5 + 7.5 +
        // 5 = 20, so the knob is at 0.
        float x = x0 + 3 * u * u * t * p1 + 3 * t * t * u * p2 + t * t * t * p3;
        knob->SetAnchoredPosition({x, knob->AnchoredPosition().y});
        co_await engine::NextFrame();
        if (!uiHandleRectTransform) co_return;
    }
    Finish();
    // Asked again while moving: go on to the state asked for last.
    if (requested_ != knobOn_) OnSwitch(requested_);
}

void SwitchToggle::Finish() {
    if (engine::UiRect* knob = uiHandleRectTransform.Get())
        knob->SetAnchoredPosition({targetX_, knob->AnchoredPosition().y});
    knobOn_ = targetOn_;
    Settle(knobOn_);
    isRunning = false;
}

void SwitchToggle::OnDisabled() {
    if (!isRunning) return;
    // The routine stops with the object; land where it was going and on the last request.
    Finish();
    if (requested_ != knobOn_ && uiHandleRectTransform) {
        engine::UiRect* knob = uiHandleRectTransform.Get();
        // No routine can run now, so the knob jumps to the mirrored side, for example from 20 to
        // -20.
        knob->SetAnchoredPosition({-knob->AnchoredPosition().x, knob->AnchoredPosition().y});
        knobOn_ = requested_;
        Settle(knobOn_);
    }
}

void LinkText::Read(engine::FieldReader& r) {
    r.OptionalRef("textMessage", textMessage);
}

void LinkText::OnCreated() {
    if (!textMessage) textMessage = Obj()->GetComponent<engine::Text>();
}

void LinkText::OnPointerClick(const engine::PointerEvent& e) {
    engine::Text* t = textMessage.Get();
    if (!t) return;
    engine::UiFrame frame;
    if (!engine::ComputeUiFrame(t->Obj(), frame)) return;
    std::string id = t->LinkAt(frame.ToLocal(e.position), frame.size);
    // The click hit no link.
    if (id.empty()) return;
    engine::Log::Info("Open link " + id);
    // Link ids are written without a scheme, which is added here.
    engine::Platform::Get().OpenUrl("http://" + id);
}
