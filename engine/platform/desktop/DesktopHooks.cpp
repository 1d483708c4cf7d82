#include "engine/platform/desktop/DesktopHooks.h"

#include <memory>

#include "engine/app/AppHooks.h"
#include "engine/audio/SoundOutput.h"
#include "engine/audio/sdl/SdlAudioDevice.h"
#include "engine/console/LogConsole.h"
#include "engine/console/desktop/ConsoleWindow.h"
#include "engine/log/Log.h"
#include "engine/media/desktop/VideoDecoderModule.h"
#include "engine/net/desktop/CurlHttpClient.h"
#include "engine/platform/desktop/SdlWindow.h"
#include "engine/render/Font.h"
#include "engine/render/ScreenCapture.h"
#include "engine/render/gl/RenderSystem.h"
#include "engine/services/AnalyticsUploader.h"
#include "engine/services/desktop/DesktopServices.h"
#include "engine/ui/UiScreen.h"

namespace engine {

namespace {
// Owned by the runner; shuts the desktop parts down in order when it goes.
class WindowBackend : public PlatformBackend {
public:
    explicit WindowBackend(std::unique_ptr<SdlWindow> w) : window_(std::move(w)) {}
    ~WindowBackend() override { ShutDown(); }
    bool PumpEvents() override { return window_->PumpEvents(); }
    void Present() override { window_->Present(); }
    void ShutDown() {
        // A null window_ marks the work as done, so a second call returns here. The window goes
        // last because the renderer draws to it and the console was set up with its GL context.
        if (!window_) return;
        RenderSystem::Get().Shutdown();
        ConsoleWindow::Get().Shutdown();
        SdlAudioDevice::Stop();
        DesktopServices::Stop();
        window_.reset();
    }

private:
    std::unique_ptr<SdlWindow> window_;
};

void StartSound(Options::SoundDevice asked) {
    // Starting the audio system searches every driver, slowly when there is nothing to find.
    if (asked == Options::SoundDevice::Off) {
        Log::Info("The sound device is off (--sound-device off); sounds play silently");
        return;
    }
    // Only Auto asks the system first; a setting other than Off and Auto goes straight to starting
    // the device.
    if (asked == Options::SoundDevice::Auto && !SystemHasSoundOutput()) {
        Log::Info("This system has no sound output; sounds play silently");
        return;
    }
    std::string why;
    if (!SdlAudioDevice::Start(why))
        Log::Warning("No sound device (" + why + "); sounds play silently");
}

std::unique_ptr<PlatformBackend> CreateWindowBackend(const Options& options,
                                                     const std::string& title, std::string& error) {
    // Only a missing window makes this fail. Console and sound problems are logged and the start
    // goes on.
    auto window = SdlWindow::Create(options, title, error);
    if (!window) return nullptr;
    TraceStartupStep("window and GL context");
    auto& render = RenderSystem::Get();
    render.Install(true, nullptr);
    // The renderer gets a plain pointer. Moving the unique_ptr into the backend below does not
    // change the window's address, so the pointer stays valid until ShutDown.
    render.SetSurface(window.get());
    std::string why;
    if (!ConsoleWindow::Get().Init(window->Window(), window->Context(), why))
        Log::Warning("The log console has no window: " + why);
    render.overlay = [] { ConsoleWindow::Get().Draw(); };
    TraceStartupStep("log console");
    StartSound(options.soundDevice);
    TraceStartupStep("sound device");
    DesktopServices::Start();
    return std::make_unique<WindowBackend>(std::move(window));
}

void SetUpHeadlessDrawing(const Options& options) {
    // Nothing draws a video frame unless a screenshot is taken.
    VideoPlayer::decodeOnDrawDefault = true;
    UiScreen::SetSize(static_cast<float>(options.screenWidth),
                      static_cast<float>(options.screenHeight));
    // The offscreen context is made at the first capture: runs that take none draw nothing.
    RenderSystem::Get().Install(false, [](std::string& error) {
        return CreateOffscreenSurface(static_cast<int>(UiScreen::Width()),
                                      static_cast<int>(UiScreen::Height()), error);
    });
}

std::string ScriptScreenshot() {
    auto path = ScreenCapture::NextScreenshotPath();
    std::string error = ScreenCapture::CaptureNow(path);
    if (error.empty()) Log::Info("Screenshot saved to " + path.string());
    return error;
}
}  // namespace

void InstallDesktopHooks() {
    MarkProcessStart();
    InstallFontTextMetrics();
    AppHooks::createDesktopBackend = CreateWindowBackend;
    AppHooks::setUpHeadlessDrawing = SetUpHeadlessDrawing;
    AppHooks::screenshot = ScriptScreenshot;
    HttpClient::Install(CreateCurlHttpClient());
    // The analytics outbox's last lines go out, for a bounded time, while the client is
    // still there; then requests still running end while the TLS library is still whole.
    AppHooks::beforeExit.push_back([] {
        auto& uploader = AnalyticsUploader::Get();
        uploader.Flush(AnalyticsUploader::FLUSH_SECONDS);
        uploader.Stop();
    });
    AppHooks::beforeExit.push_back([] { HttpClient::Install(nullptr); });
    VideoDecoder::create = [] { return CreateModuleVideoDecoder(); };
    AppHooks::beforeExit.push_back([] { RenderSystem::Get().Shutdown(); });
}

}  // namespace engine
