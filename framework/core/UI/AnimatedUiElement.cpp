/*
 * Drives the motion of UI objects by tweening their scale, angle and anchored position, on
 * unscaled time. An AnimatedUiElement has one slot for its sequence and one for the press squash;
 * whatever starts a sequence kills the old one first, because both would write the same scale.
 * ClickHandler turns pointer events into OnHold and OnRelease, which interrupt that sequence and
 * bring back an attention loop afterwards. The endless effects start in OnEnabled and are killed
 * in OnDisabled.
 */
#include "framework/core/UI/AnimatedUiElement.h"

#include <cmath>

#include "engine/content/Content.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiText.h"
#include "framework/core/SfxManager.h"
#include "framework/core/UI/Ui.h"

using engine::Ease;
using engine::Sequence;
using engine::Tween;
using engine::Tweens;
using engine::Vec3;

namespace {
Vec3 Uniform(float v) {
    return {v, v, v};
}
}  // namespace

void AnimatedUiElement::Read(engine::FieldReader& r) {
    r.OptionalEnum(
        "importance", importance,
        {{"NORMAL", Importance::NORMAL}, {"HIGH", Importance::HIGH}, {"SUPER", Importance::SUPER}});
    r.Optional("clickable", clickable);
    r.Optional("doAppear", doAppear);
}

Tween AnimatedUiElement::ScaleTo(Vec3 end, float duration) {
    engine::SceneObject* o = Obj();
    return Tweens::To<Vec3>(
        this, [o] { return o->LocalScale(); }, [o](const Vec3& s) { o->SetLocalScale(s); }, end,
        duration);
}

// Axis 0 is x, any other value y. Each step rereads the whole scale and changes one component, so
// Appear can run an x and a y tween together without either undoing the other.
Tween AnimatedUiElement::ScaleAxisTo(int axis, float end, float duration) {
    engine::SceneObject* o = Obj();
    return Tweens::To<float>(
        this, [o, axis] { return axis == 0 ? o->LocalScale().x : o->LocalScale().y; },
        [o, axis](float v) {
            Vec3 s = o->LocalScale();
            (axis == 0 ? s.x : s.y) = v;
            o->SetLocalScale(s);
        },
        end, duration);
}

Tween AnimatedUiElement::RotateBy(float degrees, float duration) {
    engine::SceneObject* o = Obj();
    // The angle is read continuously (not wrapped) so relative steps add up exactly.
    return Tweens::To<float>(
               this,
               [o] {
                   // Angles above 180 are read as negative, so 355 counts as -5.
                   float a = engine::ZAngle(o);
                   return a > 180 ? a - 360 : a;
               },
               [o](float a) { engine::SetZAngle(o, a); }, degrees, duration)
        .SetRelative();
}

void AnimatedUiElement::OnEnabled() {
    StopSequence();
    StopHold();
    // Later enables find the handler and skip this block, so initialScale keeps the scale from the
    // moment the handler was added.
    if (clickable && !Obj()->GetComponent<ClickHandler>()) {
        Obj()->AddComponent<ClickHandler>();
        initialScale = Obj()->LocalScale();
    }
}

void AnimatedUiElement::OnDisabled() {
    StopSequence();
    StopHold();
}

void AnimatedUiElement::Appear(bool force) {
    if (!doAppear && !force) return;
    StopSequence();
    StopHold();
    Obj()->SetLocalScale({0, 0, 1});
    engine::SetZAngle(Obj(), 0);
    const engine::Curve& elastic = Ui::GetElasticEase();
    Sequence s = Sequence::Create(this);
    s.Insert(0, ScaleAxisTo(1, 1, APPEAR_Y_DURATION).SetEase(elastic));
    s.Insert(0, ScaleAxisTo(0, 1, APPEAR_X_DURATION).SetEase(elastic));
    // PlayImportanceAnimation kills this sequence, so on an active HIGH or SUPER element the
    // pop-in is cut at 0.33 s and the loop takes over; a NORMAL one runs its full 0.66 s.
    if (importance != Importance::NORMAL)
        s.InsertCallback(APPEAR_IMPORTANCE_TIME, [this] { PlayImportanceAnimation(); });
    s.SetUnscaled();
    sequence = s;
    currentSequenceType = SequenceType::APPEAR;
}

