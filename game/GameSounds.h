#pragma once

// The street's running sounds, paced from what the villain is doing: footsteps while he
// walks, and the danger warning while a gauge runs, beeping faster and higher as it fills.
class GameSounds {
public:
    static constexpr float STEP_INTERVAL = 0.34f;
    // Seconds between warning beeps on an empty gauge and on a nearly full one.
    static constexpr float WARNING_INTERVAL_EMPTY = 0.3f;
    static constexpr float WARNING_INTERVAL_FULL = 0.08f;
    static constexpr float WARNING_PITCH_RISE = 0.6f;

    // Seconds between warning beeps for a gauge filled to `fill` (0..1).
    static constexpr float WarningInterval(float fill) {
        return WARNING_INTERVAL_EMPTY + (WARNING_INTERVAL_FULL - WARNING_INTERVAL_EMPTY) * fill;
    }

    // Once a frame while the level is being played.
    void Update();
    // A new level or try: nothing is pending.
    void Reset();

    // Plays a sound of the default configuration, when the sound player exists.
    static void Play(const char* id, float pitch = 1);

private:
    float untilStep_ = 0;
    float untilWarning_ = 0;
    bool warning_ = false;
};
