#include "engine/app/Runner.h"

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
    if (!backend_->PumpEvents()) return false;
    w.RunFrame();
    backend_->Present();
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

int Runner::End() {
    if (beforeExit_ && quitCode_ != 1) beforeExit_();
    return quitCode_;
}

}  // namespace engine
