#include "game/GameApp.h"
#include "game/autoplay/AutoplayTools.h"

#ifdef GETAWAY_HAS_DESKTOP
#include "engine/platform/desktop/DesktopHooks.h"
#endif

int main(int argc, char** argv) {
#ifdef GETAWAY_HAS_DESKTOP
    // The window, drawing, sound and console; without them every run is headless.
    engine::InstallDesktopHooks();
#endif
    return RunGame(argc, argv, AutoplayTools());
}
