#pragma once

#include <any>

#include "engine/core/Component.h"
#include "engine/ui/UiBasics.h"

// What a UI element may be shown or hidden with: any value (a boxed float delay, the Win
// event, ...); empty for none.
using UiData = std::any;

// Base of every screen and separately shown widget. Shown and hidden by a UI manager, which
// calls these hooks; showing and hiding act on the opacity group of its scene object.
class UiElement : public engine::Component {
public:
    void OnCreated() override;

    virtual void OnShow() {}
    virtual void OnShow(const UiData& data) { (void)data; }
    virtual void OnHide() {}
    virtual void OnHide(const UiData& data) { (void)data; }
    // True when the element consumed the back key.
    virtual bool HandleBackButton() { return false; }
    virtual bool OnShowRequiresData() { return false; }
    virtual bool OnHideRequiresData() { return false; }

    engine::OpacityGroup* Group() const;
};

// A heads-up group the game's UI manager initialises and toggles itself (gem and key
// counters): Init once per scene start, then Show and Hide by activating its object.
class InventoryGroup : public UiElement {
public:
    virtual void Init() {}
    virtual void Show();
    virtual void Hide();
    virtual bool IsShowing() const;
};
