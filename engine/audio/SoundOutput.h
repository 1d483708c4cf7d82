#pragma once

#include <functional>
#include <string>

namespace engine {

// Whether the system offers a sound output worth opening a device for: a sound server's
// socket or an audio device node, unless the audio driver asked for is one that plays
// nothing. Answered from the environment and the file system only, without starting the
// audio system (whose driver search is slow when there is nothing to find).
struct SoundOutputProbe {
    std::function<std::string(const char* name)> env;  // "" when unset
    std::function<bool(const std::string& path)> exists;
    std::function<bool()> hasPlaybackNode;  // a sound card's playback device in /dev
};
bool SystemHasSoundOutput(const SoundOutputProbe& probe);
// The same on this process's environment and file system.
bool SystemHasSoundOutput();

}  // namespace engine
