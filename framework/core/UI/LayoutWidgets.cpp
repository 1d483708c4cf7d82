/*
 * Fits UI elements to the screen and to their own rectangles. The safe-area classes convert screen
 * pixels to reference units through CanvasScale, then shift or size a rectangle. The image classes
 * derive a pixel density or a texture repeat from the rectangle's size, so they have to run again
 * when that size changes; the rounded ones do so once, a frame after their first run. The frame
 * counter and the ad icon stand apart from this.
 */
#include "framework/core/UI/LayoutWidgets.h"

#include <algorithm>
#include <cmath>

#include "engine/content/Content.h"
#include "engine/time/Time.h"
#include "framework/core/App.h"

using engine::UiRect;
using engine::Vec2;

namespace {
// The scaling rule of the nearest UI root above, when there is one.
const engine::UiRoot* ScalingRootAbove(const engine::SceneObject* o) {
    // The search starts at the object itself and passes over roots that don't scale with the
    // screen.
    for (const engine::SceneObject* p = o; p; p = p->GetParent())
        if (auto* r = p->GetComponent<engine::UiRoot>(); r && r->scaleWithScreenSize) return r;
    return nullptr;
}

// Reference units per screen pixel: a reference height of 1280 on a screen 2560 pixels high gives
// 0.5. Without a scaling root, pixels and units are the same.
float CanvasScale(const engine::SceneObject* o) {
    const engine::UiRoot* root = ScalingRootAbove(o);
    return root ? root->referenceResolution.y / engine::UiScreen::Height() : 1.0f;
}
}  // namespace

// ---- SafeAreaUiElement

engine::PixelRect SafeAreaUiElement::GetSafeArea() {
    return engine::UiScreen::SafeArea();
}

float SafeAreaUiElement::GetCanvasScale() const {
    return CanvasScale(Obj());
}

float SafeAreaUiElement::GetNotchedMarginOffset() const {
    const engine::UiRoot* root = ScalingRootAbove(Obj());
    if (!root) return NOTCHED_MARGIN_OFFSET;
    // Keeps the margin in proportion to the layout: 13 units at a reference height of 1280, 19.5
    // at 1920.
    return root->referenceResolution.y * NOTCHED_MARGIN_OFFSET /
           NOTCHED_MARGIN_OFFSET_REFERENCE_HEIGHT;
}

void SafeAreaUiElement::Adjust() {
    rectTransform = Obj()->GetComponent<UiRect>();
    if (!rectTransform) return;
    engine::PixelRect a = GetSafeArea();
    float h = engine::UiScreen::Height(), w = engine::UiScreen::Width();
    float s = GetCanvasScale();
    // The safe area is measured from the bottom left, so the top and right insets are what remains
    // up to the screen's height and width.
    AdjustTop((h - a.yMax()) * s);
    AdjustBottom(a.y * s);
    AdjustLeft(a.x * s);
    AdjustRight((w - a.xMax()) * s);
}

// Acts only on an element anchored to the top edge, and only if there is an inset. With an inset
// of 44 and a margin of 13, a stretched element has its top edge lowered by 31, while one with a
// fixed height moves down by 31 as a whole. The other three sides mirror this.
void SafeAreaUiElement::AdjustTop(float offset) {
    UiRect* r = rectTransform.Get();
    if (!r || offset == 0 || r->anchorMax.y != 1) return;
    float m = GetNotchedMarginOffset();
    if (r->anchorMin.y != r->anchorMax.y)
        AddOffsetMax(0, m - offset);
    else
        AddPosition(0, m - offset);
}

void SafeAreaUiElement::AdjustBottom(float offset) {
    UiRect* r = rectTransform.Get();
    if (!r || offset == 0 || r->anchorMin.y != 0) return;
    float m = GetNotchedMarginOffset();
    if (r->anchorMin.y != r->anchorMax.y)
        AddOffsetMin(0, offset - m);
    else
        AddPosition(0, offset - m);
}

void SafeAreaUiElement::AdjustLeft(float offset) {
    UiRect* r = rectTransform.Get();
    if (!r || offset == 0 || r->anchorMin.x != 0) return;
    float m = GetNotchedMarginOffset();
    if (r->anchorMin.x != r->anchorMax.x)
        AddOffsetMin(offset - m, 0);
    else
        AddPosition(offset - m, 0);
}

void SafeAreaUiElement::AdjustRight(float offset) {
    UiRect* r = rectTransform.Get();
    if (!r || offset == 0 || r->anchorMax.x != 1) return;
    float m = GetNotchedMarginOffset();
    if (r->anchorMin.x != r->anchorMax.x)
        AddOffsetMax(m - offset, 0);
    else
        AddPosition(m - offset, 0);
}

