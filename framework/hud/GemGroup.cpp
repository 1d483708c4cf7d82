/*
 * Turns changes of the gem total into a moving number, sounds, pops and vibration, and shows the
 * owned keys as slots. Gem events only record the new total and what kind of change it was; the
 * next OnFrame decides whether the label jumps, rolls or waits for flying gems. A wait ends with
 * the first gem that lands or with a timeout, and both start the same roll. Init must come first,
 * since it finds the children and registers the listeners. Keys have no change event here: the key
 * group compares counts every frame.
 */
#include "framework/hud/GemGroup.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/content/Content.h"
#include "engine/log/Log.h"
#include "engine/time/Time.h"
#include "framework/core/App.h"
#include "framework/core/EventManager.h"
#include "framework/core/SfxManager.h"
#include "framework/core/VibrationManager.h"
#include "framework/progression/GemManager.h"
#include "framework/progression/KeyManager.h"
#include "framework/progression/LevelManager.h"

using namespace Events::Progression;

namespace {
float Now() {
    return GameTime::RealTimeSinceStart();
}
bool IsBonusLevel() {
    return LevelManager::instance && LevelManager::instance->bonusActivated;
}
}  // namespace

// ---- feedback rules

float GemFeedback::NextSoundPitch(float now, bool bonusLevel) {
    // On a bonus level the pitch keeps climbing until the next scene start.
    if (now - lastGemPitchTime > GEM_PITCH_TIMEOUT && !bonusLevel) currentGemPitch = 1;
    // A pickup that comes too soon returns before any time is stored, so it neither raises the
    // pitch nor prolongs the series. With pickups at 0, 0.02 and 0.04 s the first plays at 1.00,
    // the second is silent and the third plays at 1.02.
    if (now - lastGemSoundTime <= GEM_SOUND_MIN_INTERVAL) return -1;
    lastGemPitchTime = now;
    const float pitch = currentGemPitch;
    currentGemPitch += GEM_PITCH_STEP;
    lastGemSoundTime = now;
    return pitch;
}

bool GemFeedback::ShouldPop(float now) {
    if (now - lastScaleTime <= GEM_SCALE_MIN_INTERVAL) return false;
    lastScaleTime = now;
    return true;
}

bool GemFeedback::ShouldVibrate(float now) {
    if (now - lastGemParticleVibrateTime <= GEM_PARTICLE_VIBRATE_MIN_INTERVAL) return false;
    lastGemParticleVibrateTime = now;
    return true;
}

// ---- gem counter

void GemGroup::OnDestroyed() {
    // Another group may have taken over the pointer in its Init; that one must stay.
    if (instance == this) instance = nullptr;
}

void GemGroup::Init() {
    instance = this;
    text = Obj()->Find("Text") ? Obj()->Find("Text")->GetComponent<engine::Text>() : nullptr;
    icon = Obj()->Find("Icon");
    if (!text) engine::Log::Error("GemGroup \"" + Obj()->GetPath() + "\" has no label \"Text\"");
    if (!icon) engine::Log::Error("GemGroup \"" + Obj()->GetPath() + "\" has no child \"Icon\"");
    // The scales found now are the resting scales that later pops return to.
    if (text) initialTextScale = text->Obj()->LocalScale();
    if (icon) initialIconScale = icon->LocalScale();
    // Init can run again, but a second registration would handle every event twice.
    if (!listenersInitialized) {
        listenersInitialized = true;
        auto* bus = EventManager::instance;
        bus->AddListener<Events::Core::Init>(this, [this] { OnInit(); });
        bus->AddListener<AddGems>(this, std::function<void(const AddGems&)>(
                                            [this](const AddGems& e) { OnAddGems(e.count); }));
        bus->AddListener<GemCountChanged>(
            this, std::function<void(const GemCountChanged&)>(
                      [this](const GemCountChanged& e) { OnGemChanged(e.gemCount); }));
        bus->AddListener<Events::UI::GemParticleAbsorbed>(this, [this] { OnGemAbsorbed(); });
    }
    OnInit();
}

