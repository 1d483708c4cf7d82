#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "engine/core/Component.h"
#include "engine/tween/Tween.h"
#include "engine/ui/UiText.h"
#include "framework/core/UI/UiElement.h"
#include "framework/hud/ScalePop.h"

// When the pickup sound plays, at which pitch, and when the icon pops and the phone ticks.
// Times are seconds of the real-time clock; kept apart from the widget so the rules can be
// checked on their own.
class GemFeedback {
public:
    static constexpr float GEM_PITCH_STEP = 0.02f;
    static constexpr float GEM_PITCH_TIMEOUT = 0.5f;
    static constexpr float GEM_SOUND_MIN_INTERVAL = 0.03f;
    static constexpr float GEM_SCALE_MIN_INTERVAL = 0.03f;
    static constexpr float GEM_PARTICLE_VIBRATE_MIN_INTERVAL = 0.05f;

    // The pitch to play the pickup sound at, or a negative value when no sound plays now.
    float NextSoundPitch(float now, bool bonusLevel);
    bool ShouldPop(float now);
    bool ShouldVibrate(float now);
    void Reset() { currentGemPitch = 1; }

    float currentGemPitch = 1;
    // Far enough back that the first pickup of a run always sounds, pops and ticks.
    float lastGemPitchTime = -1000, lastGemSoundTime = -1000, lastGemParticleVibrateTime = -1000,
          lastScaleTime = -1000;
};

// The gem counter of the HUD: an icon and a number that make every gain felt. Single gems
// pop the number at once; larger gains wait for their flying gems to land and then roll up.
class GemGroup : public InventoryGroup {
public:
    static inline GemGroup* instance = nullptr;
    static constexpr engine::Vec3 ADD_GEM_TEXT_SCALE{1.2f, 1.2f, 1};
    static constexpr engine::Vec3 GEM_ABSORB_SCALE{1.2f, 1.2f, 1};
    static constexpr float MAX_PARTICLE_WAIT = 2.0f;
    static constexpr float TEXT_POP_DURATION = 0.2f;
    static constexpr float ICON_POP_DURATION = 0.05f;
    static constexpr float ROLL_UP_DURATION = 0.75f;
    static constexpr float ROLL_DOWN_DURATION = 0.4f;

    void Read(engine::FieldReader& r) override;
    void OnDestroyed() override;
    void OnFrame() override;

    void Init() override;
    void Show() override;
    // Hidden with gems in flight, the number still ends on the total.
    void Hide() override;
    void ForceFinishAnimations();
    void OnGemChanged(int32_t newCount);
    void OnGemAbsorbed();
    // The number the label shows now.
    int32_t ShownCount() const;

    bool listenersInitialized = false;
    engine::Ref<engine::Text> text;
    engine::Ref<engine::SceneObject> icon;
    engine::Vec3 initialTextScale{1, 1, 1}, initialIconScale{1, 1, 1};
    ScalePop countScaleTweener, gemScaleTweener;
    engine::Tween countTweener;
    int32_t count = 0;
    int32_t tweeningCount = 0;
    bool countChanged = false, countIncreased = false, largeCountChange = false,
         waitingForParticles = false;
    float particleWaitStartTime = 0;
    int32_t countAfterAnimation = 0;
    GemFeedback feedback;
    // The sound a single gem plays as it lands (a name the game registered); none when empty.
    std::string collectSound;

private:
    void OnInit();
    void OnAddGems(int32_t added);
    void AnimateCount();
    void StopWaiting() { waitingForParticles = false; }
    void PlayGemCollectSound();
    void PlayGemScaleAnimation();
    void SetLabel(int32_t value);
};

// Three key slots, each filled ("Active") or empty ("Inactive").
class KeyGroup : public InventoryGroup {
public:
    void Read(engine::FieldReader& r) override;
    void Init() override;
    // Follows the keys owned while shown: a key picked up, or a chest opened, shows at once.
    void OnFrame() override;
    void UpdateKeys();

    bool listenersInitialized = false;
    std::array<engine::Ref<engine::SceneObject>, 3> keys;
    int32_t keyCount = 0;
};
