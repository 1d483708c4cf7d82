/*
 * Connects SDL to the engine's haptics and clipboard hooks. Start installs the clipboard hook,
 * then looks for the first haptic device that can rumble and hands it to Haptics as a
 * RumbleDevice; Stop undoes this. A RumbleDevice has at most one worker thread, and a generation
 * counter tells that thread when its waveform has been replaced.
 */
#include "engine/services/desktop/DesktopServices.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

#include <SDL2/SDL.h>

#include "engine/log/Log.h"
#include "engine/services/Haptics.h"
#include "engine/services/ShareSheet.h"

namespace engine {

namespace {
// A rumble-capable controller standing in for the phone's vibrator. Waveforms play on a
// worker thread; a new vibration cuts the running one short.
class RumbleDevice : public Haptics::Device {
public:
    // Takes over an open haptic whose rumble is already initialised, and closes it in the
    // destructor.
    explicit RumbleDevice(SDL_Haptic* h) : haptic_(h) {}
    ~RumbleDevice() override {
        // The worker uses haptic_, so it has to be joined before the handle is closed.
        Cancel();
        SDL_HapticRumbleStop(haptic_);
        SDL_HapticClose(haptic_);
    }
    // SDL ends the effect by itself after `ms`, so no thread is needed.
    void OneShot(int64_t ms, int amplitude) override {
        Cancel();
        Rumble(amplitude, ms);
    }
    void Waveform(const std::vector<int64_t>& timings, const std::vector<int>& amplitudes,
                  int repeat) override {
        Cancel();
        // Taken after Cancel has joined the old worker. The new one runs only while generation_
        // still equals this number.
        int generation = ++generation_;
        worker_ = std::thread([this, timings, amplitudes, repeat, generation] {
            size_t i = 0;
            // A repeating waveform stops after a minute at most, like a phone's would when
            // the app goes away.
            auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
            while (generation == generation_ && i < timings.size() &&
                   std::chrono::steady_clock::now() < until) {
                // An amplitude of 0, or a missing one, is a pause: nothing is played but its time
                // is still waited out.
                int amp = i < amplitudes.size() ? amplitudes[i] : 0;
                if (amp > 0) Rumble(amp, timings[i]);
                // In short naps, so a newer vibration never waits long for this one.
                auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timings[i]);
                while (generation == generation_ && std::chrono::steady_clock::now() < end)
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                // `repeat` is the index to go on from after the last step, and a negative one
                // plays once. With three timings and repeat 1 the steps run 0, 1, 2, 1, 2 and so
                // on.
                if (++i == timings.size() && repeat >= 0 &&
                    static_cast<size_t>(repeat) < timings.size())
                    i = static_cast<size_t>(repeat);
            }
        });
    }

private:
    void Rumble(int amplitude, int64_t ms) {
        std::lock_guard lock(mutex_);
        // SDL takes a strength from 0 to 1, so amplitude 128 of 255 becomes about 0.5.
        SDL_HapticRumblePlay(haptic_, static_cast<float>(amplitude) / 255.0f,
                             static_cast<Uint32>(ms));
    }
    void Cancel() {
        // The counter must change before the join, otherwise the join would wait for the waveform
        // to play to its end.
        ++generation_;
        if (worker_.joinable()) worker_.join();
    }
    SDL_Haptic* haptic_;
    std::mutex mutex_;
    std::atomic<int> generation_{0};
    std::thread worker_;
};
bool g_started = false;
}  // namespace

void DesktopServices::Start() {
    if (g_started) return;
    g_started = true;
    ShareSheet::copyToClipboard = [](const std::string& text) {
        return SDL_SetClipboardText(text.c_str()) == 0;
    };
    // A failure here leaves the clipboard hook in place; only vibration is missing.
    if (SDL_InitSubSystem(SDL_INIT_HAPTIC | SDL_INIT_JOYSTICK) != 0) return;
    for (int i = 0; i < SDL_NumHaptics(); ++i) {
        SDL_Haptic* h = SDL_HapticOpen(i);
        if (!h) continue;
        if (SDL_HapticRumbleSupported(h) == SDL_TRUE && SDL_HapticRumbleInit(h) == 0) {
            Log::Info(std::string("Vibration plays on ") + SDL_HapticName(i));
            // From here the RumbleDevice owns the handle, while devices that cannot rumble are
            // closed in this loop.
            Haptics::SetDevice(std::make_shared<RumbleDevice>(h));
            return;
        }
        SDL_HapticClose(h);
    }
}

void DesktopServices::Stop() {
    if (!g_started) return;
    // Comes before SDL's haptic part is shut down, because ~RumbleDevice still calls SDL to stop
    // and close the device.
    Haptics::SetDevice(nullptr);
    ShareSheet::copyToClipboard = nullptr;
    SDL_QuitSubSystem(SDL_INIT_HAPTIC | SDL_INIT_JOYSTICK);
    g_started = false;
}

}  // namespace engine
