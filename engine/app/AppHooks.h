#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/CommandLine.h"

namespace engine {

class LocalNotificationService;
class PlatformBackend;

// Where subsystems plug into the process without the app knowing them: script actions
// that need the UI or drawing, work to do before a normal exit, the window backend.
struct AppHooks {
    // The parsed command line of this process.
    static inline Options options;
    // `click UI/PATH`: returns an error text, or empty when the button was pressed.
    static inline std::function<std::string(const std::string& path)> click;
    // `dump-ui`: prints one line per shown UI element to standard output.
    static inline std::function<void()> dumpUi;
    // `screenshot`: returns an error text, or empty when a file was written.
    static inline std::function<std::string()> screenshot;
    // Ends the run at the end of this frame with an exit code (the normal exit path).
    static inline std::function<void(int code)> quit;
    // Run in order before the process ends normally (window closed, quit, --run-for).
    static inline std::vector<std::function<void()>> beforeExit;
    // Creates the window backend with that title; null with `error` set when no window can
    // be opened.
    static inline std::function<std::unique_ptr<PlatformBackend>(
        const Options&, const std::string& title, std::string& error)>
        createDesktopBackend;
    // Runs the frames on platforms where the page calls each one (the browser): `frame` runs
    // one and is false once the run should end; `end` then ends it (saves flushed) and gives
    // the exit code; once the platform has kept what was written, `report` gives the final
    // code. It does not return: the caller's state stays in place for the frames.
    // Unset: the caller loops itself.
    static inline std::function<void(std::function<bool()> frame, std::function<int()> end,
                                     std::function<int(int code)> report)>
        runFrames;
    // The platform's local notification service over the data folder, given the id of the
    // notification the game was opened from (or -1). Unset: the desktop's store.
    static inline std::function<std::unique_ptr<LocalNotificationService>(
        const std::filesystem::path& dataDir, int32_t respondedId)>
        createNotificationService;
    // Sets up drawing without a window (offscreen screenshots), when the build has it.
    static inline std::function<void(const Options&)> setUpHeadlessDrawing;
};

}  // namespace engine