void GemGroup::OnInit() {
    count = GemManager::instance ? GemManager::instance->gemCount : 0;
    SetLabel(count);
    countChanged = false;
    // Killing a pop leaves the label at whatever scale it had reached, so the resting scale is put
    // back by hand below.
    countTweener.Kill();
    countScaleTweener.Kill();
    if (text) text->Obj()->SetLocalScale(initialTextScale);
    StopWaiting();
    feedback.Reset();
    particleWaitStartTime = 0;
    countAfterAnimation = count;
}

void GemGroup::Show() {
    InventoryGroup::Show();
    // Goes through the normal change path, so the next frame compares the current total with the
    // count last held.
    OnGemChanged(GemManager::instance ? GemManager::instance->gemCount : count);
}

void GemGroup::Hide() {
    // Nothing runs while hidden: the number jumps to where the roll would have ended.
    StopWaiting();
    // Finishing comes before the label is written, so that no roll can overwrite it. A gain still
    // waiting for its gems has no roll to finish, which is why the total is set explicitly.
    ForceFinishAnimations();
    countChanged = false;
    countAfterAnimation = count;
    SetLabel(count);
    InventoryGroup::Hide();
}

void GemGroup::ForceFinishAnimations() {
    if (text) engine::Tweens::Kill(text.Get(), true);
    countScaleTweener.Complete();
    gemScaleTweener.Complete();
}

int32_t GemGroup::ShownCount() const {
    // Read from the label itself, so during a roll this is the intermediate number; without a
    // label it is 0.
    return text ? static_cast<int32_t>(std::strtol(text->text.c_str(), nullptr, 10)) : 0;
}

void GemGroup::SetLabel(int32_t value) {
    if (text) text->SetText(std::to_string(value));
}

void GemGroup::OnGemChanged(int32_t newCount) {
    countIncreased = count < newCount;
    // The difference is taken in 64 bits so that it cannot overflow. From 5 to 6 is a small
    // change, from 5 to 8 a large one. When several changes arrive before a frame, the last one
    // sets the flags: 5, 8, 9 counts as small, and the label goes straight to 9.
    largeCountChange = std::llabs(int64_t{count} - newCount) > 1;
    count = newCount;
    countChanged = true;
}

void GemGroup::OnFrame() {
    const float dt = engine::Time::UnscaledDeltaTime();
    countScaleTweener.Advance(dt);
    gemScaleTweener.Advance(dt);
    // Checked before the early return below, because a wait has to time out even when no new
    // change arrives.
    if (waitingForParticles && Now() - particleWaitStartTime > MAX_PARTICLE_WAIT) {
        StopWaiting();
        AnimateCount();
    }
    if (!countChanged) return;
    if (largeCountChange) {
        countAfterAnimation = count;
        if (!countIncreased) {
            // A loss has no flying gems to wait for, so it replaces a running roll or wait at
            // once.
            countTweener.Kill();
            StopWaiting();
            AnimateCount();
        } else if (!waitingForParticles) {
            // A further large gain during the wait only moves the target. The clock keeps its
            // first start, so steady gains cannot put the roll off beyond MAX_PARTICLE_WAIT.
            waitingForParticles = true;
            particleWaitStartTime = Now();
        }
    } else {
        // A running roll would write its old target over the new total, so it is stopped before
        // the label is set.
        countTweener.Kill();
        StopWaiting();
        countAfterAnimation = count;
        SetLabel(count);
    }
    countScaleTweener.Complete();
    if (!largeCountChange && countIncreased && text)
        countScaleTweener.Start(text->Obj(), ADD_GEM_TEXT_SCALE, initialTextScale,
                                TEXT_POP_DURATION);
    countChanged = false;
}

