/*
 * Records vibration requests and hands them on to an optional device. One function-local state,
 * guarded by its mutex, holds the device and the capability values that callers can set and read
 * back. Both Vibrate forms write their platform record first, so a request leaves a line even
 * while no device is set. The capability values don't filter requests here; callers query them for
 * themselves.
 */
#include "engine/services/Haptics.h"

#include <algorithm>
#include <mutex>

#include "engine/services/Platform.h"

namespace engine {

namespace {
struct State {
    std::mutex mutex;
    int androidVersion = 33;
    bool amplitudeControl = true;
    std::shared_ptr<Haptics::Device> device;
};
State& S() {
    static State s;
    return s;
}
// Returns a copy of the pointer, so the device is called outside the lock and stays alive if
// SetDevice replaces it meanwhile.
std::shared_ptr<Haptics::Device> CurrentDevice() {
    std::lock_guard lock(S().mutex);
    return S().device;
}
}  // namespace

int Haptics::AndroidVersion() {
    std::lock_guard lock(S().mutex);
    return S().androidVersion;
}

bool Haptics::HasAmplitudeControl() {
    std::lock_guard lock(S().mutex);
    return S().amplitudeControl;
}

void Haptics::SetCapabilities(int androidVersion, bool amplitudeControl) {
    std::lock_guard lock(S().mutex);
    S().androidVersion = androidVersion;
    S().amplitudeControl = amplitudeControl;
}

void Haptics::Vibrate(int64_t milliseconds, int amplitude) {
    // Clamped before recording, so record and device see the same number: 300 becomes 255, -5
    // becomes 0.
    amplitude = std::clamp(amplitude, 0, 255);
    Platform::Get().Record(
        "vibrate", {{"kind", "oneShot"}, {"milliseconds", milliseconds}, {"amplitude", amplitude}});
    if (auto d = CurrentDevice()) d->OneShot(milliseconds, amplitude);
}

void Haptics::Vibrate(const std::vector<int64_t>& timings, const std::vector<int>& amplitudes,
                      int repeat) {
    Platform::Get().Record("vibrate", {{"kind", "waveform"},
                                       {"timings", timings},
                                       {"amplitudes", amplitudes},
                                       {"repeat", repeat}});
    if (auto d = CurrentDevice()) d->Waveform(timings, amplitudes, repeat);
}

void Haptics::SetDevice(std::shared_ptr<Device> device) {
    std::lock_guard lock(S().mutex);
    S().device = std::move(device);
}

}  // namespace engine
