/*
 * Loads the settings the menus share from a named asset and hands them out through a static
 * getter, so callers need no instance.
 */
#include "framework/common_ui/CommonUi.h"

void CommonUiConfig::Read(engine::FieldReader& r) {
    r.Optional("startMenuMinLevel", startMenuMinLevel);
    StartMenu::ReadBottomButtons(r, "startMenuBottomButtons", startMenuBottomButtons);
    r.Optional("hasStartOverlay", hasStartOverlay);
    r.Optional("showRestartButton", showRestartButton);
    r.Optional("showSkipLevelButton", showSkipLevelButton);
}

void CommonUi::Read(engine::FieldReader& r) {
    r.Optional("config", configAsset);
    // A content error in the asset is passed on as a failure of this component's own config field.
    try {
        config = LoadMenuConfig<CommonUiConfig>(configAsset);
    } catch (const engine::ContentError& e) {
        r.Fail("config", e.Line());
    }
}

void CommonUi::OnFirstRun() {}

const CommonUiConfig& CommonUi::Config() {
    static const CommonUiConfig defaults;
    return instance ? instance->config : defaults;
}
