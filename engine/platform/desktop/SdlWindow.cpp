/*
 * Opens an SDL window with an OpenGL context and turns SDL's events into the engine's input,
 * pauses and screen size. Create does the set-up in a fixed order: attributes, window, context, GL
 * functions, sample count, sizes. For a drawn frame, Begin binds the multisampled framebuffer or
 * the window's own buffer, End resolves the first into the second, and Present swaps. UpdateSize
 * writes the drawable size that the input conversion, the multisampled target and Begin all read,
 * so it has to run whenever the window may have changed.
 */
#include "engine/platform/desktop/SdlWindow.h"

#include <algorithm>

#include "engine/app/WindowFit.h"
#include "engine/console/desktop/ConsoleWindow.h"
#include "engine/log/Log.h"
#include "engine/render/Multisampling.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/gl/GlApi.h"
#include "engine/services/Platform.h"
#include "engine/ui/UiScreen.h"

namespace engine {

namespace {
// Gives gl::Load a plain function to look addresses up with. Create calls it only once the context
// is current, because on some platforms the addresses belong to a context.
void* SdlProc(const char* name) {
    return SDL_GL_GetProcAddress(name);
}
}  // namespace

// Works on key codes, not scancodes, so a letter follows the user's keyboard layout and not the
// key's place.
Key SdlWindow::MapKey(SDL_Keycode k) {
    // Letters and digits map by offset: SDLK_c is SDLK_a + 2 and becomes Key::A + 2. The engine's
    // Key must therefore keep its letters and its digits contiguous and in order.
    if (k >= SDLK_a && k <= SDLK_z)
        return static_cast<Key>(static_cast<int>(Key::A) + (k - SDLK_a));
    if (k >= SDLK_0 && k <= SDLK_9)
        return static_cast<Key>(static_cast<int>(Key::Alpha0) + (k - SDLK_0));
    switch (k) {
        case SDLK_ESCAPE:
        case SDLK_AC_BACK:
            return Key::Escape;
        case SDLK_SPACE:
            return Key::Space;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return Key::Return;
        case SDLK_BACKSPACE:
            return Key::Backspace;
        case SDLK_TAB:
            return Key::Tab;
        case SDLK_LSHIFT:
            return Key::LeftShift;
        case SDLK_RSHIFT:
            return Key::RightShift;
        case SDLK_UP:
            return Key::Up;
        case SDLK_DOWN:
            return Key::Down;
        case SDLK_LEFT:
            return Key::Left;
        case SDLK_RIGHT:
            return Key::Right;
        case SDLK_F1:
            return Key::F1;
        case SDLK_BACKQUOTE:
            return Key::BackQuote;
        default:
            return Key::None;
    }
}

// Returns null with the reason in error when SDL, the window, the context or a GL function is not
// to be had.
std::unique_ptr<SdlWindow> SdlWindow::Create(const Options& options, const std::string& title,
                                             std::string& error) {
    // Touches stay touches and the mouse stays finger 0: no doubled events either way.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        error = SDL_GetError();
        return nullptr;
    }
    // Owned from here on, so each early return below releases whatever window and context exist
    // through the destructor, which copes with either being null.
    std::unique_ptr<SdlWindow> w(new SdlWindow());
    // The size asked for with --screen, else the default phone screen at half size; either
    // shrunk to fit the display.
    const int divisor = options.screenGiven ? 1 : 2;
    // Halving a size of 1 gives 0 in whole numbers; the lower bound of 1 keeps the window size
    // valid.
    int width = std::max(1, options.screenWidth / divisor),
        height = std::max(1, options.screenHeight / divisor);
    SDL_Rect usable;
    // When the display's bounds cannot be read, the size stays as computed. Shrinking is logged
    // only for a size the user asked for.
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0) {
        const WindowFit fit = FitWindow(width, height, usable.w, usable.h);
        if (fit.scaled && options.screenGiven)
            Log::Info("The window of " + std::to_string(width) + "x" + std::to_string(height) +
                      " is scaled to " + std::to_string(fit.width) + "x" +
                      std::to_string(fit.height) + " to fit the display (" +
                      std::to_string(usable.w) + "x" + std::to_string(usable.h) + ")");
        width = fit.width;
        height = fit.height;
    }
    // SDL reads these attributes when it makes the window and the context, so they have to be set
    // before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    const Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    // A plain window: multisampling, when chosen, draws into a framebuffer of its own, so it
    // can be decided from the renderer the context reports.
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 0);
    TraceStartupStep("video");
    w->window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                  width, height, flags);
    TraceStartupStep("window");
    if (w->window_) w->context_ = SDL_GL_CreateContext(w->window_);
    TraceStartupStep("GL context");
    if (!w->window_ || !w->context_) {
        error = std::string("no OpenGL 3.3 window: ") + SDL_GetError();
        return nullptr;
    }
    SDL_SetWindowMinimumSize(w->window_, 180, 320);
    SDL_GL_MakeCurrent(w->window_, w->context_);
    std::string missing;
    // ChooseSamples and the framebuffer code call through the table filled here, so nothing may
    // use gl:: before this succeeds.
    if (!gl::Load(SdlProc, missing)) {
        error = "the OpenGL function " + missing + " is missing";
        return nullptr;
    }
    // Vsync where the driver offers it; the frame clock paces the loop otherwise.
    SDL_GL_SetSwapInterval(1);
    w->ChooseSamples(options.multisample);
    w->UpdateSize();
    // SDL reports 0 for an unknown refresh rate; the setting then keeps its earlier value.
    SDL_DisplayMode mode;
    if (SDL_GetCurrentDisplayMode(SDL_GetWindowDisplayIndex(w->window_), &mode) == 0 &&
        mode.refresh_rate > 0)
        RenderSettings::displayRefreshRate = mode.refresh_rate;
    // Needs the sizes UpdateSize has just stored. With 110 dots per inch, a window 960 wide and a
    // drawable 1920 wide, the screen density becomes 220.
    float ddpi = 0;
    if (SDL_GetDisplayDPI(0, &ddpi, nullptr, nullptr) == 0 && ddpi > 0) {
        // Window pixels per drawable pixel keep the density in drawable terms.
        UiScreen::SetDpi(ddpi * static_cast<float>(w->drawableW_) / std::max(1, w->windowW_));
    }
    // Esc where a phone would go to the background: the window visibly leaves.
    Platform::Get().SetMinimizer([window = w->window_] { SDL_MinimizeWindow(window); });
    return w;
}

