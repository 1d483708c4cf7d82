/*
 * Runs the engine inside a browser page: a WebGL2 canvas, input, vibration, screenshots, sound and
 * the frame loop. InstallWebHooks plugs these into the application before it starts. Control then
 * belongs to the page, which calls RunPageFrame for each animation frame and the exported
 * functions at the end for sound and visibility. RunPageFrame moves from running frames to waiting
 * for the storage, then reports and exits. g_draw links the loop to the canvas: while it is false,
 * Begin refuses and the game frame runs undrawn.
 */
#include "engine/platform/web/WebHooks.h"

#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include "engine/app/AppHooks.h"
#include "engine/app/Runner.h"
#include "engine/audio/AudioEngine.h"
#include "engine/input/Input.h"
#include "engine/log/Log.h"
#include "engine/media/VideoPlayer.h"
#include "engine/media/web/BrowserVideoDecoder.h"
#include "engine/net/HttpClient.h"
#include "engine/net/web/FetchHttpClient.h"
#include "engine/render/Font.h"
#include "engine/render/Multisampling.h"
#include "engine/render/ScreenCapture.h"
#include "engine/render/gl/GlApi.h"
#include "engine/render/gl/RenderSystem.h"
#include "engine/services/Haptics.h"
#include "engine/services/Platform.h"
#include "engine/services/web/BrowserNotifications.h"
#include "engine/storage/web/WebStorage.h"
#include "engine/time/Time.h"
#include "engine/ui/UiScreen.h"

extern "C" {
double engine_web_start(int audio);
// Fills in the canvas size and returns the page's pixel ratio, from which UpdateSize works out the
// screen density.
double engine_web_canvas_size(int* width, int* height);
// Takes one event from the page; a result of 0 means none is left.
int engine_web_next_event(int* finger, float* x, float* y, char* key, int keySize);
int engine_web_vibrate(const int* pattern, int count);
void engine_web_exit(int code);
void engine_web_first_frame();
void engine_web_clock(double seconds);
double engine_web_now_ms();
void engine_web_renderer(char* out, int size);
int engine_web_frames_per_draw();
}

namespace engine {

// WebGlProcs.cpp: the address of a WebGL2 function by its GL name.
void* WebGlProcAddress(const char* name);

namespace {
// Longest the end of a run waits for the storage to keep the last saves.
constexpr double KEEP_SECONDS_AT_EXIT = 30.0;
// Screen density from the page's pixel ratio: a CSS pixel is a phone's density-independent
// pixel (160 per inch).
constexpr float DPI_PER_PIXEL_RATIO = 160.0f;
// Whether this game frame is drawn: with several game frames per page frame, only the last.
bool g_draw = true;

Key KeyFromBrowser(const std::string& key) {
    // The browser's back keys act as Escape, like the back key on the desktop window.
    if (key == "Escape" || key == "GoBack" || key == "BrowserBack") return Key::Escape;
    if (key == " ") return Key::Space;
    if (key == "Enter") return Key::Return;
    // The browser names both shift keys the same, so either one arrives as the left.
    if (key == "Shift") return Key::LeftShift;
    if (key == "ArrowUp") return Key::Up;
    if (key == "ArrowDown") return Key::Down;
    if (key == "ArrowLeft") return Key::Left;
    if (key == "ArrowRight") return Key::Right;
    // A dead key only starts an accented character and has none of its own, so it is dropped
    // before the lookup by name.
    if (key == "Dead") return Key::None;
    return KeyFromName(key);
}

// The game's screen: a canvas with a WebGL2 context, sized by the page.
class CanvasWindow : public PlatformBackend, public RenderSystem::Surface {
public:
    // Returns null with the reason in error; the destructor then frees a context that was already
    // made.
    static std::unique_ptr<CanvasWindow> Create(const Options& options, std::string& error) {
        EmscriptenWebGLContextAttributes attrs;
        emscripten_webgl_init_context_attributes(&attrs);
        attrs.majorVersion = 2;
        attrs.minorVersion = 0;
        attrs.alpha = false;
        attrs.depth = true;
        attrs.stencil = false;
        // The browser's own multisampling, chosen as the desktop's window does: none under a
        // software renderer unless asked for.
        char renderer[256] = {};
        // Antialiasing is fixed when a WebGL context is made, so the renderer's name has to come
        // from the page beforehand. The desktop window can ask its finished context instead.
        engine_web_renderer(renderer, sizeof renderer);
        // The 4 stands where the desktop passes the driver's maximum. WebGL takes only yes or no,
        // so any count above 0 just turns antialiasing on.
        const int samples = WindowSamples(options.multisample, renderer, 4);
        attrs.antialias = samples > 0;
        if (Trace::Enabled())
            Trace::Line("render multisample " + std::to_string(samples) + " (" +
                        (options.multisample ? "asked" : "chosen") + ", renderer " +
                        (*renderer ? renderer : "unknown") + ")");
        attrs.premultipliedAlpha = false;
        attrs.powerPreference = EM_WEBGL_POWER_PREFERENCE_DEFAULT;
        auto w = std::unique_ptr<CanvasWindow>(new CanvasWindow());
        const bool sound = options.soundDevice != Options::SoundDevice::Off;
        engine_web_start(sound ? 1 : 0);
        w->context_ = emscripten_webgl_create_context("#canvas", &attrs);
        // Emscripten returns a positive handle on success and zero or less on failure; the
        // destructor tests for the same.
        if (w->context_ <= 0) {
            error = "this browser offers no WebGL2";
            return nullptr;
        }
        emscripten_webgl_make_context_current(w->context_);
        std::string missing;
        // The lookup hands out replacements for clearing depth and for the texture uploads, so
        // these have to be reached through the gl table to take effect.
        if (!gl::Load(WebGlProcAddress, missing)) {
            error = "the WebGL2 function " + missing + " is missing";
            return nullptr;
        }
        w->UpdateSize();
        if (!sound) Log::Info("The sound device is off (--sound-device off); sounds play silently");
        return w;
    }
    ~CanvasWindow() override {
        if (context_ > 0) emscripten_webgl_destroy_context(context_);
    }

