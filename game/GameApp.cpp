#include "game/GameApp.h"

#include "engine/storage/BuildPaths.h"
#include "framework/progression/SessionSummary.h"
#include "game/GameComponents.h"
#include "getaway_version.h"

int RunGame(int argc, const char* const* argv, const std::vector<GameTool>& tools) {
    // Kept static: nothing of this frame may need cleaning up around the call, since in the
    // browser the process's frame stays in place for the page's frames after main returns.
    static GameProcess process;
    process.program = "getaway";
    process.version = GETAWAY_VERSION;
    process.contentEnvVar = "GETAWAY_CONTENT_DIR";
    process.installedContent = "share/getaway/content";
    process.sourceContent = GETAWAY_SOURCE_CONTENT_DIR;
    process.sourceBuiltSounds = GETAWAY_BUILT_SOUNDS_DIR;
    process.notificationTool = "getaway-notify";
    process.registerComponents = RegisterGameComponents;
    process.installSummary = InstallSessionSummary;
    process.tools = tools;
    return RunGameProcess(argc, argv, process);
}
