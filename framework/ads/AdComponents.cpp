/*
 * Registers the ad system's component types by name and binds the provider name "scripted" to its
 * component, so that AdConfigBase can create the provider its asset names.
 */
#include "framework/ads/AdComponents.h"

#include "engine/content/Content.h"
#include "framework/ads/AdConfigBase.h"
#include "framework/ads/AdManager.h"
#include "framework/ads/DemoAdProvider.h"
#include "framework/ads/ScriptedAdProvider.h"

void RegisterAdComponents() {
    using engine::ComponentRegistry;
    ComponentRegistry::Register<AdManager>("AdManager");
    ComponentRegistry::Register<ScriptedAdProvider>("ScriptedAdProvider");
    AdConfigBase::RegisterProvider("scripted", "ScriptedAdProvider");
    RegisterDemoAdProvider();
}