    bool PumpEvents() override {
        // The page sends no resize event here, so the size is read at every pump, ahead of the
        // input.
        UpdateSize();
        Event e;
        while (Next(e)) {
            switch (e.type) {
                case 1:
                    Input::FingerDown(e.finger, e.position);
                    break;
                case 2:
                    Input::FingerMove(e.finger, e.position);
                    break;
                case 3:
                    // FingerUp takes no position, so the finger is first moved to where it was
                    // lifted.
                    Input::FingerMove(e.finger, e.position);
                    Input::FingerUp(e.finger);
                    break;
                case 4:
                    if (Key k = KeyFromBrowser(e.key); k != Key::None) Input::KeyDown(k);
                    break;
                case 5:
                    if (Key k = KeyFromBrowser(e.key); k != Key::None) Input::KeyUp(k);
                    break;
                default:
                    break;
            }
        }
        // Nothing the page sends ends the run from here; that is left to the frame function's
        // result.
        return true;
    }

    bool Begin() override {
        // Refusing here is how the extra game frames of a page frame skip their drawing while
        // their logic still runs.
        if (!g_draw) return false;
        if (emscripten_webgl_make_context_current(context_) != EMSCRIPTEN_RESULT_SUCCESS)
            return false;
        if (width_ <= 0 || height_ <= 0) return false;
        // The browser resolves its own antialiasing, so drawing goes straight to the canvas with
        // no framebuffer between.
        gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
        return true;
    }
    int Width() const override { return width_; }
    int Height() const override { return height_; }

private:
    struct Event {
        int type = 0;  // 1 down, 2 move, 3 up (finger, position), 4 key down, 5 key up
        int finger = 0;
        Vec2 position;
        std::string key;
    };
    static bool Next(Event& e) {
        float x = 0, y = 0;
        char key[32];
        e.type = engine_web_next_event(&e.finger, &x, &y, key, sizeof key);
        e.position = {x, y};
        e.key = key;
        return e.type != 0;
    }

