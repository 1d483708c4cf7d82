#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/app/CommandLine.h"
#include "engine/app/Script.h"

namespace engine {

// A window and its events, or nothing (headless).
class PlatformBackend {
public:
    virtual ~PlatformBackend() = default;
    // Feeds this frame's input events; false when the window was closed.
    virtual bool PumpEvents() = 0;
    virtual void Present() {}
};

class HeadlessBackend : public PlatformBackend {
public:
    bool PumpEvents() override { return true; }
};

// Installs the engine's per-frame systems (input, scene loading, tweens) in the world.
void InstallEngineSystems();

// Runs frames until quit: --run-for elapsed, `quit` in the script, the window closed, or a
// fatal error; then the process exit code.
class Runner {
public:
    // A script is read whole before the first frame: a regular file or standard input, at
    // most this long, and standard input must reach its end within the wait.
    static constexpr size_t MAX_SCRIPT_BYTES = 1u << 20;
    static constexpr double SCRIPT_STDIN_WAIT_SECONDS = 10;

    Runner(const Options& options, std::unique_ptr<PlatformBackend> backend);
    ~Runner();
    // Parses and installs a script; false with an error line on failure.
    bool LoadScript(const ScriptHost& host, std::string& error);
    // Called once before the process ends normally (flushes saves).
    void SetBeforeExit(std::function<void()> fn) { beforeExit_ = std::move(fn); }
    // Extra per-frame check; a non-negative result ends the run with that exit code.
    void SetFrameCheck(std::function<int()> fn) { frameCheck_ = std::move(fn); }
    // One frame; false once the run should end. The caller loops, or the page calls it each
    // frame (the browser). End then finishes the run (flushes saves) and gives the exit code.
    bool Frame();
    int End();
    void RequestQuit(int code) {
        quitCode_ = code;
        quit_ = true;
    }

private:
    // With --trace in a window, a line a second: the frame's work and its swap, in ms.
    void TraceFrameStats(double frameSeconds, double presentSeconds);
    struct StatsLine : FrameSystem {
        void RunPhase(Phase) override;
        char text[96] = {};
        bool installed = false;
    };

    Options options_;
    std::unique_ptr<PlatformBackend> backend_;
    std::unique_ptr<ScriptPlayer> script_;
    std::function<void()> beforeExit_;
    std::function<int()> frameCheck_;
    bool quit_ = false;
    int quitCode_ = 0;
    StatsLine statsLine_;
    double statsSince_ = -1;
    int statsFrames_ = 0;
    double workSeconds_ = 0, presentSeconds_ = 0;
};

}  // namespace engine