// Only shrinks the element: the object stays active, so hiding it for good is left to the caller.
void AnimatedUiElement::Disappear(bool force) {
    if (!doAppear && !force) return;
    StopHold();
    StopSequence();
    Sequence s = Sequence::Create(this);
    s.Append(ScaleTo(Uniform(0), DISAPPEAR_DURATION).SetEase(Ease::InBack));
    s.SetUnscaled();
    sequence = s;
    currentSequenceType = SequenceType::DISAPPEAR;
}

void AnimatedUiElement::SetInvisible(bool force) {
    if (!doAppear && !force) return;
    StopHold();
    StopSequence();
    Obj()->SetLocalScale({0, 0, 1});
}

void AnimatedUiElement::SetImportance(Importance value) {
    // Repeating the current value doesn't restart a live loop, but does start one when no sequence
    // is active.
    if (value == importance && sequence.IsActive()) return;
    importance = value;
    PlayImportanceAnimation();
}

void AnimatedUiElement::ResetTransform() {
    Obj()->SetLocalScale(Uniform(1));
    engine::SetZAngle(Obj(), 0);
}

// Starts the loop for the current importance. An inactive object just loses its sequence. The
// transform is reset because a killed sequence can stop midway, and the relative rotation steps
// would carry a leftover tilt along.
void AnimatedUiElement::PlayImportanceAnimation() {
    StopSequence();
    if (!Ui::IsActive(Obj())) return;
    ResetTransform();
    Sequence s = Sequence::Create(this);
    switch (importance) {
        case Importance::NORMAL:
            sequence = s;
            return;
        case Importance::HIGH:
            s.AppendInterval(1.0f);
            s.Append(ScaleTo(Uniform(1.1f), 0.175f).SetEase(Ease::InOutQuad));
            s.Append(ScaleTo(Uniform(1.0f), 0.175f).SetEase(Ease::InOutQuad));
            currentSequenceType = SequenceType::HIGH;
            break;
        case Importance::SUPER: {
            s.AppendInterval(0.35f);
            // The steps add up to 0, so the element rocks between 5 and -5 degrees and ends
            // upright.
            for (float step : {5.0f, -10.0f, 10.0f, -10.0f, 5.0f})
                s.Append(RotateBy(step, 0.14f).SetEase(Ease::OutQuad));
            s.AppendInterval(0.35f);
            // The loop lasts 1.4 s: the swell ends at 0.35 s, as the rocking starts, and the
            // shrink begins at 1.05 s, as it ends. Changing the number or length of steps means
            // changing this sum.
            float total = 0.35f + 5 * 0.14f + 0.35f;
            s.Insert(0.175f, ScaleTo(Uniform(1.075f), 0.175f).SetEase(Ease::OutQuad));
            s.Insert(total - 0.35f, ScaleTo(Uniform(1.0f), 0.175f).SetEase(Ease::OutQuad));
            currentSequenceType = SequenceType::SUPER;
            break;
        }
    }
    s.SetLoops(-1, engine::LoopType::Restart).SetUnscaled();
    sequence = s;
}

// The bounce replaces the attention loop, so for HIGH and SUPER its completion has to start that
// loop again.
void AnimatedUiElement::OnToggle() {
    StopSequence();
    Sequence s = Sequence::Create(this);
    s.Append(ScaleTo(Uniform(0.9f), 0.075f));
    s.Append(ScaleTo(Uniform(1.0f), 0.4f).SetEase(Ui::GetElasticEase()));
    if (importance != Importance::NORMAL) s.OnComplete([this] { PlayImportanceAnimation(); });
    s.SetUnscaled();
    sequence = s;
    currentSequenceType = SequenceType::TOGGLE;
}

void AnimatedUiElement::KillAnimation() {
    StopHold();
    StopSequence();
    ResetTransform();
}

namespace {
bool OneShot(AnimatedUiElement::SequenceType t) {
    using T = AnimatedUiElement::SequenceType;
    return t == T::APPEAR || t == T::DISAPPEAR || t == T::TOGGLE;
}
}  // namespace

