#include "game/SteerLesson.h"

#include <cmath>

#include "engine/log/Log.h"
#include "engine/storage/SettingsStore.h"
#include "engine/time/Time.h"
#include "framework/core/EventManager.h"
#include "framework/progression/LevelManager.h"
#include "game/GameManager.h"
#include "game/PoliceController.h"
#include "game/VillainController.h"

using engine::Vec2;
using engine::Vec3;

void SteerLesson::OnFirstRun() {
    // A layout without the lesson's panel is a content error, named at load.
    panel_ = Obj()->Find(PANEL_PATH);
    hand_ = panel_->Find("Hand");
    panel_->Find("Hint");
    handHome_ = hand_->LocalPosition();
    panel_->SetActive(false);
    EventManager::instance->AddListener<Events::Core::Init>(this, [this] { OnInit(); });
}

void SteerLesson::OnDestroyed() {
    if (showing_ && engine::Time::TimeScale() == TIME_SCALE) engine::Time::SetTimeScale(1);
}

bool SteerLesson::Learned() {
    return engine::SettingsStore::GetInt(LEARNED_KEY, 0) == 1;
}

void SteerLesson::OnInit() {
    if (showing_) Hide("new level");
    shownThisLevel_ = false;
    learned_ = Learned();
    const LevelManager* levels = LevelManager::instance;
    eligible_ = levels && !learned_ && !levels->IsBonusLevel() &&
                !LevelManager::IsAnyChallengeActive() && levels->GetLevelNumber() <= LAST_LEVEL;
}

void SteerLesson::OnFrame() {
    VillainController* v = VillainController::Current();
    // Only the levels that teach need to know; later ones never show the lesson anyway.
    if (eligible_ && !learned_ && v && v->OfficersTurnedToward() > 0) {
        learned_ = true;
        engine::SettingsStore::SetInt(LEARNED_KEY, 1);
        engine::SettingsStore::Save();
        eligible_ = false;
        if (engine::Trace::Enabled()) engine::Trace::Line("lesson learned");
    }
    const bool playing =
        GameManager::instance && GameManager::instance->state == GameManager::State::PLAYING;
    const bool exposed =
        playing && v && !v->Gauges().empty() && !v->IsDying() && !v->isDead && !v->HasWon();
    if (showing_) {
        if (exposed)
            AnimateHand();
        else
            Hide(v && v->OfficersTurnedToward() > turnedAtShow_ ? "faced" : "over");
        return;
    }
    if (eligible_ && !shownThisLevel_ && exposed) Show(*v, *v->Gauges().front().police);
}

void SteerLesson::Show(const VillainController& villain, const PoliceController& police) {
    showing_ = true;
    shownThisLevel_ = true;
    turnedAtShow_ = villain.OfficersTurnedToward();
    // A long drag toward the officer's bearing turns the villain to face him: screen up is
    // straight ahead, screen right is a quarter turn to his right.
    const Vec3 d = police.Obj()->Position() - villain.Obj()->Position();
    const float yaw = std::atan2(d.x, d.z);
    dragDirection_ = {std::sin(yaw), std::cos(yaw)};
    handClock_ = 0;
    hand_->SetLocalPosition(handHome_);
    panel_->SetActive(true);
    engine::Time::SetTimeScale(TIME_SCALE);
    if (engine::Trace::Enabled()) engine::Trace::Line("lesson shows " + police.Obj()->GetPath());
}

void SteerLesson::Hide(const char* why) {
    showing_ = false;
    panel_->SetActive(false);
    // Only the lesson's own slow motion is undone; a menu may have set its own scale since.
    if (engine::Time::TimeScale() == TIME_SCALE) engine::Time::SetTimeScale(1);
    if (engine::Trace::Enabled()) engine::Trace::Line(std::string("lesson ends ") + why);
}

void SteerLesson::AnimateHand() {
    // Real time: the game around it runs slowed.
    handClock_ += engine::Time::UnscaledDeltaTime();
    const float phase = std::fmod(handClock_, DRAG_SECONDS + DRAG_PAUSE);
    const float s = std::min(phase / DRAG_SECONDS, 1.0f);
    const float eased = s * s * (3 - 2 * s);
    const Vec2 offset = dragDirection_ * (DRAG_DISTANCE * eased);
    hand_->SetLocalPosition(handHome_ + Vec3{offset.x, offset.y, 0});
}
