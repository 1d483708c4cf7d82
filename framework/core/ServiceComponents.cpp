/*
 * Registers the service components by name, then joins the two consoles in both directions. Lines
 * entered in the log console are executed by DebugConsole, which in turn asks through hooks
 * whether the log console is open and what the shortcut help says.
 */
#include "framework/core/ServiceComponents.h"

#include "engine/audio/AudioSource.h"
#include "engine/console/LogConsole.h"
#include "engine/content/Content.h"
#include "framework/core/DebugConsole.h"
#include "framework/core/DebugShortcuts.h"
#include "framework/core/ScreenshotManager.h"
#include "framework/core/SfxManager.h"
#include "framework/core/SocialManager.h"
#include "framework/core/VibrationManager.h"

void RegisterServiceComponents() {
    using engine::ComponentRegistry;
    engine::RegisterAudioComponents();
    ComponentRegistry::Register<SfxManager>("SfxManager");
    ComponentRegistry::Register<AudioManager>("AudioManager");
    ComponentRegistry::Register<VibrationManager>("VibrationManager");
    ComponentRegistry::Register<SocialManager>("SocialManager");
    ComponentRegistry::Register<ScreenshotManager>("ScreenshotManager");
    ComponentRegistry::Register<DebugShortcuts>("DebugShortcuts");

    auto& console = engine::LogConsole::Get();
    console.Install();
    console.execute = [](const std::string& line) { return DebugConsole::Execute(line); };
    // The hook captures nothing and fetches the console at each call, so it does not depend on the
    // local reference above.
    DebugConsole::visibleHook = [] { return engine::LogConsole::Get().IsOpen(); };
    DebugConsole::shortcutsHelpHook = [] { return DebugShortcuts::_GetHelpString(); };
}
