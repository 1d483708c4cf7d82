#pragma once

#include <string>

namespace engine {

// Plays the audio engine's mix on the default sound device.
class SdlAudioDevice {
public:
    // False with a reason when no device opens; sounds then run silently on the frame clock.
    static bool Start(std::string& error);
    static void Stop();
};

}  // namespace engine
