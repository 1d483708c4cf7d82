/*
 * Switches UI on and off through opacity groups: Show and Hide choose between an instant change
 * and a tween of alpha, then play the animated elements below the group. Every visibility change
 * first kills the group's running alpha tween, so an earlier fade cannot finish later and undo the
 * newer state. Activity goes through SetActive and IsActive, which treat an object carrying its
 * own UI root differently: the root is switched off, not the object. The only state kept between
 * calls is the cached easing curve.
 */
#include "framework/core/UI/Ui.h"

#include "engine/input/Input.h"
#include "engine/log/Log.h"
#include "engine/tween/Tween.h"
#include "engine/ui/UiInput.h"
#include "framework/core/App.h"
#include "framework/core/UI/AnimatedUiElement.h"
#include "framework/core/Utils/DSceneObject.h"

using engine::OpacityGroup;
using engine::SceneObject;

void Ui::StopFade(OpacityGroup* group) {
    // Opacity tweens are the only ones bound to the group itself.
    engine::Tweens::Kill(group, false);
}

// The tween reaches the group through a Ref, so a group destroyed in mid-fade reads as 0 and is no
// longer written.
engine::Tween Ui::TweenAlpha(OpacityGroup* group, float to, float duration, bool scaled) {
    engine::Ref<OpacityGroup> ref(group);
    return engine::Tweens::To<float>(
               group, [ref] { return ref ? ref->alpha : 0.0f; },
               [ref](float a) {
                   if (ref) ref->alpha = a;
               },
               to, duration)
        .SetEase(engine::Ease::Linear)
        .SetUnscaled(!scaled);
}

void Ui::Show(OpacityGroup* group, bool fade, bool animated, float fadeSpeed) {
    if (!group) return;
    if (fade)
        FadeIn(group, fadeSpeed, false);
    else
        MakeVisible(group);
    // Comes after the group is switched on, because AnimateElements skips elements that are not
    // active.
    if (animated) AnimateElements(group->Obj(), true);
}

void Ui::Hide(OpacityGroup* group, bool fade, bool animated, float fadeSpeed) {
    if (!group) return;
    if (!fade && !animated) {
        MakeInvisible(group);
        return;
    }
    // Also when only animated: the shrinking elements stay visible while the opacity falls.
    FadeOut(group, fadeSpeed);
    if (animated) AnimateElements(group->Obj(), false);
}

void Ui::FadeIn(OpacityGroup* group, float speed, bool nonInteractableTillFullyActive) {
    if (!group) return;
    StopFade(group);
    SceneObject* o = group->Obj();
    // A hidden group starts from 0 whatever alpha it was left with; one caught in mid-fade keeps
    // its alpha and continues from there.
    if (!IsActive(o)) {
        group->alpha = 0;
        SetActive(o, true);
    }
    group->blocksInput = true;
    group->interactable = !nonInteractableTillFullyActive;
    // Only the remaining distance is timed, so the rate stays the same: from alpha 0.25 at speed 1
    // it takes 0.75 * 0.2 = 0.15 s. A speed of 0 or less counts as 1.
    float duration = (1 - group->alpha) * FADE_DURATION / (speed > 0 ? speed : 1);
    engine::Ref<OpacityGroup> ref(group);
    auto t = TweenAlpha(group, 1.0f, duration);
    if (nonInteractableTillFullyActive)
        t.OnComplete([ref] {
            if (ref) ref->interactable = true;
        });
}

void Ui::FadeOut(OpacityGroup* group, float speed) {
    if (!group) return;
    StopFade(group);
    group->blocksInput = false;
    float duration = group->alpha * FADE_DURATION / (speed > 0 ? speed : 1);
    engine::Ref<OpacityGroup> ref(group);
    // The object stays active until alpha reaches 0. A FadeIn or MakeVisible before that kills
    // this tween, and the deactivation with it.
    TweenAlpha(group, 0.0f, duration).OnComplete([ref] {
        if (ref) SetActive(ref->Obj(), false);
    });
}