// Needs the context current and the GL functions loaded. Afterwards a samples_ above 0 guarantees
// that storageMultisample_ is set, which SizeTarget relies on when it calls it unchecked.
void SdlWindow::ChooseSamples(std::optional<int> asked) {
    const char* renderer = reinterpret_cast<const char*>(gl::GetString(GL_RENDERER));
    GLint maxSamples = 0;
    gl::GetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    samples_ = WindowSamples(asked, renderer ? renderer : "", maxSamples);
    if (samples_ > 0)
        storageMultisample_ = reinterpret_cast<PFNGLRENDERBUFFERSTORAGEMULTISAMPLEPROC>(
            SDL_GL_GetProcAddress("glRenderbufferStorageMultisample"));
    // The pointer is null both when no multisampling was chosen and when the driver lacks the
    // function, so one test covers both.
    if (!storageMultisample_) samples_ = 0;
    if (Trace::Enabled())
        Trace::Line("render multisample " + std::to_string(samples_) + " (" +
                    (asked ? "asked" : "chosen") + ", renderer " +
                    (renderer ? renderer : "unknown") + ")");
}

// Allocates only when the drawable size differs from the target's, so an unchanged window costs
// one comparison per frame. Begin has already refused empty sizes; otherwise 0 by 0 would match a
// target that was never made.
bool SdlWindow::SizeTarget() {
    if (targetW_ == drawableW_ && targetH_ == drawableH_) return true;
    if (!fbo_) {
        gl::GenFramebuffers(1, &fbo_);
        gl::GenRenderbuffers(2, rbo_);
    }
    gl::BindFramebuffer(GL_FRAMEBUFFER, fbo_);
    const GLenum formats[2] = {GL_RGBA8, GL_DEPTH_COMPONENT24};
    const GLenum attachments[2] = {GL_COLOR_ATTACHMENT0, GL_DEPTH_ATTACHMENT};
    // Colour and depth get the same sample count, without which the framebuffer would not be
    // complete. On a resize the same names simply receive new storage.
    for (int i = 0; i < 2; ++i) {
        gl::BindRenderbuffer(GL_RENDERBUFFER, rbo_[i]);
        storageMultisample_(GL_RENDERBUFFER, samples_, formats[i], drawableW_, drawableH_);
        gl::FramebufferRenderbuffer(GL_FRAMEBUFFER, attachments[i], GL_RENDERBUFFER, rbo_[i]);
    }
    if (gl::CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        Log::Warning("The multisampled framebuffer (" + std::to_string(samples_) +
                     " samples) is incomplete; drawing without multisampling");
        // With samples_ at 0, Begin draws this frame and the later ones straight into the window
        // and does not try again.
        ReleaseTarget();
        samples_ = 0;
        return false;
    }
    // Recorded only after the completeness check, so a failed attempt is never taken for a usable
    // target.
    targetW_ = drawableW_;
    targetH_ = drawableH_;
    return true;
}

