#pragma once

// How to draw the UI.
//
// Every top-level UiRoot (enabled, uiCameraOn, with no UiRoot above it) is one layer of the
// screen; layers are drawn in ascending sortOrder. BuildUiDrawList() returns everything to
// draw, already in back-to-front order (roots by sortOrder, then depth first in child
// order, a parent before its children), with rectangles in screen pixels (origin
// bottom-left, y up) and colours whose alpha already includes every OpacityGroup above.
// Draw each item as:
//   - Image: the sprite (or a plain quad when the sprite name is empty) stretched over
//     `rect`, tinted by `color`; Sliced images keep corners of `cornerRadius` pixels
//     (rounded panels); Filled images are cut by fillMethod/fillAmount (Radial360 starts
//     at the top, clockwise unless fillClockwise is false).
//   - RawImage: the texture through its UV rectangle, tinted by `color`.
//   - Text: the shown text (Text::ShownText) at fontSize * pixelScale pixels, in the
//     label's font, aligned by `alignment` inside `rect`, lines split at '\n'.
// Rotate the item by `rotation` degrees (counter-clockwise) about `pivotPoint`.
// Nothing here depends on how the drawing is done; UiScreen gives the screen size.

#include <ostream>
#include <string>
#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/ui/UiBasics.h"
#include "engine/ui/UiScreen.h"
#include "engine/ui/UiText.h"

namespace engine {

// How one UI object's local units map onto the screen.
struct UiFrame {
    Vec2 origin;       // screen position of the object's pivot, pixels
    Vec2 scale{1, 1};  // pixels per local unit, ancestors' and own scale included
    float rotation = 0;
    Vec2 size;  // rectangle size in local units
    Vec2 pivot{0.5f, 0.5f};
    // The rectangle in screen pixels (normalised when a scale is negative).
    PixelRect Rect() const;
    // A screen point in the rectangle's local units, origin at its lower-left corner.
    Vec2 ToLocal(Vec2 screenPoint) const;
};

// The UiRoot that lays `o` out: the topmost one at or above it; null when none.
const UiRoot* TopUiRootOf(const SceneObject* o);
// False when `o` is not under a UI root.
bool ComputeUiFrame(const SceneObject* o, UiFrame& out);
// The screen rectangle of a UI object; empty when it is not under a UI root.
PixelRect ScreenRectOf(const SceneObject* o);
// Product of the opacity group alphas at and above `o`.
float EffectiveOpacity(const SceneObject* o);
// Drawn on screen: active, every UI root above it enabled and on, not fully transparent,
// not collapsed to zero size by its scale.
bool IsShownOnScreen(const SceneObject* o);

struct UiDrawItem {
    enum class Kind { Image, RawImage, Text };
    Kind kind = Kind::Image;
    const SceneObject* object = nullptr;
    const UiRoot* root = nullptr;  // the topmost root it is drawn under
    const Image* image = nullptr;
    const RawImage* rawImage = nullptr;
    const Text* text = nullptr;
    PixelRect rect;
    Vec2 pivotPoint;
    float rotation = 0;
    Color color;
    float pixelScale = 1;    // screen pixels per UI unit (font sizes, outlines)
    float cornerRadius = 0;  // pixels, sliced images
};

// Everything to draw this frame, back to front.
std::vector<UiDrawItem> BuildUiDrawList();
// The same into `out`, reusing its storage.
void BuildUiDrawList(std::vector<UiDrawItem>& out);

// Every UI object that catches a pointer at `screenPoint`, topmost first: an enabled image,
// raw image or raycast text whose rectangle holds the point, with no opacity group above
// it that lets input through, on an active object under an enabled root.
std::vector<SceneObject*> RaycastUi(Vec2 screenPoint);

// The root layers in draw order (lowest sortOrder first).
std::vector<UiRoot*> DrawnUiRoots();
void DrawnUiRoots(std::vector<UiRoot*>& out);

// Whether a press on `o` reaches a handler that would act on it.
bool TakesInput(const SceneObject* o);

// One line per shown UI object under `root`: "ui PATH input=0|1 rect=X,Y,W,H" (screen
// pixels, rounded), ` color=R,G,B,A` for images (their own colour, three decimals), plus
// ` text="..." ink=W` for labels (line breaks as \n, quotes as \"; W the widest line's
// drawn width in pixels). PATH is relative to `root`.
void DumpUiTree(const SceneObject* root, std::ostream& out);

}  // namespace engine
