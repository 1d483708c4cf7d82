/*
 * Reads the basic UI components and the camera from content, and answers questions about them:
 * screen scale, combined opacity, corner size and the main camera. Roots and cameras enter a
 * shared list when created and leave it when destroyed, which is what the All and Main lookups
 * walk. Pictures named in content are checked and handed to TextureStore while reading, so the
 * components keep only a name.
 */
#include "engine/ui/UiBasics.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/content/Content.h"
#include "engine/render/TextureStore.h"
#include "engine/storage/DataPaths.h"
#include "engine/ui/UiControls.h"
#include "engine/ui/UiLayoutGroup.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiText.h"

namespace engine {

namespace {
std::vector<UiRoot*>& Roots() {
    static std::vector<UiRoot*> r;
    return r;
}
}  // namespace

void UiRoot::Read(FieldReader& r) {
    r.Optional("sortOrder", sortOrder);
    r.Optional("scaleWithScreenSize", scaleWithScreenSize);
    r.Optional("referenceResolution", referenceResolution);
    r.Optional("matchWidthOrHeight", matchWidthOrHeight);
    r.Optional("uiCameraOn", uiCameraOn);
}

void UiRoot::OnCreated() {
    Roots().push_back(this);
}

void UiRoot::OnDestroyed() {
    // Without this the list would keep a dangling pointer to the destroyed root.
    std::erase(Roots(), this);
}

const std::vector<UiRoot*>& UiRoot::All() {
    return Roots();
}

float UiRoot::ScaleFactor(float screenWidth, float screenHeight) const {
    // A reference size of zero or less cannot be divided by, so it falls back to one unit per
    // pixel.
    if (!scaleWithScreenSize || referenceResolution.x <= 0 || referenceResolution.y <= 0) return 1;
    // Interpolated in log space, so that matching halfway between two sizes is fair to both.
    float m = Clamp01(matchWidthOrHeight);
    // Reference 576x1280 on a 1152x1280 screen: lw = 1, lh = 0, and matching at 0.5 gives 2^0.5,
    // about 1.41. The floor of one pixel keeps the logarithm finite for an empty window.
    float lw = std::log2(std::max(screenWidth, 1.0f) / referenceResolution.x);
    float lh = std::log2(std::max(screenHeight, 1.0f) / referenceResolution.y);
    return std::exp2(Lerp(lw, lh, m));
}

void OpacityGroup::Read(FieldReader& r) {
    r.Optional("alpha", alpha);
    r.Optional("interactable", interactable);
    r.Optional("blocksInput", blocksInput);
}

float OpacityGroup::EffectiveAlpha() const {
    float a = alpha;
    // Nested groups at 0.5 and 0.5 give 0.25; a group at 0 hides everything below it.
    for (SceneObject* o = Obj()->GetParent(); o; o = o->GetParent())
        if (auto* g = o->GetComponent<OpacityGroup>()) a *= g->alpha;
    return a;
}

bool ReadContentImage(FieldReader& r, const char* field, std::string& out) {
    std::string name;
    // An absent field returns false and leaves `out` as it was.
    if (!r.Optional(field, name)) return false;
    const std::filesystem::path file = DataPaths::Content() / name;
    std::error_code ec;
    // The error code overload reports a file system problem as "not a file" instead of throwing,
    // so it ends in the same content error.
    if (name.empty() || !std::filesystem::is_regular_file(file, ec))
        r.Fail(field,
               "the image \"" + name + "\" is not in the content folder (" + file.string() + ")");
    // Registered under the relative name, the same string the component stores to find the texture
    // again.
    TextureStore::AddFile(name, file);
    out = name;
    return true;
}

void Image::Read(FieldReader& r) {
    r.Optional("color", color);
    r.Optional("sprite", sprite);
    ReadContentImage(r, "image", image);
    r.OptionalEnum("imageType", type,
                   {{"Simple", ImageType::Simple},
                    {"Sliced", ImageType::Sliced},
                    {"Filled", ImageType::Filled}});
    r.OptionalEnum("fillMethod", fillMethod,
                   {{"None", FillMethod::None},
                    {"Horizontal", FillMethod::Horizontal},
                    {"Vertical", FillMethod::Vertical},
                    {"Radial360", FillMethod::Radial360}});
    r.Optional("fillAmount", fillAmount);
    r.Optional("fillClockwise", fillClockwise);
    r.Optional("raycastTarget", raycastTarget);
    r.Optional("spritePixelsPerUnit", spritePixelsPerUnit);
    r.Optional("spriteBorder", spriteBorder);
    r.Optional("pixelsPerUnitMultiplier", pixelsPerUnitMultiplier);
    // Both values are divisors in the corner size, so zero or negative content is rejected here.
    if (spritePixelsPerUnit <= 0) r.Fail("spritePixelsPerUnit", "must be above 0");
    if (pixelsPerUnitMultiplier <= 0) r.Fail("pixelsPerUnitMultiplier", "must be above 0");
    fillAmount = Clamp01(fillAmount);
}

float Image::CornerRadius() const {
    // Only sliced images keep fixed corners. A border of 20 at 200 pixels per unit gives 20 * 100
    // / 200 = 10 UI units; a multiplier of 2 halves that to 5.
    if (type != ImageType::Sliced) return 0;
    float border = overrideSprite ? overrideSprite->border : spriteBorder;
    float ppu = ShownPixelsPerUnit() * pixelsPerUnitMultiplier;
    // Checked again because code can set the multiplier or a sprite override without going through
    // Read.
    return ppu > 0 ? border * REFERENCE_PIXELS_PER_UNIT / ppu : 0;
}

void RawImage::Read(FieldReader& r) {
    r.Optional("color", color);
    r.Optional("texture", texture);
    // Read after "texture", so a content picture wins when both fields are given.
    ReadContentImage(r, "image", texture);
    std::vector<float> uv;
    // Without the field the rectangle keeps its defaults, the whole texture.
    if (r.Optional("uvRect", uv)) {
        if (uv.size() != 4) r.Fail("uvRect", "expected [x, y, width, height]");
        uvX = uv[0];
        uvY = uv[1];
        uvWidth = uv[2];
        uvHeight = uv[3];
    }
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
    // Keeps Main and All from returning a destroyed camera.
    std::erase(Cameras(), this);
}

const std::vector<Camera*>& Camera::All() {
    return Cameras();
}

Camera* Camera::Main() {
    // The first match in creation order wins; `depth` plays no part in the choice.
    for (Camera* c : Cameras())
        if (c->isMain && c->IsActiveAndEnabled()) return c;
    return nullptr;
}

// Ties the type names used in content to their classes, including the text, control and layout
// types declared in other UI headers.
void RegisterUiBasics() {
    ComponentRegistry::Register<UiRoot>("UiRoot");
    ComponentRegistry::Register<OpacityGroup>("OpacityGroup");
    ComponentRegistry::Register<Image>("Image");
    ComponentRegistry::Register<RawImage>("RawImage");
    ComponentRegistry::Register<Camera>("Camera");
    ComponentRegistry::Register<UiRect>("UiRect");
    ComponentRegistry::Register<Text>("Text");
    ComponentRegistry::Register<Button>("Button");
    ComponentRegistry::Register<Toggle>("Toggle");
    ComponentRegistry::Register<HorizontalLayout>("HorizontalLayout");
}

}  // namespace engine
