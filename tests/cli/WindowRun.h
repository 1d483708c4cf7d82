#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "support/GameRun.h"

namespace testsupport {

inline bool HaveXvfb() {
    return std::filesystem::exists("/usr/bin/xvfb-run");
}

// Runs the real game in its window on a virtual X screen (tall enough for the 540x960
// window) with Mesa's software renderer and no sound device, with a script and --trace, on
// the virtual clock so the script replays the same however slowly the machine draws.
inline ProcessResult RunGetawayInWindow(const TempDir& data, const std::string& script,
                                        const std::vector<std::string>& extraArgs = {}) {
    WriteText(data / "script.txt", script);
    // Sanitizer builds: the session bus connection SDL opens is never closed (not ours).
    WriteText(data / "lsan.supp", "leak:libdbus-1.so\n");
    ProcessOptions o;
    o.args = {"-a",
              "-s",
              "-screen 0 1280x1200x24",
              GETAWAY_BIN,
              "--data-dir",
              data.Path().string(),
              "--script",
              (data / "script.txt").string(),
              "--trace",
              "--virtual-time"};
    o.args.insert(o.args.end(), extraArgs.begin(), extraArgs.end());
    o.env = {{"LIBGL_ALWAYS_SOFTWARE", "1"},
             {"SDL_AUDIODRIVER", "dummy"},
             {"LSAN_OPTIONS", "suppressions=" + (data / "lsan.supp").string()}};
    o.timeoutSeconds = 120;
    return Run("/usr/bin/xvfb-run", o);
}

}  // namespace testsupport
