#include "game/GameApp.h"
#include "game/autoplay/AutoplayTools.h"

#ifdef GETAWAY_HAS_DESKTOP
#include "engine/platform/desktop/DesktopHooks.h"
#endif
#ifdef GETAWAY_HAS_WEB
#include "engine/platform/web/WebHooks.h"
#endif

int main(int argc, char** argv) {
#ifdef GETAWAY_HAS_DESKTOP
    // The window, drawing, sound and console; without them every run is headless.
    engine::InstallDesktopHooks();
#endif
#ifdef GETAWAY_HAS_WEB
    // The page's canvas, input, storage, sound and network.
    engine::InstallWebHooks();
#endif
    // Not a temporary: nothing of main's may need cleaning up around the call, since in the
    // browser RunGame's frame stays in place for the page's frames after main has given
    // control back to the page.
    static const std::vector<GameTool> tools = AutoplayTools();
    return RunGame(argc, argv, tools);
}
