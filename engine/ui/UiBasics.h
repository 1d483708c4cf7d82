#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/math/Math.h"
#include "engine/ui/UiKinds.h"

namespace engine {

// The drawing root of a user interface; switching it off hides the whole tree. A root that
// sits below another root is drawn as part of that one (only its enabled flag matters).
class UiRoot : public Component {
public:
    static constexpr uint8_t kKind = uikind::Root;
    UiRoot() { kindTag = kKind; }
    void Read(FieldReader& r) override;
    void OnCreated() override;
    void OnDestroyed() override;

    int sortOrder = 0;
    // The scaling rule: with it, one UI unit is referenceResolution-relative; without it one
    // unit is one screen pixel.
    bool scaleWithScreenSize = false;
    Vec2 referenceResolution{576, 1280};
    // Matches width (0) or height (1) when scaling to the screen.
    float matchWidthOrHeight = 0.5f;
    // The UI camera that the debug "toggleui" command switches.
    bool uiCameraOn = true;

    // Screen pixels per UI unit on a screen of the given size.
    float ScaleFactor(float screenWidth, float screenHeight) const;
    // Every UI root that exists, in creation order.
    static const std::vector<UiRoot*>& All();
};

// Opacity, interactability and input blocking for a UI subtree (multiplied down the tree).
class OpacityGroup : public Component {
public:
    static constexpr uint8_t kKind = uikind::Group;
    OpacityGroup() { kindTag = kKind; }
    void Read(FieldReader& r) override;
    float alpha = 1;
    bool interactable = true;
    bool blocksInput = true;
    // Product of this and every ancestor group.
    float EffectiveAlpha() const;
};

enum class FillMethod { None, Horizontal, Vertical, Radial360 };
// How the sprite covers the rectangle: stretched, nine-sliced (corners keep their size) or
// cut by the fill method.
enum class ImageType { Simple, Sliced, Filled };

// A sprite shown in place of the authored one without replacing it.
struct SpriteOverride {
    std::string sprite;
    float pixelsPerUnit = 100;
    float border = 0;
};

class Image : public Component {
public:
    static constexpr uint8_t kKind = uikind::Image;
    Image() { kindTag = kKind; }
    // Sprites are authored at this density: one UI unit is one sprite pixel at multiplier 1.
    static constexpr float REFERENCE_PIXELS_PER_UNIT = 100;

    void Read(FieldReader& r) override;
    Color color = Color::White();
    std::string sprite;
    // A picture from the content folder (e.g. "Resources/UI/Images/icon-share.png"), drawn
    // over the rectangle in place of the sprite and tinted by `color`.
    std::string image;
    ImageType type = ImageType::Simple;
    FillMethod fillMethod = FillMethod::None;
    float fillAmount = 1;
    // Radial fills start at the top and run clockwise unless told otherwise.
    bool fillClockwise = true;
    bool raycastTarget = true;
    // Sprite density (pixels per unit) and its nine-slice border in sprite pixels.
    float spritePixelsPerUnit = 100;
    float spriteBorder = 0;
    float pixelsPerUnitMultiplier = 1;
    std::shared_ptr<SpriteOverride> overrideSprite;
    // Bumped whenever the look changed in a way a cached mesh must follow.
    int version = 0;

    void SetAllDirty() { ++version; }
    const std::string& ShownSprite() const {
        return overrideSprite ? overrideSprite->sprite : sprite;
    }
    float ShownPixelsPerUnit() const {
        return overrideSprite ? overrideSprite->pixelsPerUnit : spritePixelsPerUnit;
    }
    // Size of a nine-sliced corner in UI units (0 for other image types).
    float CornerRadius() const;
};

// A texture shown through a UV rectangle (x, y, width, height in texture space).
class RawImage : public Component {
public:
    static constexpr uint8_t kKind = uikind::RawImage;
    RawImage() { kindTag = kKind; }
    void Read(FieldReader& r) override;
    Color color = Color::White();
    // A run-time texture of the TextureStore; `image` in the content sets it to a picture
    // from the content folder.
    std::string texture;
    float uvX = 0, uvY = 0, uvWidth = 1, uvHeight = 1;
    bool raycastTarget = true;
};

// A 3D camera.
class Camera : public Component {
public:
    void Read(FieldReader& r) override;
    void OnCreated() override;
    void OnDestroyed() override;
    static Camera* Main();
    // Every camera that exists, in creation order.
    static const std::vector<Camera*>& All();
    Color backgroundColor{0.2f, 0.25f, 0.3f, 1};
    float fieldOfView = 60;
    float nearClip = 0.3f;
    float farClip = 1000;
    bool isMain = true;
    int cullingMask = -1;
    int depth = 0;
};

// Reads the optional content picture field `field` (a path relative to the content folder):
// a missing file is a content error naming it. The picture is decoded when first drawn.
bool ReadContentImage(FieldReader& r, const char* field, std::string& out);

void RegisterUiBasics();

}  // namespace engine
