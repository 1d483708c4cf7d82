#pragma once

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include <SDL2/SDL.h>

#include "engine/app/CommandLine.h"
#include "engine/app/Runner.h"
#include "engine/input/Input.h"
#include "engine/render/gl/GlApi.h"
#include "engine/render/gl/RenderSystem.h"

namespace engine {

// The game's window: an SDL window with an OpenGL 3.3 core context. Feeds the mouse (as
// finger 0), touches (as fingers 1 and up) and keys to Input, reports minimising and focus
// changes as pauses, and keeps the UI's screen size at the drawable size.
class SdlWindow : public PlatformBackend, public RenderSystem::Surface {
public:
    static std::unique_ptr<SdlWindow> Create(const Options& options, const std::string& title,
                                             std::string& error);
    ~SdlWindow() override;

    bool PumpEvents() override;
    void Present() override;

    bool Begin() override;
    void End() override;
    int Width() const override { return drawableW_; }
    int Height() const override { return drawableH_; }

    SDL_Window* Window() const { return window_; }
    SDL_GLContext Context() const { return context_; }
    // SDL key code to the engine's keys; Key::None for keys the game has no name for.
    static Key MapKey(SDL_Keycode key);

private:
    SdlWindow() = default;
    void UpdateSize();
    // Samples per pixel from the option and the renderer the context reports.
    void ChooseSamples(std::optional<int> asked);
    // The multisampled framebuffer at the drawable size; false (multisampling given up) when
    // the driver cannot make it.
    bool SizeTarget();
    void ReleaseTarget();
    Vec2 MousePixels(int x, int y) const;
    int FingerFor(SDL_FingerID id, bool create);

    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    int drawableW_ = 0, drawableH_ = 0, windowW_ = 0, windowH_ = 0;
    bool mouseDown_ = false;
    bool paused_ = false;
    int samples_ = 0;
    PFNGLRENDERBUFFERSTORAGEMULTISAMPLEPROC storageMultisample_ = nullptr;
    GLuint fbo_ = 0;
    GLuint rbo_[2] = {};
    int targetW_ = 0, targetH_ = 0;
    std::unordered_map<SDL_FingerID, int> fingers_;
    int nextFinger_ = 1;
};

}  // namespace engine
