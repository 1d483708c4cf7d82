#include "engine/app/Runner.h"

#include <chrono>
#include <cstdio>

#include "engine/content/Content.h"
#include "engine/input/Input.h"
#include "engine/log/Log.h"
#include "engine/net/HttpClient.h"
#include "engine/storage/BoundedRead.h"
#include "engine/time/Time.h"
#include "engine/tween/TweenSetup.h"
#include "engine/ui/UiScreen.h"

namespace engine {

namespace {
class InputSystem : public FrameSystem {
public:
    void RunPhase(Phase) override {
        Input::BeginFrame();
        SceneLoader::Poll();
        // Finished requests are answered here, once per frame, on the main thread.
        HttpClient::Get().Poll();
        // A request that timed out on the virtual clock cost its timeout in game time: the
        // next frame starts there, so a stalled server cannot hold a run past --run-for.
        if (double until = HttpClient::Get().TakeClockTarget(); until > 0)
            if (Clock* clock = World::Get().GetClock()) clock->AdvanceTo(until);
    }
};
InputSystem g_input;
}  // namespace

void InstallEngineSystems() {
    World::Get().AddSystem(FrameSystem::Phase::BeginFrame, &g_input);
    InstallTweenSystem();
}

Runner::Runner(const Options& options, std::unique_ptr<PlatformBackend> backend)
    : options_(options), backend_(std::move(backend)) {
    UiScreen::SetProcessDefaults(static_cast<float>(options.screenWidth),
                                 static_cast<float>(options.screenHeight),
                                 static_cast<float>(options.dpi));
}

Runner::~Runner() {
    if (script_) World::Get().RemoveSystem(script_.get());
    if (statsLine_.installed) World::Get().RemoveSystem(&statsLine_);
}

bool Runner::LoadScript(const ScriptHost& host, std::string& error) {
    if (options_.script.empty()) return true;
    std::string text, why;
    std::string label = options_.script == "-" ? "stdin" : options_.script;
    bool read = options_.script == "-"
                    ? ReadStream(0, MAX_SCRIPT_BYTES, SCRIPT_STDIN_WAIT_SECONDS, text, why)
                    : ReadRegularFile(options_.script, MAX_SCRIPT_BYTES, text, why);
    if (!read) {
        error = "script " + label + ": cannot be read (" + why + ")";
        return false;
    }
    std::vector<ScriptAction> actions;
    if (!ParseScript(text, "script " + label, host, actions, error)) return false;
    script_ = std::make_unique<ScriptPlayer>(std::move(actions), host, "script " + label);
    // Before input is latched, so a scripted touch is seen in the same frame.
    auto& w = World::Get();
    w.RemoveSystem(&g_input);
    w.AddSystem(FrameSystem::Phase::BeginFrame, script_.get());
    w.AddSystem(FrameSystem::Phase::BeginFrame, &g_input);
    return true;
}

bool Runner::Frame() {
    if (quit_) return false;
    World& w = World::Get();
    const auto t0 = std::chrono::steady_clock::now();
    if (!backend_->PumpEvents()) return false;
    w.RunFrame();
    const auto t1 = std::chrono::steady_clock::now();
    backend_->Present();
    if (!options_.headless && Trace::Enabled()) {
        const Clock* clock = w.GetClock();
        TraceFrameStats(
            std::chrono::duration<double>(t1 - t0).count() - (clock ? clock->LastWaitSeconds() : 0),
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t1).count());
    }
    if (!FatalContentError().empty()) {
        quitCode_ = 1;
        return false;
    }
    if (script_) {
        if (!script_->Error().empty()) {
            std::fprintf(stderr, "%s\n", script_->Error().c_str());
            quitCode_ = 2;
            return false;
        }
        if (script_->QuitRequested()) return false;
    }
    if (frameCheck_) {
        int code = frameCheck_();
        if (code >= 0) {
            quitCode_ = code;
            return false;
        }
    }
    return !(options_.runFor && Time::RealTimeSinceStartup() + 1e-9 >= *options_.runFor);
}

void Runner::TraceFrameStats(double frameSeconds, double presentSeconds) {
    if (!statsLine_.installed) {
        World::Get().AddSystem(FrameSystem::Phase::BeginFrame, &statsLine_);
        statsLine_.installed = true;
    }
    const double now = Time::RealTimeSinceStartup();
    if (statsSince_ < 0) statsSince_ = now;
    ++statsFrames_;
    workSeconds_ += frameSeconds + presentSeconds;
    presentSeconds_ += presentSeconds;
    if (now - statsSince_ < 1) return;
    // The frame's own work, the wait for the frame rate left out: what a faster machine or a
    // cheaper frame would shorten. Written at the next frame's start, where a trace line's
    // time and frame number agree.
    std::snprintf(statsLine_.text, sizeof statsLine_.text,
                  "frame stats frames=%d work_ms=%.2f swap_ms=%.2f", statsFrames_,
                  workSeconds_ * 1000 / statsFrames_, presentSeconds_ * 1000 / statsFrames_);
    statsSince_ = now;
    statsFrames_ = 0;
    workSeconds_ = presentSeconds_ = 0;
}

void Runner::StatsLine::RunPhase(Phase) {
    if (!text[0]) return;
    Trace::Line(text);
    text[0] = 0;
}

int Runner::End() {
    if (beforeExit_ && quitCode_ != 1) beforeExit_();
    return quitCode_;
}

}  // namespace engine