void AnimatedUiElement::OnHold() {
    if (engine::SceneObject* p = Obj()->GetParent())
        if (auto* g = p->GetComponent<engine::OpacityGroup>(); g && !g->interactable) return;
    // The sequence must stop writing the scale before the squash begins. A one-shot motion is
    // dropped, while a loop is only paused so that OnRelease can restart it.
    if (OneShot(currentSequenceType))
        StopSequence();
    else
        sequence.Pause();
    StopHold();
    holdTweener =
        ScaleTo(Uniform(PRESS_SCALE), PRESS_DURATION).SetEase(Ease::OutQuad).SetUnscaled();
}

// A restarted loop waits before it first touches the scale, 1 s for HIGH and 0.175 s for SUPER.
// That is longer than the 0.1 s return to full size, so the two don't overlap.
void AnimatedUiElement::OnRelease() {
    if (OneShot(currentSequenceType))
        StopSequence();
    else
        sequence.Restart(true);
    StopHold();
    holdTweener = ScaleTo(Uniform(1.0f), PRESS_DURATION).SetEase(Ease::OutQuad).SetUnscaled();
}

void AnimatedUiElement::ClickHandler::CheckOwner() {
    if (!owner) owner = Obj()->GetComponent<AnimatedUiElement>();
}

void AnimatedUiElement::ClickHandler::OnPointerDown(const engine::PointerEvent&) {
    CheckOwner();
    if (owner) owner->OnHold();
    // The click sounds even when the element does not squash.
    if (SfxManager::instance) SfxManager::instance->Play("click");
}

void AnimatedUiElement::ClickHandler::OnPointerUp(const engine::PointerEvent&) {
    CheckOwner();
    if (owner) owner->OnRelease();
}

// ---- ToggleButton

void ToggleButton::OnFirstRun() {
    if (!initialized) Init();
}

void ToggleButton::Init() {
    button = Obj()->GetComponent<engine::Button>();
    onBase = Obj()->FindOrNull("On");
    offBase = Obj()->FindOrNull("Off");
    toggle = Obj()->FindOrNull("Toggle");
    text = Obj()->FindOrNull("Text");
    // Set before SetState, which calls Init while this is false and would otherwise recurse
    // without end. The switch starts in the on state.
    initialized = true;
    SetState(true);
    if (button) button->onClick.AddListener([this] { Toggle(); });
}

void ToggleButton::SetState(bool value) {
    if (!initialized) Init();
    on = value;
    if (onBase) onBase->SetActive(on);
    if (offBase) offBase->SetActive(!on);
    if (toggle)
        if (auto* r = toggle->GetComponent<engine::UiRect>()) {
            // The knob sits 20 units inwards from its edge: anchor 1 with -20 when on, anchor 0
            // with +20 when off. The label takes the opposite side.
            r->anchorMin = r->anchorMax = {on ? 1.0f : 0.0f, 0.5f};
            r->SetAnchoredPosition({on ? -20.0f : 20.0f, r->AnchoredPosition().y});
        }
    if (text) {
        if (auto* r = text->GetComponent<engine::UiRect>()) {
            r->anchorMin = r->anchorMax = {on ? 0.0f : 1.0f, 0.5f};
            r->SetAnchoredPosition({on ? 32.0f : -37.5f, r->AnchoredPosition().y});
        }
        if (auto* t = text->GetComponent<engine::Text>()) t->SetText(on ? "ON" : "OFF");
    }
}

void ToggleButton::Toggle() {
    SetState(!on);
    if (auto* a = Obj()->GetComponent<AnimatedUiElement>()) a->OnToggle();
}

// ---- ColoredUiElement

void ColoredUiElement::SetColor(engine::Color color) {
    if (auto* i = Obj()->GetComponent<engine::Image>()) i->color = color;
    if (auto* t = Obj()->GetComponent<engine::Text>()) t->color = color;
}

// ---- RotatingUiElement

void RotatingUiElement::Read(engine::FieldReader& r) {
    r.Optional("period", period);
    r.Optional("clockWise", clockWise);
    if (period <= 0) r.Fail("period", "must be above 0");
}

