/*
 * Shows level progress from two sources: LevelManager's stored state and LevelProgressChanged
 * events. OnInit redraws everything at first run and on every Init event, choosing between a
 * normal level and a challenge. Between those, a progress event only sets a new goal for the fill,
 * and OnFrame moves the fill there in unscaled time. LevelNumberIndicator follows the same Init
 * pattern for a single label.
 */
#include "framework/hud/ProgressBar.h"

#include <algorithm>
#include <string>

#include "engine/log/Log.h"
#include "engine/time/Time.h"
#include "engine/tween/Ease.h"
#include "engine/ui/UiRect.h"
#include "framework/core/EventManager.h"
#include "framework/core/UI/Ui.h"
#include "framework/core/UI/UiUtil.h"
#include "framework/progression/LevelManager.h"

namespace {
// Without a LevelManager the HUD shows level 1.
int32_t CommonLevelNumber() {
    return LevelManager::instance ? LevelManager::instance->commonLevelNumber : 1;
}
engine::SceneObject* Need(engine::SceneObject* parent, const char* path, const char* owner) {
    engine::SceneObject* o = parent->Find(path);
    if (!o)
        engine::Log::Error(std::string(owner) + " \"" + parent->GetPath() + "\" has no \"" + path +
                           "\"");
    return o;
}
}  // namespace

void ProgressBar::OnFirstRun() {
    engine::SceneObject* o = Obj();
    if (engine::SceneObject* f = Need(o, "Fill", "ProgressBar"))
        fill = f->GetComponent<engine::Image>();
    highscoreMarker = Need(o, "HighscoreMarker", "ProgressBar");
    if (highscoreMarker) {
        highscorePercentage = UiUtil::TextAt(highscoreMarker.Get(), "Rectangle/Text");
        highscoreGroup = highscoreMarker->GetComponent<engine::OpacityGroup>();
    }
    // The results are dropped: these two calls just log a missing label once at first run, since
    // OnInit looks the labels up by name when it writes them.
    Need(o, "CurrentLevel", "ProgressBar");
    Need(o, "NextLevel", "ProgressBar");
    if (fill) fill->fillAmount = 0;
    auto* bus = EventManager::instance;
    bus->AddListener<Events::Core::Init>(this, [this] { OnInit(); });
    bus->AddListener<Events::Progression::LevelProgressChanged>(
        this, std::function<void(const Events::Progression::LevelProgressChanged&)>(
                  [this](const Events::Progression::LevelProgressChanged& e) {
                      OnLevelProgressChange(e.progress);
                  }));
    // The listener catches later Init events, so the first state is drawn here.
    OnInit();
}

void ProgressBar::UpdateHighscoreText() {
    if (highscorePercentage) highscorePercentage->SetText(std::to_string(highscore) + "%");
}

void ProgressBar::OnInit() {
    // Must come before the reset, or a fill animation still running would overwrite the zero in
    // the next frame.
    fillTweener.Stop();
    if (fill) fill->fillAmount = 0;
    int32_t current = CommonLevelNumber();
    if (LevelManager::IsAnyChallengeActive()) {
        // The index counts from zero, so index 0 shows as challenge 1 with 2 as the next.
        current = LevelManager::ActiveChallengeIndex() + 1;
        highscore = 0;
        if (highscoreGroup) highscoreGroup->alpha = 0;
    } else {
        const int32_t p =
            LevelManager::instance ? LevelManager::instance->currentLevelMaxProgressPercent : 0;
        // A best try of 9 percent becomes 0 and hides the marker; 10 is the first value shown.
        highscore = p >= MIN_MARKED_PERCENT ? p : 0;
        if (highscoreGroup) highscoreGroup->alpha = highscore > 0 ? 1.0f : 0.0f;
        auto* marker = highscoreMarker ? highscoreMarker->GetComponent<engine::UiRect>() : nullptr;
        auto* fillRect = fill ? fill->Obj()->GetComponent<engine::UiRect>() : nullptr;
        if (marker && fillRect) {
            const float w = fillRect->Size().x;
            const engine::Vec2 start = marker->AnchoredPosition();
            // Measured from the middle of the fill: with a width of 400, 0 percent gives -200, 25
            // gives -100 and 50 gives 0. It uses p and not highscore, so a hidden marker is moved
            // as well.
            const float to = static_cast<float>(p) / 100.0f * w - w / 2;
            // The tween outlives this call, so it holds a Ref and tests it rather than keeping the
            // raw pointer.
            engine::Ref<engine::UiRect> ref(marker);
            engine::Tweens::FromTo<float>(
                marker->Obj(),
                [ref, start](const float& x) {
                    if (ref) ref->SetAnchoredPosition({x, start.y});
                },
                start.x, to, MARKER_MOVE_DURATION)
                .SetUnscaled();
        }
        UpdateHighscoreText();
    }
    UiUtil::SetText(Obj(), "CurrentLevel", std::to_string(current));
    // The level after a console-set INT_MAX is shown without wrapping round.
    UiUtil::SetText(Obj(), "NextLevel", std::to_string(static_cast<long long>(current) + 1));
}

void ProgressBar::OnLevelProgressChange(float progress) {
    fillTweener.Stop();
    if (!fill) return;
    // Starts from what is on screen, not from the old goal, so an event in mid-animation causes no
    // jump: a fill caught at 0.4 with progress 0.5 runs from 0.4 to 0.5 over a fresh 0.3 seconds.
    fillTweener = {true, fill->fillAmount, progress, 0};
}

void ProgressBar::OnFrame() {
    if (!fillTweener.running || !fill) return;
    fillTweener.elapsed += engine::Time::UnscaledDeltaTime();
    // Capped at 1 because a long frame can pass the duration, and OutQuad turns back beyond its
    // end. Halfway, at 0.15 seconds, the ease gives 0.75, so a fill going from 0.2 to 0.6 stands
    // at 0.5.
    const float t = std::min(1.0f, fillTweener.elapsed / FILL_DURATION);
    fill->fillAmount = fillTweener.from + (fillTweener.to - fillTweener.from) *
                                              engine::ApplyEase(engine::Ease::OutQuad, t);
    if (t >= 1) fillTweener.Stop();
}

void LevelNumberIndicator::OnFirstRun() {
    EventManager::instance->AddListener<Events::Core::Init>(this, [this] { OnInit(); });
    OnInit();
}

void LevelNumberIndicator::OnInit() {
    const std::string label =
        LevelManager::IsAnyChallengeActive()
            ? "Challenge #" + std::to_string(LevelManager::ActiveChallengeIndex() + 1)
            : "Level " + std::to_string(CommonLevelNumber());
    UiUtil::SetText(Obj(), "Text", label);
}
