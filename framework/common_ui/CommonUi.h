#pragma once

#include <cstdint>
#include <string>

#include "engine/content/Content.h"
#include "engine/core/Component.h"
#include "framework/common_ui/StartMenu.h"
#include "framework/core/SingleInstance.h"

// Reads a configuration asset (content/Config/<name>.json) into a settings record with a
// Read(FieldReader&); throws engine::ContentError naming the file and field.
template <class T>
T LoadMenuConfig(const std::string& name) {
    return engine::Assets::LoadAs<T>(name);
}

// Settings shared by the menus (content/Config/<asset>.json).
struct CommonUiConfig {
    int32_t startMenuMinLevel = 3;
    StartMenu::BottomButtonList startMenuBottomButtons;
    bool hasStartOverlay = false;
    bool showRestartButton = true;
    bool showSkipLevelButton = true;

    void Read(engine::FieldReader& r);
};

class CommonUi : public SingleInstance<CommonUi> {
public:
    void Read(engine::FieldReader& r) override;
    void OnFirstRun() override;
    // The configuration of the single instance; the defaults when there is none.
    static const CommonUiConfig& Config();

    std::string configAsset = "CommonUiConfig";
    CommonUiConfig config;
};