// The context must be current. Zeroing the names and sizes makes a second call harmless and a
// later SizeTarget start afresh.
void SdlWindow::ReleaseTarget() {
    if (fbo_) gl::DeleteFramebuffers(1, &fbo_);
    if (rbo_[0]) gl::DeleteRenderbuffers(2, rbo_);
    fbo_ = 0;
    rbo_[0] = rbo_[1] = 0;
    targetW_ = targetH_ = 0;
}

SdlWindow::~SdlWindow() {
    // The minimizer holds the raw window pointer, so it goes before the window does.
    Platform::Get().SetMinimizer(nullptr);
    // GL objects can be deleted only in their own context. If it cannot be made current, they go
    // with the context below.
    if (context_ && SDL_GL_MakeCurrent(window_, context_) == 0) ReleaseTarget();
    if (context_) SDL_GL_DeleteContext(context_);
    if (window_) SDL_DestroyWindow(window_);
    // Video stays up until the process ends: shutting it down unloads the GL driver, whose
    // leftovers would then read as leaks of unknown modules.
}

void SdlWindow::UpdateSize() {
    SDL_GetWindowSize(window_, &windowW_, &windowH_);
    SDL_GL_GetDrawableSize(window_, &drawableW_, &drawableH_);
    // The empty size stays in the members, so Begin refuses to draw, while the UI keeps its last
    // real size and layout.
    if (drawableW_ <= 0 || drawableH_ <= 0) return;  // minimised
    if (UiScreen::Width() != drawableW_ || UiScreen::Height() != drawableH_)
        UiScreen::SetSize(static_cast<float>(drawableW_), static_cast<float>(drawableH_));
}

// With a window of 800x600 and a drawable of 1600x1200, the mouse at (100, 50) becomes (200,
// 1100).
Vec2 SdlWindow::MousePixels(int x, int y) const {
    float sx = windowW_ > 0 ? static_cast<float>(drawableW_) / windowW_ : 1;
    float sy = windowH_ > 0 ? static_cast<float>(drawableH_) / windowH_ : 1;
    // Origin bottom-left, y up.
    return {x * sx, drawableH_ - y * sy};
}

// Turns SDL's arbitrary touch ids into small finger numbers from 1, as 0 is the mouse. Without
// create, an unknown id gives -1, and the caller drops the event.
int SdlWindow::FingerFor(SDL_FingerID id, bool create) {
    auto it = fingers_.find(id);
    if (it != fingers_.end()) return it->second;
    if (!create) return -1;
    return fingers_[id] = nextFinger_++;
}