// This and the two offset helpers use rectTransform unchecked, so it must be set before they are
// called.
void SafeAreaUiElement::AddPosition(float x, float y) {
    Vec2 p = rectTransform->AnchoredPosition();
    rectTransform->SetAnchoredPosition({p.x + x, p.y + y});
}

void SafeAreaUiElement::AddOffsetMin(float x, float y) {
    Vec2 o = rectTransform->OffsetMin();
    rectTransform->SetOffsetMin({o.x + x, o.y + y});
}

void SafeAreaUiElement::AddOffsetMax(float x, float y) {
    Vec2 o = rectTransform->OffsetMax();
    rectTransform->SetOffsetMax({o.x + x, o.y + y});
}

// ---- SafeAreaIndicator

float SafeAreaIndicator::GetCanvasScale() const {
    return CanvasScale(Obj());
}

void SafeAreaIndicator::OnFirstRun() {
    auto* r = Obj()->GetComponent<UiRect>();
    if (!r) return;
    engine::PixelRect a = SafeAreaUiElement::GetSafeArea();
    float s = GetCanvasScale();
    r->SetAnchoredPosition({a.x * s, a.y * s});
    r->sizeDelta = {a.width * s, a.height * s};
}

// ---- RoundedImage

void RoundedImage::Read(engine::FieldReader& r) {
    r.Optional("roundness", roundness);
}

void RoundedImage::OnFirstRun() {
    UpdateSprite();
    // Again once the layout has settled.
    StartRoutine(UpdateNextFrame());
}

engine::Routine RoundedImage::UpdateNextFrame() {
    co_await engine::NextFrame();
    UpdateSprite();
}

// Corners shrink as pixel density grows, so the multiplier works out as 200 / (shorter side *
// roundness). A side of 100 gives 2 at roundness 1 and 4 at 0.5, which halves the corners. The
// small minimums prevent division by zero.
void RoundedImage::UpdateSprite() {
    auto* image = Obj()->GetComponent<engine::Image>();
    if (!image) return;
    Vec2 size = engine::RectSizeOf(Obj());
    float d = std::max(0.001f, std::min(size.x, size.y));
    float p = image->ShownPixelsPerUnit();
    float q = std::max(1e-4f, p / d * 200 * 1 / std::max(0.001f, roundness));
    if (image->pixelsPerUnitMultiplier != q / p) {
        image->pixelsPerUnitMultiplier = q / p;
        image->SetAllDirty();
    }
}

// The inverse of UpdateSprite, taking the full density, not the multiplier. With a shown density
// of 100 and a side of 100, a ppu of 400 gives 200 / 400 = 0.5.
float RoundedImage::GetRoundnessFromPpu(float ppu) const {
    if (ppu < 1e-4f) return 1;
    auto* image = Obj()->GetComponent<engine::Image>();
    float p = image ? image->ShownPixelsPerUnit() : engine::Image::REFERENCE_PIXELS_PER_UNIT;
    Vec2 size = engine::RectSizeOf(Obj());
    float d = std::max(0.001f, std::min(size.x, size.y));
    return std::clamp(1 / std::max(0.001f, ppu / (p / d * 200)), 0.0f, 1.0f);
}

// ---- RoundedOutline

void RoundedOutline::Read(engine::FieldReader& r) {
    r.OptionalRef("target", target);
}

void RoundedOutline::OnFirstRun() {
    UpdateSprite();
    StartRoutine(UpdateNextFrame());
}

engine::Routine RoundedOutline::UpdateNextFrame() {
    co_await engine::NextFrame();
    UpdateSprite();
}

float RoundedOutline::GetMinDimensions(const engine::SceneObject* o) {
    Vec2 size = engine::RectSizeOf(o);
    return std::max(0.001f, std::min(size.x, size.y));
}

void RoundedOutline::UpdateSprite() {
    auto* image = Obj()->GetComponent<engine::Image>();
    if (!image || !target) return;
    float dOwn = GetMinDimensions(Obj());
    float dTarget = GetMinDimensions(target->Obj());
    // Scales the target's roundness by the ratio of the shorter sides. A target of 100 with
    // roundness 0.5 and an outline of 110 give 0.55, so the larger outline gets slightly larger
    // corners.
    float r = std::clamp(dOwn / dTarget * target->roundness, 0.0f, 1.0f);
    float p = image->ShownPixelsPerUnit();
    float q = std::max(1e-4f, p / dOwn * 200 * 1 / std::max(0.001f, r));
    if (image->pixelsPerUnitMultiplier != q / p) {
        image->pixelsPerUnitMultiplier = q / p;
        image->SetAllDirty();
    }
}

