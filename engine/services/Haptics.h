#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace engine {

// The haptics library as this build offers it. Every request is recorded as a "vibrate" line
// in platform.jsonl; a device (a rumble controller, when the desktop finds one) plays it too.
class Haptics {
public:
    // Something that can really shake.
    class Device {
    public:
        virtual ~Device() = default;
        virtual void OneShot(int64_t milliseconds, int amplitude) = 0;
        // Alternating off/on segments; repeat is the index to loop from, -1 for once.
        virtual void Waveform(const std::vector<int64_t>& timings,
                              const std::vector<int>& amplitudes, int repeat) = 0;
    };

    // The phone this stand-in pretends to be: a recent system with amplitude control
    // unless told otherwise.
    static int AndroidVersion();
    static bool HasAmplitudeControl();
    static void SetCapabilities(int androidVersion, bool amplitudeControl);

    // Amplitude 0..255.
    static void Vibrate(int64_t milliseconds, int amplitude);
    static void Vibrate(const std::vector<int64_t>& timings, const std::vector<int>& amplitudes,
                        int repeat);

    static void SetDevice(std::shared_ptr<Device> device);
};

}  // namespace engine
