#pragma once

#include <string>

#include "engine/core/SceneObject.h"
#include "framework/core/UI/UiElement.h"

// The skins shop behind the start menu's SKINS button: a row of skins per kind of the
// catalogue, each with its price or OWNED / EQUIPPED; a tapped skin is previewed on its
// model, drawn apart from the level by a camera of its own; BUY spends gems, EQUIP wears an
// owned skin; a rewarded ad pays the catalogue's extra gems.
class SkinsMenu : public UiElement {
public:
    static constexpr const char* EXTRA_GEMS_ZONE = "skins-menu-extra-gems";
    static constexpr const char* ROW_TEMPLATE = "UI/SkinRow";
    static constexpr const char* ENTRY_TEMPLATE = "UI/SkinEntry";
    static constexpr float ENTRY_SPACING = 132;
    static constexpr int EXTRA_GEMS_PARTICLES = 12;

    // The rows are built once, from the catalogue.
    void OnCreated() override;
    void OnDestroyed() override;
    void OnFrame() override;
    using UiElement::OnShow;
    void OnShow() override;
    void OnHide() override;
    bool HandleBackButton() override;

    void OnCloseClicked();
    void OnBuyClicked();
    void OnExtraGemsClicked();
    // Previews a skin of the catalogue on its model; what BUY would do changes with it.
    void Select(const std::string& id);
    const std::string& SelectedSkin() const { return selected_; }
    // The shop is on screen (its rewarded zone keeps an ad loaded only then).
    static bool IsOpen();

private:
    void BuildRows();
    void Refresh();
    void BuildStage();
    void ShowOnStage();
    void DropStage();

    std::string selected_;
    bool adPending_ = false;
    bool open_ = false;
    engine::Ref<engine::SceneObject> stage_, model_, camera_;
    std::string stagedKind_;
};
