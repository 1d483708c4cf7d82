/*
 * Opens the default sound device through SDL, whose callback then pulls samples from the audio
 * engine's mixer. The device id is zero while closed, which makes a repeated Start or Stop do
 * nothing.
 */
#include "engine/audio/sdl/SdlAudioDevice.h"

#include <SDL2/SDL.h>

#include "engine/audio/AudioEngine.h"

namespace engine {

namespace {
SDL_AudioDeviceID g_device = 0;

void Callback(void*, Uint8* stream, int bytes) {
    // A stereo float frame takes 8 bytes, so 4096 bytes are 512 frames.
    int frames = bytes / static_cast<int>(2 * sizeof(float));
    AudioEngine::Get().Mix(reinterpret_cast<float*>(stream), frames, AudioEngine::OUTPUT_RATE);
}
}  // namespace

bool SdlAudioDevice::Start(std::string& error) {
    if (g_device) return true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = SDL_GetError();
        return false;
    }
    SDL_AudioSpec want{}, have{};
    want.freq = AudioEngine::OUTPUT_RATE;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 512;
    want.callback = Callback;
    // Exactly this format: the mixer writes 44.1 kHz float stereo and SDL converts.
    g_device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!g_device) {
        error = SDL_GetError();
        // Balances the init above, so a failed Start leaves nothing open.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    AudioEngine::Get().SetDeviceActive(true);
    // SDL opens a device paused, so the callback starts only after the engine is marked active.
    SDL_PauseAudioDevice(g_device, 0);
    return true;
}

void SdlAudioDevice::Stop() {
    if (!g_device) return;
    // Closing comes first, so the callback has ended before the engine is told the device is gone.
    SDL_CloseAudioDevice(g_device);
    g_device = 0;
    AudioEngine::Get().SetDeviceActive(false);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

}  // namespace engine