    CanvasWindow() = default;
    void UpdateSize() {
        const double ratio = engine_web_canvas_size(&width_, &height_);
        // An empty canvas keeps its size in the members, which makes Begin refuse, while the UI
        // holds on to its last real size.
        if (width_ <= 0 || height_ <= 0) return;
        if (UiScreen::Width() != width_ || UiScreen::Height() != height_)
            UiScreen::SetSize(static_cast<float>(width_), static_cast<float>(height_));
        // A pixel ratio of 2 gives 320 dots per inch, and 1.5 gives 240.
        const float dpi = DPI_PER_PIXEL_RATIO * static_cast<float>(ratio);
        if (UiScreen::Dpi() != dpi) UiScreen::SetDpi(dpi);
    }

    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context_ = 0;
    int width_ = 0, height_ = 0;
};

// Keeps the canvas for the runner. It has no Present of its own: the browser shows the canvas once
// the page's callback returns.
class WindowBackend : public PlatformBackend {
public:
    explicit WindowBackend(std::unique_ptr<CanvasWindow> w) : window_(std::move(w)) {}
    ~WindowBackend() override {
        // This body runs before window_ is destroyed, so the renderer shuts down while its context
        // still exists.
        RenderSystem::Get().Shutdown();
        AudioEngine::Get().SetDeviceActive(false);
        Haptics::SetDevice(nullptr);
    }
    bool PumpEvents() override { return window_->PumpEvents(); }

private:
    std::unique_ptr<CanvasWindow> window_;
};

// The browser's vibrator where the page may use it (Vibration API); amplitudes are on or off.
class BrowserVibrator : public Haptics::Device {
public:
    void OneShot(int64_t ms, int amplitude) override {
        if (amplitude <= 0) return;
        const int pattern[] = {static_cast<int>(ms)};
        engine_web_vibrate(pattern, 1);
    }
    // Timings 100, 50, 30, 20 with amplitudes 0, 255, 128, 0 become 0, 100, 80, 20: no vibration,
    // a pause of 100, the two buzzing segments joined, a pause of 20.
    void Waveform(const std::vector<int64_t>& timings, const std::vector<int>& amplitudes,
                  int) override {
        // The browser's pattern alternates on and off from on; segments merge into it (a
        // repeat plays once).
        std::vector<int> pattern;  // even places vibrate, odd ones pause
        for (size_t i = 0; i < timings.size(); ++i) {
            // A segment without an amplitude counts as a pause.
            const bool on = i < amplitudes.size() && amplitudes[i] > 0;
            const int ms = static_cast<int>(timings[i]);
            // Empty segments are left out, so the ones on either side can still merge.
            if (ms <= 0) continue;
            // The pattern has to begin with a vibration, so a leading pause is put behind one of
            // length 0.
            if (pattern.empty() && !on) pattern.push_back(0);
            // The last place vibrates when its index is even. If that matches this segment, the
            // time is added to it; otherwise a new place starts.
            if (!pattern.empty() && ((pattern.size() - 1) % 2 == 0) == on)
                pattern.back() += ms;
            else
                pattern.push_back(ms);
        }
        if (!pattern.empty()) engine_web_vibrate(pattern.data(), static_cast<int>(pattern.size()));
    }
};

// The window title is not used. A null result leaves the renderer and the vibrator untouched.
std::unique_ptr<PlatformBackend> CreateCanvasBackend(const Options& options, const std::string&,
                                                     std::string& error) {
    auto window = CanvasWindow::Create(options, error);
    if (!window) return nullptr;
    TraceStartupStep("canvas and WebGL2 context");
    auto& render = RenderSystem::Get();
    render.Install(true, nullptr);
    // The renderer gets a raw pointer. It stays valid when the unique_ptr moves into the backend,
    // as the canvas itself does not move.
    render.SetSurface(window.get());
    Haptics::SetDevice(std::make_shared<BrowserVibrator>());
    return std::make_unique<WindowBackend>(std::move(window));
}

std::string ScriptScreenshot() {
    auto path = ScreenCapture::NextScreenshotPath();
    // A script may ask during a game frame that is not drawn, when Begin would refuse. Drawing is
    // switched on for the capture and then put back.
    const bool drawing = std::exchange(g_draw, true);
    std::string error = ScreenCapture::CaptureNow(path);
    g_draw = drawing;
    if (error.empty()) Log::Info("Screenshot saved to " + path.string());
    return error;
}

// The run's frames, called by the page at each animation frame.
struct FrameLoop {
    // Moves forward only: frames run, then the storage keeps the last saves, then the run is over.
    enum class Phase { Running, Keeping, Done };
    // These three come first and in this order because RunFramesFromPage fills them by position.
    std::function<bool()> frame;
    std::function<int()> end;
    std::function<int(int)> report;
    Phase phase = Phase::Running;
    int code = 0;
    double keepingSince = 0;
    int framesRun = 0;
    int framesPerDraw = 1;
};
FrameLoop* g_loop = nullptr;
// The last visibility passed on, by which repeated reports are told apart from changes.
bool g_hidden = false;

void RunPageFrame() {
    FrameLoop& loop = *g_loop;
    if (loop.phase == FrameLoop::Phase::Running) {
        bool more = true;
        // With 3 game frames per page frame, the first two run undrawn and the third is drawn. The
        // loop stops early when the game ends.
        for (int i = 0; more && i < loop.framesPerDraw; ++i) {
            g_draw = i + 1 == loop.framesPerDraw;
            more = loop.frame();
        }
        // Restored so that drawing outside this loop is not refused, also when the game ended on
        // an undrawn frame.
        g_draw = true;
        engine_web_clock(Time::RealTimeSinceStartup());
        if (!loop.framesRun++) engine_web_first_frame();
        if (more) return;
        // Reached once, as the phase changes below. The storage is synced after end, so that what
        // end writes is kept too.
        loop.code = loop.end();
        WebStorage::Sync();
        loop.phase = FrameLoop::Phase::Keeping;
        loop.keepingSince = engine_web_now_ms();
    }
    // Not an else: storage that is already idle lets the run finish within the same callback.
    if (loop.phase == FrameLoop::Phase::Keeping) {
        // The page's clock counts milliseconds, so the limit of 30 seconds is compared as 30000.
        const bool late = engine_web_now_ms() - loop.keepingSince > KEEP_SECONDS_AT_EXIT * 1000;
        if (!WebStorage::Idle() && !late) return;
        if (late) Log::Warning("The browser's storage did not finish keeping the last saves");
        // Report receives the code from end and returns the one the page is given.
        const int code = loop.report(loop.code);
        loop.phase = FrameLoop::Phase::Done;
        emscripten_cancel_main_loop();
        // Buffered output is written out before the page is told to exit.
        std::fflush(stdout);
        std::fflush(stderr);
        engine_web_exit(code);
    }
}

void RunFramesFromPage(std::function<bool()> frame, std::function<int()> end,
                       std::function<int(int)> report) {
    // On the heap because the page's callbacks use it after this call has been left.
    g_loop = new FrameLoop{std::move(frame), std::move(end), std::move(report)};
    g_loop->framesPerDraw = engine_web_frames_per_draw();
    // Leaves the caller's frame in place and returns to the page, which calls back each frame.
    emscripten_set_main_loop(RunPageFrame, 0, 1);
}
}  // namespace

// Has to run before the application starts, since the hooks are what it creates its backend and
// its frame loop from.
void InstallWebHooks() {
    MarkProcessStart();
    InstallFontTextMetrics();
    WebStorage::Install();
    // The canvas fills the same hook as the desktop's window, so the runner handles both alike.
    AppHooks::createDesktopBackend = CreateCanvasBackend;
    AppHooks::screenshot = ScriptScreenshot;
    AppHooks::runFrames = RunFramesFromPage;
    HttpClient::Install(CreateFetchHttpClient());
    VideoDecoder::create = [] { return CreateBrowserVideoDecoder(); };
    AppHooks::createNotificationService = [](const std::filesystem::path& dataDir,
                                             int32_t respondedId) {
        return std::unique_ptr<LocalNotificationService>(
            std::make_unique<BrowserNotificationService>(dataDir, respondedId));
    };
    AppHooks::beforeExit.push_back([] {
        // There may be no notification service in a run, so the pointer is checked.
        if (auto* s = BrowserNotificationService::Current()) s->Stop();
    });
    AppHooks::beforeExit.push_back([] { HttpClient::Install(nullptr); });
    AppHooks::beforeExit.push_back([] { RenderSystem::Get().Shutdown(); });
}

}  // namespace engine

// Web Audio asks for the next `frames` stereo frames at `rate`.
extern "C" EMSCRIPTEN_KEEPALIVE void engine_web_mix(float* stereo, int frames, int rate) {
    // The engine is asked for samples when the page needs them; it does not push sound itself.
    engine::AudioEngine::Get().Mix(stereo, frames, rate);
}

// The page's audio started (at the first touch or key, as browsers require).
extern "C" EMSCRIPTEN_KEEPALIVE void engine_web_audio_started() {
    engine::AudioEngine::Get().SetDeviceActive(true);
}

// The page was hidden (1) or shown again (0): the application goes to the background and
// comes back. Going away writes the saves and starts keeping them at once, since the page
// may never run again.
extern "C" EMSCRIPTEN_KEEPALIVE void engine_web_visibility(int hidden) {
    const bool h = hidden != 0;
    // A repeated report would otherwise pause or resume the application twice.
    if (h == engine::g_hidden) return;
    engine::g_hidden = h;
    // The pause comes first because the application writes its saves in it; syncing before that
    // would miss them.
    engine::Platform::Get().NotifyPause(h);
    if (h) engine::WebStorage::Sync();
}