// ---- ImagePpuModifier

void ImagePpuModifier::Read(engine::FieldReader& r) {
    r.Optional("ppuScale", ppuScale);
    if (ppuScale <= 0) r.Fail("ppuScale", "must be above 0");
}

void ImagePpuModifier::OnFirstRun() {
    UpdateSprite();
}

void ImagePpuModifier::OnDestroyed() {
    CleanUp();
}

void ImagePpuModifier::UpdateSprite() {
    // An existing override is kept even if ppuScale has changed; CleanUp must come first to get a
    // new one.
    if (createdSprite) return;
    auto* image = Obj()->GetComponent<engine::Image>();
    if (!image) return;
    createdSprite = std::make_shared<engine::SpriteOverride>(
        engine::SpriteOverride{image->sprite, GetPpu(), image->spriteBorder});
    image->overrideSprite = createdSprite;
    image->SetAllDirty();
}

void ImagePpuModifier::CleanUp() {
    if (!createdSprite) return;
    // Clears the override only if it is still the one made here, so one set by other code stays.
    if (auto* image = Obj()->GetComponent<engine::Image>();
        image && image->overrideSprite == createdSprite) {
        image->overrideSprite.reset();
        image->SetAllDirty();
    }
    createdSprite.reset();
}

void ImagePpuModifier::SetPpuScale(float scale) {
    ppuScale = scale;
    // The sprite made for the old scale would otherwise stay.
    CleanUp();
    UpdateSprite();
}

// Starts from the sprite's own density, not the overridden one, so repeated scale changes don't
// multiply up.
float ImagePpuModifier::GetPpu() const {
    auto* image = Obj()->GetComponent<engine::Image>();
    return (image ? image->spritePixelsPerUnit : engine::Image::REFERENCE_PIXELS_PER_UNIT) *
           ppuScale;
}

// ---- TiledTextureRawImage

void TiledTextureRawImage::OnEnabled() {
    SizeToParent();
}

void TiledTextureRawImage::SizeToParent(float) {
    auto* raw = Obj()->GetComponent<engine::RawImage>();
    if (!raw) return;
    Vec2 size = engine::RectSizeOf(Obj());
    if (size.y <= 0) return;
    // Measures this object's own rectangle. At 400 by 50 with a uvHeight of 1, uvWidth becomes 4:
    // four tiles of 100 by 50.
    raw->uvWidth = size.x / size.y * 0.5f * raw->uvHeight;
}

// ---- FpsMeter

int FpsMeter::DisplayedValue(int frames, float seconds) {
    if (seconds <= 0) return MAX_CACHED_NUMBER;
    // Adding 0.5 before the cut rounds to nearest. The clamp keeps the result a valid index: 100
    // frames in 0.5 s is 200, shown as 120.
    int v = static_cast<int>(static_cast<float>(frames) / seconds + 0.5f);
    return std::clamp(v, 0, MAX_CACHED_NUMBER);
}

void FpsMeter::BuildStrings() {
    for (int i = 0; i <= MAX_CACHED_NUMBER; ++i)
        cachedNumberStrings[static_cast<size_t>(i)] = std::to_string(i);
    built_ = true;
}

void FpsMeter::OnFirstRun() {
    if (!built_) BuildStrings();
}

void FpsMeter::OnEnabled() {
    if (!built_) BuildStrings();
    if (!text) text = Obj()->GetComponentInChildren<engine::Text>(true);
    StartRoutine(Measure());
}

engine::Routine FpsMeter::Measure() {
    int frames = 0;
    float time = 0;
    while (true) {
        co_await engine::NextFrame();
        ++frames;
        // Unscaled time keeps the reading right when game time is slowed. The division uses the
        // time really elapsed, which can exceed the interval.
        time += engine::Time::UnscaledDeltaTime();
        if (time >= UPDATE_INTERVAL) {
            if (text)
                text->SetText(
                    cachedNumberStrings[static_cast<size_t>(DisplayedValue(frames, time))]);
            frames = 0;
            time = 0;
        }
    }
}

// ---- AdIcon

void AdIcon::OnFirstRun() {
    SetIconActive(App::GetTargetStore() != App::Store::GOOGLE_PLAY);
}

void AdIcon::SetIconActive(bool active) {
    // Disables the image component, not the object, since that would hide the child "Text" as
    // well.
    if (auto* image = Obj()->GetComponent<engine::Image>()) image->SetEnabled(active);
    if (engine::SceneObject* t = Obj()->FindOrNull("Text")) t->SetActive(!active);
}
