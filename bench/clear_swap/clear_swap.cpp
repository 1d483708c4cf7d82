// The floor a window frame is measured against: an SDL2 window with an OpenGL 3.3 core
// context made the way the game makes its own (same size, attributes and swap interval),
// cleared and swapped each frame and nothing else. Prints one line of figures:
//   clear_swap frames=N frame_ms=F render_ms=R swap_ms=S peak_rss_mib=M
// frame_ms is the mean time from one frame's start to the next after a warm-up; render_ms
// the clear waited for with glFinish, as the game's traced frames wait for theirs.
#include <SDL.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
using Clock = std::chrono::steady_clock;
double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

using ClearColorFn = void (*)(float, float, float, float);
using ClearFn = void (*)(unsigned);
using FinishFn = void (*)();
constexpr unsigned COLOR_BUFFER_BIT = 0x00004000, DEPTH_BUFFER_BIT = 0x00000100;
}  // namespace

int main(int argc, char** argv) {
    int width = 540, height = 960;
    double seconds = 3, warmup = 0.5;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--size") &&
            std::sscanf(argv[i + 1], "%dx%d", &width, &height) == 2)
            continue;
        if (!std::strcmp(argv[i], "--seconds")) {
            seconds = std::atof(argv[i + 1]);
            continue;
        }
        std::fprintf(stderr, "usage: clear_swap [--size WxH] [--seconds S]\n");
        return 2;
    }
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        std::fprintf(stderr, "clear_swap: %s\n", SDL_GetError());
        return 1;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 0);
    SDL_Window* window = SDL_CreateWindow(
        "clear_swap", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
        SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
    if (!context) {
        std::fprintf(stderr, "clear_swap: no OpenGL 3.3 window: %s\n", SDL_GetError());
        return 1;
    }
    SDL_GL_MakeCurrent(window, context);
    SDL_GL_SetSwapInterval(1);
    auto clearColor = reinterpret_cast<ClearColorFn>(SDL_GL_GetProcAddress("glClearColor"));
    auto clear = reinterpret_cast<ClearFn>(SDL_GL_GetProcAddress("glClear"));
    auto finish = reinterpret_cast<FinishFn>(SDL_GL_GetProcAddress("glFinish"));
    if (!clearColor || !clear || !finish) {
        std::fprintf(stderr, "clear_swap: the GL functions are missing\n");
        return 1;
    }
    const Clock::time_point start = Clock::now();
    Clock::time_point measuredFrom{};
    int frames = 0;
    double renderMs = 0, swapMs = 0;
    bool quit = false;
    while (!quit) {
        const Clock::time_point frameStart = Clock::now();
        const double elapsed = Ms(frameStart - start) / 1000;
        if (elapsed >= warmup + seconds) break;
        const bool measured = elapsed >= warmup;
        if (measured && frames == 0) measuredFrom = frameStart;
        SDL_Event e;
        while (SDL_PollEvent(&e))
            if (e.type == SDL_QUIT) quit = true;
        clearColor(0.06f, 0.07f, 0.1f, 1);
        clear(COLOR_BUFFER_BIT | DEPTH_BUFFER_BIT);
        finish();
        const Clock::time_point drawn = Clock::now();
        SDL_GL_SwapWindow(window);
        if (measured) {
            renderMs += Ms(drawn - frameStart);
            swapMs += Ms(Clock::now() - drawn);
            ++frames;
        }
    }
    const double total = frames > 0 ? Ms(Clock::now() - measuredFrom) : 0;
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const int n = frames > 0 ? frames : 1;
    std::printf(
        "clear_swap frames=%d frame_ms=%.3f render_ms=%.3f swap_ms=%.3f peak_rss_mib=%.1f\n",
        frames, total / n, renderMs / n, swapMs / n, usage.ru_maxrss / 1024.0);
    return frames > 0 ? 0 : 1;
}