void GemGroup::AnimateCount() {
    if (!text) return;
    // Starts from the number on screen, so an interrupted roll goes on without a jump. From 10 to
    // 25 takes 0.75 s, from 25 to 5 takes 0.4 s.
    tweeningCount = ShownCount();
    countTweener.Kill();
    const bool up = countAfterAnimation >= tweeningCount;
    // The callback holds a reference it can test, since the group may be gone while the tween
    // still runs.
    engine::Ref<GemGroup> self(this);
    countTweener = engine::Tweens::FromTo<float>(
                       text.Get(),
                       [self](const float& v) {
                           if (!self) return;
                           self->tweeningCount = static_cast<int32_t>(std::lround(v));
                           self->SetLabel(self->tweeningCount);
                       },
                       static_cast<float>(tweeningCount), static_cast<float>(countAfterAnimation),
                       up ? ROLL_UP_DURATION : ROLL_DOWN_DURATION)
                       .SetEase(engine::Ease::OutQuad)
                       .SetUnscaled();
}

void GemGroup::OnAddGems(int32_t added) {
    // Larger adds fly in; each landing gem plays its own sound and pop.
    if (added != 1) return;
    PlayGemCollectSound();
    PlayGemScaleAnimation();
}

void GemGroup::PlayGemCollectSound() {
    const float pitch = feedback.NextSoundPitch(Now(), IsBonusLevel());
    if (pitch < 0) return;
    if (SfxManager* sfx = SfxManager::instance; sfx && !collectSound.empty())
        sfx->Play(collectSound).SetPitch(pitch);
    if (engine::Trace::Enabled()) {
        char line[48];
        std::snprintf(line, sizeof line, "gem sound pitch %.2f", pitch);
        engine::Trace::Line(line);
    }
}

void GemGroup::PlayGemScaleAnimation() {
    if (!icon || !feedback.ShouldPop(Now())) return;
    // Ends a running pop at the resting scale first.
    gemScaleTweener.Complete();
    gemScaleTweener.Start(icon.Get(), GEM_ABSORB_SCALE, initialIconScale, ICON_POP_DURATION);
}

void GemGroup::OnGemAbsorbed() {
    PlayGemCollectSound();
    PlayGemScaleAnimation();
    // The first gem to land starts the roll towards the whole total; later ones find no wait and
    // only give feedback.
    if (waitingForParticles) {
        StopWaiting();
        AnimateCount();
    }
    if (feedback.ShouldVibrate(Now())) VibrationManager::Selection();
}

// ---- key slots

void GemGroup::Read(engine::FieldReader& r) {
    r.Optional("collectSound", collectSound);
}

void KeyGroup::Read(engine::FieldReader& r) {
    r.Optional("keyCount", keyCount);
}

void KeyGroup::Init() {
    // The manager's count replaces the one read from content, which stays only when there is no
    // manager.
    if (KeyManager::instance) keyCount = KeyManager::instance->keyCount;
    for (size_t i = 0; i < keys.size(); ++i) {
        const std::string name = "Key" + std::to_string(i + 1);
        keys[i] = Obj()->Find(name);
        if (!keys[i])
            engine::Log::Error("KeyGroup \"" + Obj()->GetPath() + "\" has no \"" + name + "\"");
    }
    if (!listenersInitialized) {
        listenersInitialized = true;
        EventManager::instance->AddListener<Events::Core::Init>(this, [this] { UpdateKeys(); });
    }
    UpdateKeys();
}

void KeyGroup::OnFrame() {
    if (KeyManager::instance && KeyManager::instance->keyCount != keyCount) {
        keyCount = KeyManager::instance->keyCount;
        UpdateKeys();
    }
}

void KeyGroup::UpdateKeys() {
    for (size_t i = 0; i < keys.size(); ++i) {
        engine::SceneObject* slot = keys[i].Get();
        if (!slot) continue;
        // Slots fill from the left: with 2 keys, Key1 and Key2 are active and Key3 is inactive.
        // Counts above the number of slots fill them all.
        const bool filled = static_cast<int32_t>(i) < keyCount;
        if (auto* on = slot->Find("Active")) on->SetActive(filled);
        if (auto* off = slot->Find("Inactive")) off->SetActive(!filled);
    }
}
