/*
 * Decides from environment variables and paths whether opening a sound device is worth trying. The
 * first check that gives an answer wins: the named driver, then a sound server, then a playback
 * node. The overload without arguments only fills the probe with real lookups, so the decision
 * itself can also run on made-up answers.
 */
#include "engine/audio/SoundOutput.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace engine {

bool SystemHasSoundOutput(const SoundOutputProbe& probe) {
    const std::string driver = probe.env("SDL_AUDIODRIVER");
    if (driver == "dummy" || driver == "disk") return false;
    if (!driver.empty()) return true;  // a driver named by hand is tried as asked
    if (!probe.env("PULSE_SERVER").empty()) return true;
    std::string runtime = probe.env("XDG_RUNTIME_DIR");
    // With user id 1000 this gives /run/user/1000, so the first socket tried is
    // /run/user/1000/pulse/native.
    if (runtime.empty()) runtime = "/run/user/" + std::to_string(getuid());
    for (const char* socket : {"/pulse/native", "/pipewire-0"})
        if (probe.exists(runtime + socket)) return true;
    if (probe.exists("/run/pulse/native") || probe.exists("/var/run/pulse/native")) return true;
    // A sound card without a server.
    return probe.hasPlaybackNode();
}

bool SystemHasSoundOutput() {
    SoundOutputProbe probe;
    probe.env = [](const char* name) {
        const char* v = std::getenv(name);
        return std::string(v ? v : "");
    };
    probe.exists = [](const std::string& path) {
        std::error_code ec;
        return std::filesystem::exists(path, ec);
    };
    probe.hasPlaybackNode = [] {
        // With an error code, a missing /dev/snd gives an empty loop instead of an exception.
        std::error_code ec;
        // Playback nodes are named pcmC<card>D<device>p.
        for (const auto& e : std::filesystem::directory_iterator("/dev/snd", ec)) {
            const std::string name = e.path().filename().string();
            // pcmC0D0p matches, pcmC0D0c does not.
            if (name.rfind("pcm", 0) == 0 && name.back() == 'p') return true;
        }
        return std::filesystem::exists("/dev/dsp", ec);
    };
    return SystemHasSoundOutput(probe);
}

}  // namespace engine
