#include "engine/ui/UiBasics.h"

#include <vector>

#include "engine/content/Content.h"

namespace engine {

void UiRoot::Read(FieldReader& r) {
    r.Optional("sortOrder", sortOrder);
    r.Optional("referenceResolution", referenceResolution);
    r.Optional("matchWidthOrHeight", matchWidthOrHeight);
    r.Optional("uiCameraOn", uiCameraOn);
}

void OpacityGroup::Read(FieldReader& r) {
    r.Optional("alpha", alpha);
    r.Optional("interactable", interactable);
    r.Optional("blocksInput", blocksInput);
}

float OpacityGroup::EffectiveAlpha() const {
    float a = alpha;
    for (SceneObject* o = Obj()->GetParent(); o; o = o->GetParent())
        if (auto* g = o->GetComponent<OpacityGroup>()) a *= g->alpha;
    return a;
}

void Image::Read(FieldReader& r) {
    r.Optional("color", color);
    r.Optional("sprite", sprite);
    r.OptionalEnum("fillMethod", fillMethod,
                   {{"None", FillMethod::None},
                    {"Horizontal", FillMethod::Horizontal},
                    {"Vertical", FillMethod::Vertical},
                    {"Radial360", FillMethod::Radial360}});
    r.Optional("fillAmount", fillAmount);
    r.Optional("raycastTarget", raycastTarget);
}

namespace {
std::vector<Camera*>& Cameras() {
    static std::vector<Camera*> c;
    return c;
}
}  // namespace

void Camera::Read(FieldReader& r) {
    r.Optional("backgroundColor", backgroundColor);
    r.Optional("fieldOfView", fieldOfView);
    r.Optional("nearClip", nearClip);
    r.Optional("farClip", farClip);
    r.Optional("isMain", isMain);
    r.Optional("depth", depth);
}

void Camera::OnCreated() {
    Cameras().push_back(this);
}

void Camera::OnDestroyed() {
    std::erase(Cameras(), this);
}

Camera* Camera::Main() {
    for (Camera* c : Cameras())
        if (c->isMain && c->IsActiveAndEnabled()) return c;
    return nullptr;
}

void RegisterUiBasics() {
    ComponentRegistry::Register<UiRoot>("UiRoot");
    ComponentRegistry::Register<OpacityGroup>("OpacityGroup");
    ComponentRegistry::Register<Image>("Image");
    ComponentRegistry::Register<Camera>("Camera");
}

}  // namespace engine
