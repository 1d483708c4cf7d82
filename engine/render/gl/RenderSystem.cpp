/*
 * Decides when a frame is drawn and delivers screenshots of it. RunPhase draws in the render
 * phase, either at each one or only when a picture is waiting in pending_, while CaptureNow draws
 * at once. Both go through DrawFrame, which calls Ready to get a surface and start the renderer at
 * first use, then builds the frame and draws it. Errors come back as text, and an empty string
 * from WritePng or CaptureNow means success.
 */
#include "engine/render/gl/RenderSystem.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "engine/log/Log.h"
#include "engine/render/ImageCodec.h"
#include "engine/render/gl/GlApi.h"
#include "engine/storage/DataPaths.h"
#include "engine/time/Time.h"

namespace engine {

namespace {
// The first call fixes the time and later ones return it, so MarkProcessStart has to run early for
// the traced times to count from the start. The steady clock ignores changes to the system time.
std::chrono::steady_clock::time_point& ProcessStart() {
    static std::chrono::steady_clock::time_point t = std::chrono::steady_clock::now();
    return t;
}
double MillisecondsSince(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}
}  // namespace

void MarkProcessStart() {
    ProcessStart();
}

void TraceStartupStep(const char* step) {
    if (!Trace::Enabled()) return;
    char line[128];
    std::snprintf(line, sizeof line, "startup %s %.0f ms after start", step,
                  MillisecondsSince(ProcessStart()));
    Trace::Line(line);
}

RenderSystem& RenderSystem::Get() {
    static RenderSystem r;
    return r;
}

void RenderSystem::Install(bool everyFrame,
                           std::function<std::unique_ptr<Surface>(std::string&)> makeSurface) {
    everyFrame_ = everyFrame;
    makeSurface_ = std::move(makeSurface);
    // Install may be called again to change the mode or the surface maker; the system is still
    // added to the world only once.
    if (!installed_) {
        World::Get().AddSystem(Phase::Render, this);
        installed_ = true;
    }
    ScreenCapture::SetBackend(this);
    statsStart_ = std::chrono::steady_clock::now();
}

void RenderSystem::Shutdown() {
    // Requests still waiting are answered with a failure, so none is left without a reply.
    for (auto& p : std::exchange(pending_, {}))
        if (p.done) p.done(false, "the game is closing");
    // The renderer can free its GL objects only while their context is current, so this comes
    // before the surface is destroyed and is left out if Begin fails.
    if (rendererReady_ && surface_ && surface_->Begin()) renderer_.Shutdown();
    rendererReady_ = false;
    builder_.Reset();
    ownedSurface_.reset();
    surface_ = nullptr;
    // Another backend may have been set since Install, and that one must stay.
    if (ScreenCapture::GetBackend() == this) ScreenCapture::SetBackend(nullptr);
    if (installed_) World::Get().RemoveSystem(this);
    installed_ = false;
}

// A surface that is already set is used before makeSurface_ is tried. A failure to make one is
// kept in surfaceError_, so it is not tried again each frame.
bool RenderSystem::Ready(std::string& error) {
    if (!surface_ && makeSurface_ && !ownedSurface_ && surfaceError_.empty()) {
        ownedSurface_ = makeSurface_(surfaceError_);
        if (!ownedSurface_ && surfaceError_.empty()) surfaceError_ = "no drawing surface";
        if (!ownedSurface_) Log::Error("Offscreen drawing is not available: " + surfaceError_);
        surface_ = ownedSurface_.get();
    }
    if (!surface_) {
        error = surfaceError_.empty() ? "nothing to draw on" : surfaceError_;
        return false;
    }
    if (!surface_->Begin()) {
        error = "the drawing context could not be made current";
        return false;
    }
    if (!rendererReady_) {
        std::string why;
        if (!renderer_.Init(why)) {
            error = "the renderer could not start: " + why;
            Log::Error(error);
            // Keeping the error and dropping the surface makes later calls return this same reason
            // without starting the renderer again. A failed Begin above is not kept, so the next
            // frame tries it anew.
            surfaceError_ = error;
            surface_ = nullptr;
            return false;
        }
        rendererReady_ = true;
        TraceStartupStep("renderer (shaders compiled)");
    }
    return true;
}

bool RenderSystem::DrawFrame(std::string& error) {
    if (!Ready(error)) return false;
    double now = Time::TimeSinceStart();
    // A negative lastBuildTime_ means no frame was built yet. Later steps are measured between
    // drawn frames, which can lie far apart when only screenshots are drawn, and are held to a
    // third of a second: a gap of 2 s counts as 0.333.
    float dt = lastBuildTime_ < 0
                   ? Time::DeltaTime()
                   : static_cast<float>(std::clamp(now - lastBuildTime_, 0.0, 1.0 / 3));
    lastBuildTime_ = now;
    const auto t0 = std::chrono::steady_clock::now();
    const FrameDraw& frame = builder_.Build(surface_->Width(), surface_->Height(), dt, now);
    buildSeconds_ += MillisecondsSince(t0) / 1000.0;
    renderer_.Draw(frame);
    if (everyFrame_ && overlay) overlay();
    surface_->End();
    if (framesDrawn_++ == 0 && Trace::Enabled()) {
        char line[96];
        std::snprintf(line, sizeof line, "render first frame %.0f ms after start",
                      MillisecondsSince(ProcessStart()));
        Trace::Line(line);
    }
    return true;
}

// Reads back what the renderer drew, so it must follow a successful DrawFrame.
std::string RenderSystem::WritePng(const std::filesystem::path& path) {
    RgbaImage image = renderer_.ReadPixels(surface_->Width(), surface_->Height());
    std::string png = EncodePng(image);
    if (png.empty()) return "the picture could not be encoded as PNG";
    std::error_code ec;
    // With `ec` given, a failure does not throw; if the folder is missing, the write below reports
    // the reason.
    std::filesystem::create_directories(path.parent_path(), ec);
    std::string why;
    if (!WriteFileAtomic(path, png, &why)) return "could not write " + path.string() + ": " + why;
    return "";
}

void RenderSystem::Request(const std::filesystem::path& path, ScreenCapture::Done done) {
    pending_.push_back({path, std::move(done)});
}

std::string RenderSystem::CaptureNow(const std::filesystem::path& path) {
    std::string error;
    if (!DrawFrame(error)) return error;
    return WritePng(path);
}

void RenderSystem::ReportStats(double frameSeconds) {
    ++statsFrames_;
    statsSeconds_ += frameSeconds;
    // The figures cover at least one second: 60 frames in 1000 ms with 0.3 s spent drawing give 60
    // fps and 5 ms a frame. The counters restart even when tracing is off.
    if (MillisecondsSince(statsStart_) < 1000) return;
    if (Trace::Enabled()) {
        char line[160];
        std::snprintf(line, sizeof line,
                      "render stats fps=%.1f frame_draw_ms=%.2f build_ms=%.3f draw_calls=%d "
                      "triangles=%d",
                      statsFrames_ * 1000.0 / MillisecondsSince(statsStart_),
                      statsSeconds_ * 1000.0 / std::max(1, statsFrames_),
                      buildSeconds_ * 1000.0 / std::max(1, statsFrames_),
                      renderer_.LastStats().drawCalls, renderer_.LastStats().triangles);
        Trace::Line(line);
    }
    statsStart_ = std::chrono::steady_clock::now();
    statsFrames_ = 0;
    statsSeconds_ = 0;
    buildSeconds_ = 0;
}

void RenderSystem::RunPhase(Phase phase) {
    if (phase != Phase::Render) return;
    if (!everyFrame_ && pending_.empty()) return;
    auto t0 = std::chrono::steady_clock::now();
    std::string error;
    bool ok = DrawFrame(error);
    // Traced runs wait for the picture to be finished, so the reported time is the whole
    // frame's drawing and not only handing the commands over.
    if (ok && everyFrame_ && Trace::Enabled()) gl::Finish();
    // One drawn frame serves all waiting requests, and if drawing failed each gets the same error.
    // The list is emptied first, so a callback may ask for another picture, which then waits for
    // the next render phase.
    for (auto& p : std::exchange(pending_, {})) {
        std::string e = ok ? WritePng(p.path) : error;
        if (p.done) p.done(e.empty(), e);
    }
    if (everyFrame_ && ok) ReportStats(MillisecondsSince(t0) / 1000.0);
}

}  // namespace engine