void RotatingUiElement::OnEnabled() {
    // -1 means no angle is stored yet. OnDisabled restores the stored angle, so each enable starts
    // from the same pose, not from where the last turn stopped.
    if (initialAngle == -1) initialAngle = engine::ZAngle(Obj());
    rotationTweener.Kill();
    engine::SceneObject* o = Obj();
    // A relative full turn ends in the pose it began with, so the loop restarts without a visible
    // jump.
    rotationTweener =
        Tweens::To<float>(
            this, [o] { return engine::ZAngle(o); }, [o](float a) { engine::SetZAngle(o, a); },
            clockWise ? -360.0f : 360.0f, period)
            .SetRelative()
            .SetEase(Ease::Linear)
            .SetLoops(-1, engine::LoopType::Restart)
            .SetUnscaled();
}

void RotatingUiElement::OnDisabled() {
    rotationTweener.Kill();
    if (initialAngle != -1) engine::SetZAngle(Obj(), initialAngle);
}

// ---- HeartbeatAnimation

void HeartbeatAnimation::OnEnabled() {
    engine::SceneObject* o = Obj();
    // The last disable may have stopped the pulse in mid-beat.
    o->SetLocalScale(Uniform(1));
    heartbeatSequence.Kill();
    auto scale = [this, o](float v, float d, Ease e) {
        return Tweens::To<Vec3>(
                   this, [o] { return o->LocalScale(); },
                   [o](const Vec3& s) { o->SetLocalScale(s); }, Uniform(v), d)
            .SetEase(e);
    };
    Sequence s = Sequence::Create(this);
    s.AppendInterval(0.3f);
    s.Append(scale(1.1f, 0.1f, Ease::OutQuad));
    s.Append(scale(1.0f, 0.1f, Ease::InQuad));
    s.Append(scale(1.1f, 0.1f, Ease::OutQuad));
    s.Append(scale(1.0f, 0.1f, Ease::InQuad));
    s.AppendInterval(0.3f);
    s.SetLoops(-1, engine::LoopType::Restart).SetUnscaled();
    heartbeatSequence = s;
}

void HeartbeatAnimation::OnDisabled() {
    heartbeatSequence.Kill();
}

// ---- LightEffect

void LightEffect::OnEnabled() {
    lightSequence.Kill();
    engine::SceneObject* light = Obj()->FindOrNull("Light");
    auto* rect = light ? light->GetComponent<engine::UiRect>() : nullptr;
    if (!rect) return;
    float world = 0;
    for (engine::SceneObject* o = light; o; o = o->GetParent()) world += engine::ZAngle(o);
    float a = (360.0f - std::fmod(world, 360.0f)) * engine::PI / 180.0f;
    engine::Vec2 size = rect->Size();
    float parentWidth = engine::RectSizeOf(Obj()->GetParent()).x;
    // Half the light's projected width plus half the parent's, to the left. An unrotated light 40
    // wide under a parent 200 wide gives x0 = -(40 + 200) / 2 = -120, and the sweep runs from
    // there to 120.
    float x0 = (size.x * std::cos(a) + size.y * std::sin(a) + parentWidth) * -0.5f;
    rect->SetAnchoredPosition({x0, rect->AnchoredPosition().y});
    // The lambdas run long after this call, so they test the Ref at each step and do nothing to a
    // light that is gone.
    engine::Ref<engine::UiRect> ref(rect);
    Sequence s = Sequence::Create(this);
    s.AppendInterval(1.0f);
    s.Append(Tweens::To<float>(
                 this, [ref] { return ref ? ref->AnchoredPosition().x : 0.0f; },
                 [ref](float x) {
                     if (ref) ref->SetAnchoredPosition({x, ref->AnchoredPosition().y});
                 },
                 -x0, 0.75f)
                 .SetEase(Ease::Linear));
    s.AppendInterval(1.0f);
    s.SetLoops(-1, engine::LoopType::Restart).SetUnscaled();
    lightSequence = s;
}

void LightEffect::OnDisabled() {
    lightSequence.Kill();
}
