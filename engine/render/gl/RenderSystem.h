#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/World.h"
#include "engine/render/FrameBuilder.h"
#include "engine/render/ScreenCapture.h"
#include "engine/render/gl/GlRenderer.h"

namespace engine {

// Draws the world once per frame (a window) or only for captures (headless), and serves
// screen captures from what it drew.
class RenderSystem : public FrameSystem, public ScreenCapture::Backend {
public:
    // Something to draw into with a current GL context: a window or an offscreen buffer.
    class Surface {
    public:
        virtual ~Surface() = default;
        // Makes the context current and binds the framebuffer to draw into.
        virtual bool Begin() = 0;
        // After drawing, before reading pixels (offscreen: resolve samples).
        virtual void End() {}
        virtual int Width() const = 0;
        virtual int Height() const = 0;
    };

    static RenderSystem& Get();

    // `everyFrame`: a window. Otherwise frames are drawn only when a capture asks for one,
    // on the surface `makeSurface` creates the first time.
    void Install(bool everyFrame,
                 std::function<std::unique_ptr<Surface>(std::string&)> makeSurface);
    void SetSurface(Surface* surface) { surface_ = surface; }
    void Shutdown();

    void RunPhase(Phase phase) override;
    void Request(const std::filesystem::path& path, ScreenCapture::Done done) override;
    std::string CaptureNow(const std::filesystem::path& path) override;

    // Drawn after the world and the UI, on top (the log console window).
    std::function<void()> overlay;

    const GlRenderer::Stats& LastStats() const { return renderer_.LastStats(); }
    int FramesDrawn() const { return framesDrawn_; }

private:
    struct Pending {
        std::filesystem::path path;
        ScreenCapture::Done done;
    };
    bool Ready(std::string& error);
    // Draws the current state; false with a reason.
    bool DrawFrame(std::string& error);
    std::string WritePng(const std::filesystem::path& path);
    void ReportStats(double frameSeconds);

    bool everyFrame_ = false;
    bool installed_ = false;
    std::function<std::unique_ptr<Surface>(std::string&)> makeSurface_;
    std::unique_ptr<Surface> ownedSurface_;
    Surface* surface_ = nullptr;
    std::string surfaceError_;
    GlRenderer renderer_;
    bool rendererReady_ = false;
    FrameBuilder builder_;
    std::vector<Pending> pending_;
    double lastBuildTime_ = -1;
    int framesDrawn_ = 0;
    std::chrono::steady_clock::time_point statsStart_;
    int statsFrames_ = 0;
    double statsSeconds_ = 0;
    // Of the drawing, the time the frame builder took (the rest is GL).
    double buildSeconds_ = 0;
};

// Surfaceless EGL context on Mesa with a framebuffer of its own (headless screenshots).
std::unique_ptr<RenderSystem::Surface> CreateOffscreenSurface(int width, int height,
                                                              std::string& error);

// Process start, for the time-to-first-frame line of --trace.
void MarkProcessStart();
// With --trace, one line "startup <step> N ms after start": where the time to the first
// frame goes.
void TraceStartupStep(const char* step);

}  // namespace engine
