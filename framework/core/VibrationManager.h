#pragma once

#include <array>
#include <cstdint>

#include "engine/core/Component.h"
#include "framework/core/SingleInstance.h"

// A configuration asset without settings.
struct VibrationConfig {};

// Haptic feedback: a celebratory pattern on a win, a medium pulse on a failure and light
// ticks for small events. Every operation does nothing while vibration is switched off.
class VibrationManager : public SingleInstance<VibrationManager> {
public:
    // The device can vary the strength of a vibration.
    static inline bool androidAmplitudeSupported = false;

    static constexpr int64_t PULSE_MILLISECONDS = 30;
    static constexpr int LIGHT_AMPLITUDE = 63;
    static constexpr int MEDIUM_AMPLITUDE = 127;
    static constexpr int HEAVY_AMPLITUDE = 255;
    static constexpr int SELECTION_AMPLITUDE = 25;
    static constexpr int FIRST_AMPLITUDE_ANDROID_VERSION = 26;
    // Alternating off/on segments: five full-strength pulses.
    static constexpr std::array<int64_t, 10> WIN_TIMINGS = {0,  40,  410, 40,  635,
                                                            40, 110, 40,  110, 40};
    static constexpr std::array<int, 10> WIN_AMPLITUDES = {0, 255, 0, 255, 0, 255, 0, 255, 0, 255};

    void OnFirstRun() override;
    void Init();

    static void Light();
    static void Medium();
    static void Heavy();
    static void Selection();
    static void Win();
    static void Fail();
    // The light tick of small events (a gem landing): a selection pulse.
    static void Tick() { Selection(); }

    VibrationConfig config;

private:
    static bool Enabled();
    static void Pulse(int amplitude);
};
