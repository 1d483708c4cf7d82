/*
 * Maps named feedback to vibrations. Single pulses share one length and go through Pulse, which
 * checks the player's preference; Win plays a pattern and makes that check itself. Init, run from
 * the loading queue, finds out whether strength can vary; until then Selection and Tick stay
 * silent.
 */
#include "framework/core/VibrationManager.h"

#include <vector>

#include "engine/services/Haptics.h"
#include "framework/core/Preferences.h"
#include "framework/core/ResourceManager.h"

using engine::Haptics;

void VibrationManager::OnFirstRun() {
    ResourceManager::instance->AddToLoadingQueue([this] { Init(); }, "VibrationManager");
}

void VibrationManager::Init() {
    androidAmplitudeSupported = Haptics::AndroidVersion() >= FIRST_AMPLITUDE_ANDROID_VERSION &&
                                Haptics::HasAmplitudeControl();
}

bool VibrationManager::Enabled() {
    // Without a Preferences instance vibration counts as switched on.
    return !Preferences::instance || Preferences::instance->IsVibrationOn();
}

void VibrationManager::Pulse(int amplitude) {
    if (!Enabled()) return;
    Haptics::Vibrate(PULSE_MILLISECONDS, amplitude);
}

void VibrationManager::Light() {
    Pulse(LIGHT_AMPLITUDE);
}

void VibrationManager::Medium() {
    Pulse(MEDIUM_AMPLITUDE);
}

void VibrationManager::Heavy() {
    Pulse(HEAVY_AMPLITUDE);
}

void VibrationManager::Selection() {
    // A pulse of strength 25 cannot be rendered without amplitude control.
    if (!androidAmplitudeSupported) return;
    Pulse(SELECTION_AMPLITUDE);
}

void VibrationManager::Win() {
    if (!Enabled()) return;
    // Timings and amplitudes pair up by index, so both arrays must keep the same length. The ten
    // timings add up to 1465.
    Haptics::Vibrate(std::vector<int64_t>(WIN_TIMINGS.begin(), WIN_TIMINGS.end()),
                     std::vector<int>(WIN_AMPLITUDES.begin(), WIN_AMPLITUDES.end()), -1);
}

void VibrationManager::Fail() {
    Medium();
}