void Ui::MakeVisible(OpacityGroup* group) {
    if (!group) return;
    StopFade(group);
    SetActive(group->Obj(), true);
    group->alpha = 1;
    group->blocksInput = true;
}

void Ui::MakeInvisible(OpacityGroup* group) {
    if (!group) return;
    StopFade(group);
    SetActive(group->Obj(), false);
    group->alpha = 0;
    group->blocksInput = false;
}

void Ui::PlayAppearAnimation(SceneObject* parent) {
    AnimateElements(parent, true);
}

void Ui::PlayDisappearAnimation(SceneObject* parent) {
    AnimateElements(parent, false);
}

bool Ui::IsActive(const SceneObject* element) {
    if (!element || !element->ActiveInHierarchy()) return false;
    auto* root = element->GetComponentInParent<engine::UiRoot>();
    return root ? root->IsEnabled() : true;
}

void Ui::SetActive(SceneObject* element, bool active) {
    if (!element) return;
    // Also needed for an object with a UI root: enabling the root alone shows nothing while the
    // object itself is inactive.
    if (active && !element->ActiveSelf()) element->SetActive(true);
    if (auto* root = element->GetComponent<engine::UiRoot>()) {
        // The object stays active so that routines running on it go on.
        if (root->IsEnabled() != active) {
            root->SetEnabled(active);
            Utils::DSceneObject::SetLayer(element, active ? "UI" : "Default", true);
        }
        return;
    }
    if (!active && element->ActiveSelf()) element->SetActive(false);
}

bool Ui::IsAnimatedElementActive(const engine::Component* element) {
    return element && element->IsEnabled() && IsActive(element->Obj());
}

void Ui::AnimateElements(SceneObject* parent, bool appear) {
    if (!parent) return;
    // Collected first: an animation callback may change the tree.
    std::vector<engine::Ref<AnimatedUiElement>> elements;
    for (auto* e : parent->GetComponentsInChildren<AnimatedUiElement>(false))
        elements.emplace_back(e);
    for (auto& ref : elements) {
        AnimatedUiElement* e = ref.Get();
        // A callback of an earlier element may have destroyed, disabled or hidden this one since
        // the list was made.
        if (!e || !IsAnimatedElementActive(e)) continue;
        if (appear)
            e->Appear(false);
        else
            e->Disappear(false);
    }
}

bool Ui::IsPointerOverUIObject() {
    engine::Vec2 p = engine::Input::TouchCount() > 0 ? engine::Input::GetTouch(0).position
                                                     : engine::Input::PointerPosition();
    return engine::UiInput::IsPointerOverUiObject(p);
}

bool Ui::IsPointerOverSceneObject() {
    return IsPointerOverUIObject();
}

const engine::Curve& Ui::GetElasticEase() {
    static engine::Json source;
    static engine::Curve curve;
    static bool built = false;
    const engine::Json& now = App::GetUiElasticEase();
    // Rebuilt only when the configured value differs from the last one seen. `built` forces the
    // first build, since a null configuration would equal the initial `source`.
    if (!built || now != source) {
        built = true;
        // Remembered before parsing, so a malformed value is logged once and not at every call.
        source = now;
        curve = engine::Curve();
        if (!now.is_null() && !now.empty()) {
            try {
                curve = engine::Curve::FromJson(now);
            } catch (const std::exception& e) {
                engine::Log::Error(std::string("AppConfig elasticEase: ") + e.what());
            }
        }
        // Reached with a null or empty configuration, after a failed parse, and when the parsed
        // curve has no keys.
        if (curve.Empty()) {
            // An overshooting settle, close to the authored default.
            curve = engine::Curve({{0, 0, 0, 3.2f},
                                   {0.45f, 1.12f, 0, 0},
                                   {0.7f, 0.96f, 0, 0},
                                   {0.88f, 1.02f, 0, 0},
                                   {1, 1, 0, 0}});
        }
    }
    return curve;
}