bool SdlWindow::PumpEvents() {
    SDL_Event e;
    auto& console = ConsoleWindow::Get();
    while (SDL_PollEvent(&e)) {
        // Returns at once; events still queued behind the quit are not handled.
        if (e.type == SDL_QUIT) return false;
        if (e.type == SDL_WINDOWEVENT) {
            switch (e.window.event) {
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                case SDL_WINDOWEVENT_RESIZED:
                    UpdateSize();
                    break;
                case SDL_WINDOWEVENT_MINIMIZED:
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    // Minimising usually loses the focus too; paused_ makes the two events one
                    // pause, and likewise one resume.
                    if (!paused_) Platform::Get().NotifyPause(true);
                    paused_ = true;
                    break;
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    if (paused_) Platform::Get().NotifyPause(false);
                    paused_ = false;
                    UpdateSize();
                    break;
                default:
                    break;
            }
            continue;
        }
        // Comes after the window events, so sizes and pauses are followed even while the console
        // takes the input. What it takes never reaches the game.
        if (console.ProcessEvent(e)) continue;
        switch (e.type) {
            case SDL_MOUSEBUTTONDOWN:
                if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT)
                    break;
                mouseDown_ = true;
                Input::FingerDown(0, MousePixels(e.button.x, e.button.y));
                break;
            case SDL_MOUSEMOTION:
                // Moving the mouse without the button held is no touch, so it is not reported.
                if (e.motion.which == SDL_TOUCH_MOUSEID || !mouseDown_) break;
                Input::FingerMove(0, MousePixels(e.motion.x, e.motion.y));
                break;
            case SDL_MOUSEBUTTONUP:
                if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT)
                    break;
                // A release whose press never got here, for example one the console took, sends
                // nothing.
                if (mouseDown_) Input::FingerUp(0);
                mouseDown_ = false;
                break;
            case SDL_FINGERDOWN:
                // SDL gives touches as fractions from the top left: (0.25, 0.1) on a 1600x1200
                // drawable becomes (400, 1080).
                Input::FingerDown(FingerFor(e.tfinger.fingerId, true),
                                  {e.tfinger.x * drawableW_, (1 - e.tfinger.y) * drawableH_});
                break;
            case SDL_FINGERMOTION:
                if (int f = FingerFor(e.tfinger.fingerId, false); f >= 0)
                    Input::FingerMove(f,
                                      {e.tfinger.x * drawableW_, (1 - e.tfinger.y) * drawableH_});
                break;
            case SDL_FINGERUP:
                if (int f = FingerFor(e.tfinger.fingerId, false); f >= 0) {
                    Input::FingerUp(f);
                    fingers_.erase(e.tfinger.fingerId);
                    // Numbers restart only once all touches have ended. If finger 1 lifts while 2
                    // is down, the next touch is 3, so no number in use is given twice.
                    if (fingers_.empty()) nextFinger_ = 1;
                }
                break;
            case SDL_KEYDOWN:
                if (e.key.repeat) break;
                if (Key k = MapKey(e.key.keysym.sym); k != Key::None) Input::KeyDown(k);
                break;
            case SDL_KEYUP:
                if (Key k = MapKey(e.key.keysym.sym); k != Key::None) Input::KeyUp(k);
                break;
            default:
                break;
        }
    }
    return true;
}

// False means there is nothing to draw into, as when minimised. SizeTarget runs before fbo_ is
// read, so a failed attempt falls back to the window's buffer in the same frame.
bool SdlWindow::Begin() {
    if (SDL_GL_MakeCurrent(window_, context_) != 0) return false;
    if (drawableW_ <= 0 || drawableH_ <= 0) return false;
    gl::BindFramebuffer(GL_FRAMEBUFFER, samples_ > 0 && SizeTarget() ? fbo_ : 0);
    return true;
}

void SdlWindow::End() {
    if (samples_ == 0 || !fbo_) return;
    // Resolved into the window's own buffer, which is then read (captures) and shown.
    gl::BindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
    gl::BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // Resolving samples needs source and destination rectangles of equal size, hence the target's
    // size for both. Depth is not copied, as only the picture is wanted.
    gl::BlitFramebuffer(0, 0, targetW_, targetH_, 0, 0, targetW_, targetH_, GL_COLOR_BUFFER_BIT,
                        GL_NEAREST);
    gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Expects End to have put the picture in the window's buffer. With vsync granted, the swap may
// wait for the display.
void SdlWindow::Present() {
    SDL_GL_SwapWindow(window_);
}

}  // namespace engine
