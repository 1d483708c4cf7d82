/*
 * Registers component types under text names in the engine's ComponentRegistry. The engine's own
 * UI, particle and render components come first, then the framework's, and last the two groups
 * that bring their own registration functions. A new framework component needs its line here or in
 * one of those functions.
 */
#include "framework/core/FrameworkComponents.h"

#include "engine/content/Content.h"
#include "engine/render/RenderComponents.h"
#include "engine/ui/UiBasics.h"
#include "engine/ui/UiParticles.h"
#include "framework/core/Analytics.h"
#include "framework/core/App.h"
#include "framework/core/DebugConsole.h"
#include "framework/core/EventManager.h"
#include "framework/core/Internal/GameSaveManager.h"
#include "framework/core/Preferences.h"
#include "framework/core/ResourceManager.h"
#include "framework/core/ReusableObject.h"
#include "framework/core/SceneTransitionManager.h"
#include "framework/core/ServiceComponents.h"
#include "framework/core/StartupManager.h"

void RegisterFrameworkCoreComponents() {
    using engine::ComponentRegistry;
    engine::RegisterUiBasics();
    engine::RegisterUiParticles();
    engine::RegisterRenderComponents();
    // The name is a string of its own, not derived from the type, so renaming a class leaves its
    // registered name as it was.
    ComponentRegistry::Register<EventManager>("EventManager");
    ComponentRegistry::Register<MessageManager>("MessageManager");
    ComponentRegistry::Register<ResourceManager>("ResourceManager");
    ComponentRegistry::Register<StartupManager>("StartupManager");
    ComponentRegistry::Register<SceneTransitionManager>("SceneTransitionManager");
    ComponentRegistry::Register<App>("App");
    ComponentRegistry::Register<GameTime>("GameTime");
    ComponentRegistry::Register<DoNotDestroyOnLoad>("DoNotDestroyOnLoad");
    ComponentRegistry::Register<Preferences>("Preferences");
    ComponentRegistry::Register<Analytics>("Analytics");
    ComponentRegistry::Register<DebugConsole>("DebugConsole");
    // Registered without its namespace, so the name has to be unique among all registered
    // components.
    ComponentRegistry::Register<Internal::GameSaveManager>("GameSaveManager");
    ReusableObject::Register();
    RegisterServiceComponents();
}
