#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/math/Math.h"

namespace engine {

// The drawing root of a user interface; switching it off hides the whole tree.
class UiRoot : public Component {
public:
    void Read(FieldReader& r) override;
    int sortOrder = 0;
    Vec2 referenceResolution{576, 1280};
    // Matches width (0) or height (1) when scaling to the screen.
    float matchWidthOrHeight = 0.5f;
    // The UI camera that the debug "toggleui" command switches.
    bool uiCameraOn = true;
};

// Opacity, interactability and input blocking for a UI subtree (multiplied down the tree).
class OpacityGroup : public Component {
public:
    void Read(FieldReader& r) override;
    float alpha = 1;
    bool interactable = true;
    bool blocksInput = true;
    // Product of this and every ancestor group.
    float EffectiveAlpha() const;
};

enum class FillMethod { None, Horizontal, Vertical, Radial360 };

class Image : public Component {
public:
    void Read(FieldReader& r) override;
    Color color = Color::White();
    std::string sprite;
    FillMethod fillMethod = FillMethod::None;
    float fillAmount = 1;
    bool raycastTarget = true;
};

// A 3D camera.
class Camera : public Component {
public:
    void Read(FieldReader& r) override;
    void OnCreated() override;
    void OnDestroyed() override;
    static Camera* Main();
    Color backgroundColor{0.2f, 0.25f, 0.3f, 1};
    float fieldOfView = 60;
    float nearClip = 0.3f;
    float farClip = 1000;
    bool isMain = true;
    int cullingMask = -1;
    int depth = 0;
};

void RegisterUiBasics();

}  // namespace engine
