#pragma once

#include <string>
#include <vector>

#include <SDL2/SDL.h>

namespace engine {

// The log console's window, drawn with Dear ImGui over the game while it is open: the
// captured log, a command line with history, and the help listing.
class ConsoleWindow {
public:
    static ConsoleWindow& Get();
    // False (with a reason) when the window cannot be drawn; the console then keeps its
    // state without a window.
    bool Init(SDL_Window* window, SDL_GLContext context, std::string& error);
    // True when the open console takes the event, so the game must not see it.
    bool ProcessEvent(const SDL_Event& event);
    // Draws it when open; call after the game's frame is drawn, before presenting.
    void Draw();
    void Shutdown();
    bool Ready() const { return ready_; }

private:
    ConsoleWindow() = default;
    void ReleaseHeldKeys();
    bool ready_ = false;
    bool wasOpen_ = false;
    bool scrollToBottom_ = true;
    size_t lastLineCount_ = 0;
    char input_[512] = {};
    // Dear ImGui 1.86 keeps only whether a key is down: a press released within the same
    // frame would never be seen. Such releases wait until the frame has used the press.
    std::vector<SDL_Event> heldReleases_;
    std::vector<SDL_Keycode> pressedThisFrame_;
};

}  // namespace engine
