#pragma once

#include <array>
#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/ui/UiBasics.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiScreen.h"
#include "engine/ui/UiText.h"
#include "framework/core/UI/UiElement.h"

// Moves or stretches an edge-anchored element out of the screen's unsafe areas (notches,
// rounded corners, system bars). Layouts already keep a margin of 13 reference units from
// the edges; only the part of an unsafe area beyond that margin moves the element.
class SafeAreaUiElement : public engine::Component {
public:
    static constexpr float NOTCHED_MARGIN_OFFSET = 13;
    static constexpr float NOTCHED_MARGIN_OFFSET_REFERENCE_HEIGHT = 1280;

    // Adds to the current layout: run once per element.
    void Adjust();

    static engine::PixelRect GetSafeArea();
    float GetCanvasScale() const;
    void AdjustTop(float offset);
    void AdjustBottom(float offset);
    void AdjustLeft(float offset);
    void AdjustRight(float offset);
    float GetNotchedMarginOffset() const;
    void AddPosition(float x, float y);
    void AddOffsetMin(float x, float y);
    void AddOffsetMax(float x, float y);

    engine::Ref<engine::UiRect> rectTransform;
};

// Covers the safe area, for checking layouts.
class SafeAreaIndicator : public engine::Component {
public:
    void OnFirstRun() override;
    float GetCanvasScale() const;
};

// Gives a nine-sliced rounded sprite corners in proportion to the rectangle's shorter side.
class RoundedImage : public engine::Component {
public:
    void Read(engine::FieldReader& r) override;
    void OnFirstRun() override;
    void UpdateSprite();
    float GetRoundness() const { return roundness; }
    float GetRoundnessFromPpu(float ppu) const;

    float roundness = 1;

private:
    engine::Routine UpdateNextFrame();
};

// An outline image behind a rounded image, rounded to match it.
class RoundedOutline : public engine::Component {
public:
    void Read(engine::FieldReader& r) override;
    void OnFirstRun() override;
    void UpdateSprite();
    static float GetMinDimensions(const engine::SceneObject* target);

    engine::Ref<RoundedImage> target;

private:
    engine::Routine UpdateNextFrame();
};

// Shows the image's sprite at a scaled pixel density, without replacing it.
class ImagePpuModifier : public engine::Component {
public:
    void Read(engine::FieldReader& r) override;
    void OnFirstRun() override;
    void OnDestroyed() override;
    void UpdateSprite();
    void CleanUp();
    void SetPpuScale(float scale);
    float GetPpu() const;

    float ppuScale = 1;
    std::shared_ptr<engine::SpriteOverride> createdSprite;
};

// Tiles a texture across a bar, each tile twice as wide as high.
class TiledTextureRawImage : public engine::Component {
public:
    void OnEnabled() override;
    void SizeToParent(float padding = 0);
};

// Frames per second, from 121 prepared labels.
class FpsMeter : public UiElement {
public:
    static constexpr int MAX_CACHED_NUMBER = 120;
    static constexpr float UPDATE_INTERVAL = 0.5f;

    void OnFirstRun() override;
    void OnEnabled() override;
    // The label index for a count of frames over a time: rounded, within 0..120.
    static int DisplayedValue(int frames, float seconds);

    std::array<std::string, MAX_CACHED_NUMBER + 1> cachedNumberStrings;
    engine::Ref<engine::Text> text;

private:
    void BuildStrings();
    engine::Routine Measure();
    bool built_ = false;
};

// The ad icon on ad buttons; a Google Play build shows the button's "Text" instead.
class AdIcon : public engine::Component {
public:
    void OnFirstRun() override;
    void SetIconActive(bool active);
};

// The white flash on winning.
class Flash : public UiElement {};

// Blocks input while a rewarded ad is fetched.
class WaitOverlay : public UiElement {
public:
    bool HandleBackButton() override { return true; }
};
