/*
 * Makes the UI's component types and action handlers known to the engine under string names. The
 * shared toolkit, common UI and HUD sets go in first through their own functions, then the game's
 * types one by one, then the skins shop's actions, and the script hooks last.
 */
#include "game/UiRegistration.h"

#include "engine/content/Content.h"
#include "engine/ui/UiActions.h"
#include "framework/common_ui/CommonUiComponents.h"
#include "framework/common_ui/UiScriptHooks.h"
#include "framework/core/UI/UiComponents.h"
#include "framework/hud/HudComponents.h"
#include "framework/progression/OfferManager.h"
#include "game/ShareNotice.h"
#include "game/SkinsMenu.h"
#include "game/SteerLesson.h"
#include "game/ThreatDisplay.h"
#include "game/UiManager.h"

void RegisterUiComponents() {
    using engine::ComponentRegistry;
    RegisterUiToolkitComponents();
    RegisterCommonUiComponents();
    RegisterHudComponents();
    ComponentRegistry::Register<OfferManager>("OfferManager");
    ComponentRegistry::Register<UiManager>("UiManager");
    ComponentRegistry::Register<SteerLesson>("SteerLesson");
    ComponentRegistry::Register<ThreatDisplay>("ThreatDisplay");
    ComponentRegistry::Register<ShareNotice>("ShareNotice");
    ComponentRegistry::Register<SkinsMenu>("SkinsMenu");
    // An action is keyed by a component name and a method name. The compiler does not check either
    // string against the member pointer, so a renamed handler needs its string looked at too.
    engine::UiActions::Register("SkinsMenu", "OnCloseClicked", &SkinsMenu::OnCloseClicked);
    engine::UiActions::Register("SkinsMenu", "OnBuyClicked", &SkinsMenu::OnBuyClicked);
    engine::UiActions::Register("SkinsMenu", "OnExtraGemsClicked", &SkinsMenu::OnExtraGemsClicked);
    InstallUiScriptHooks();
}
