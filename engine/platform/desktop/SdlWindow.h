#pragma once

#include <memory>
#include <string>
#include <unordered_map>

#include <SDL2/SDL.h>

#include "engine/app/CommandLine.h"
#include "engine/app/Runner.h"
#include "engine/input/Input.h"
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
    int Width() const override { return drawableW_; }
    int Height() const override { return drawableH_; }

    SDL_Window* Window() const { return window_; }
    SDL_GLContext Context() const { return context_; }
    // SDL key code to the engine's keys; Key::None for keys the game has no name for.
    static Key MapKey(SDL_Keycode key);

private:
    SdlWindow() = default;
    void UpdateSize();
    Vec2 MousePixels(int x, int y) const;
    int FingerFor(SDL_FingerID id, bool create);

    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    int drawableW_ = 0, drawableH_ = 0, windowW_ = 0, windowH_ = 0;
    bool mouseDown_ = false;
    bool paused_ = false;
    std::unordered_map<SDL_FingerID, int> fingers_;
    int nextFinger_ = 1;
};

}  // namespace engine
