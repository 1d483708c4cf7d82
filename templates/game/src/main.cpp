/*
 * Starts the game program: fills in a GameProcess with its name, version, content locations,
 * component registration and tools, and hands it to RunGameProcess, whose result is the exit code.
 */
#include "AutoPlayer.h"
#include "LaneGame.h"
#include "framework/common_ui/MenuLinks.h"
#include "framework/core/FrameworkComponents.h"
#include "framework/core/GameProcess.h"
#include "framework/notifications/NotificationComponents.h"
#include "framework/notifications/NotificationManager.h"
#include "framework/progression/ProgressionComponents.h"
#include "framework/progression/SessionSummary.h"

#ifdef GAME_HAS_DESKTOP
#include "engine/platform/desktop/DesktopHooks.h"
#endif

void RegisterGameUiComponents();
void RegisterAdAndAnalyticsComponents();
void RegisterGameSounds();

namespace {
// Gathers the framework's and the game's registrations in one function. Components are registered
// under a name, so a type left out here cannot be found by that name.
void RegisterComponents() {
    RegisterFrameworkCoreComponents();
    RegisterNotificationComponents();
    RegisterProgressionComponents();
    RegisterAdAndAnalyticsComponents();
    RegisterGameUiComponents();
    RegisterLaneGameComponents();
    RegisterGameSounds();
    // The settings menu's notification switch reaches the scheduler.
    MenuLinks::notificationPreferenceChanged = [] {
        if (NotificationManager::instance) NotificationManager::instance->OnPreferenceChanged();
    };
}
}  // namespace

int main(int argc, char** argv) {
#ifdef GAME_HAS_DESKTOP
    // The window, drawing, sound and console; without them every run is headless.
    engine::InstallDesktopHooks();
#endif
    GameProcess process;
    process.program = "@GAME_ID@";
    process.version = GAME_VERSION;
    process.contentEnvVar = "@GAME_MACRO@_CONTENT_DIR";
    process.installedContent = "share/@GAME_ID@/content";
    process.sourceContent = GAME_SOURCE_CONTENT_DIR;
    // Passed as functions, not called here: RunGameProcess receives them along with the rest of
    // the settings.
    process.registerComponents = RegisterComponents;
    process.installSummary = InstallSessionSummary;
    process.tools = {AutoPlayerTool()};
    return RunGameProcess(argc, argv, process);
}
