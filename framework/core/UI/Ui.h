#pragma once

#include "engine/core/SceneObject.h"
#include "engine/tween/Curve.h"
#include "engine/tween/Tween.h"
#include "engine/ui/UiBasics.h"

// The visual work of showing and hiding UI: activity, opacity fades and the appear and
// disappear animations of the animated elements inside. All fades run on unscaled time; a
// full fade lasts 0.2 s divided by the speed.
class Ui {
public:
    static constexpr float FADE_DURATION = 0.2f;

    static void Show(engine::OpacityGroup* group, bool fade = false, bool animated = true,
                     float fadeSpeed = 1.0f);
    static void Hide(engine::OpacityGroup* group, bool fade = false, bool animated = true,
                     float fadeSpeed = 1.0f);
    static void FadeIn(engine::OpacityGroup* group, float speed = 1.0f,
                       bool nonInteractableTillFullyActive = false);
    static void FadeOut(engine::OpacityGroup* group, float speed = 1.0f);
    static void MakeVisible(engine::OpacityGroup* group);
    static void MakeInvisible(engine::OpacityGroup* group);
    // Plays the animated elements' appear or disappear animation without touching visibility.
    static void PlayAppearAnimation(engine::SceneObject* parent);
    static void PlayDisappearAnimation(engine::SceneObject* parent);
    // An element carrying its own UI root counts as hidden while that root is disabled.
    static bool IsActive(const engine::SceneObject* element);
    static void SetActive(engine::SceneObject* element, bool active);
    static bool IsPointerOverSceneObject();
    // The application's elastic easing curve.
    static const engine::Curve& GetElasticEase();

    static bool IsPointerOverUIObject();
    static void AnimateElements(engine::SceneObject* parent, bool appear);
    static bool IsAnimatedElementActive(const engine::Component* element);
    // Stops the running opacity animation of the group, without completing it.
    static void StopFade(engine::OpacityGroup* group);
    // A linear animation of the group's alpha, bound to the group (StopFade stops it); on
    // unscaled time unless `scaled`.
    static engine::Tween TweenAlpha(engine::OpacityGroup* group, float to, float duration,
                                    bool scaled = false);
};
