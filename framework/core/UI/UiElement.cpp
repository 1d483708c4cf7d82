#include "framework/core/UI/UiElement.h"

void UiElement::OnCreated() {
    // Showing and hiding need the group; a layout that forgot it still works.
    if (!Obj()->GetComponent<engine::OpacityGroup>()) Obj()->AddComponent<engine::OpacityGroup>();
}

engine::OpacityGroup* UiElement::Group() const {
    return Obj()->GetComponent<engine::OpacityGroup>();
}

void InventoryGroup::Show() {
    Obj()->SetActive(true);
}

void InventoryGroup::Hide() {
    Obj()->SetActive(false);
}

bool InventoryGroup::IsShowing() const {
    return Obj()->ActiveSelf();
}
