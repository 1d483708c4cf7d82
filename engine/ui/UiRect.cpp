/*
 * Turns anchors, pivot and size delta into actual sizes and corner offsets, and reads and writes
 * the z turn of an object. Position is kept in the scene object's transform, not here, so moving
 * the object and setting the anchored position are the same act. Size and RectSizeOf call each
 * other up the parents until the top UI root supplies the screen size in UI units.
 */
#include "engine/ui/UiRect.h"

#include <cmath>

#include "engine/content/Content.h"
#include "engine/ui/UiScreen.h"
#include "engine/ui/UiTree.h"

namespace engine {

void UiRect::Read(FieldReader& r) {
    r.Optional("anchorMin", anchorMin);
    r.Optional("anchorMax", anchorMax);
    // One anchor point for both corners.
    Vec2 anchor;
    // Read after the two corners, so it overrides both.
    if (r.Optional("anchor", anchor)) anchorMin = anchorMax = anchor;
    r.Optional("pivot", pivot);
    r.Optional("size", sizeDelta);
    Vec2 p;
    if (r.Optional("anchoredPosition", p)) SetAnchoredPosition(p);
}

Vec2 UiRect::AnchoredPosition() const {
    Vec3 p = Obj()->LocalPosition();
    return {p.x, p.y};
}

void UiRect::SetAnchoredPosition(Vec2 p) {
    Vec3 l = Obj()->LocalPosition();
    Obj()->SetLocalPosition({p.x, p.y, l.z});
}

Vec2 UiRect::OffsetMin() const {
    Vec2 a = AnchoredPosition();
    return {a.x - sizeDelta.x * pivot.x, a.y - sizeDelta.y * pivot.y};
}

Vec2 UiRect::OffsetMax() const {
    Vec2 a = AnchoredPosition();
    return {a.x + sizeDelta.x * (1 - pivot.x), a.y + sizeDelta.y * (1 - pivot.y)};
}

void UiRect::SetOffsetMin(Vec2 v) {
    // Taken before sizeDelta changes, to hold the opposite corner still: a 100 wide rectangle
    // centred at 0 and given a left offset of -30 becomes 80 wide at 10.
    Vec2 max = OffsetMax();
    sizeDelta = max - v;
    SetAnchoredPosition({v.x + sizeDelta.x * pivot.x, v.y + sizeDelta.y * pivot.y});
}

void UiRect::SetOffsetMax(Vec2 v) {
    Vec2 min = OffsetMin();
    sizeDelta = v - min;
    SetAnchoredPosition({min.x + sizeDelta.x * pivot.x, min.y + sizeDelta.y * pivot.y});
}

Vec2 UiRect::Size() const {
    Vec2 parent = Obj()->GetParent() ? RectSizeOf(Obj()->GetParent()) : Vec2{0, 0};
    // Anchors 0 to 1 in a 400 wide parent with a sizeDelta of -20 give 380.
    return {(anchorMax.x - anchorMin.x) * parent.x + sizeDelta.x,
            (anchorMax.y - anchorMin.y) * parent.y + sizeDelta.y};
}

void UiRect::SetSize(Vec2 size) {
    Vec2 now = Size();
    sizeDelta = sizeDelta + (size - now);
}

Vec2 RectSizeOf(const SceneObject* o) {
    if (!o) return {0, 0};
    const UiRoot* top = TopUiRootOf(o);
    // Tested first, so a UiRect on the top root has no say in its size.
    if (top && top->Obj() == o) {
        float s = top->ScaleFactor(UiScreen::Width(), UiScreen::Height());
        return {UiScreen::Width() / s, UiScreen::Height() / s};
    }
    if (auto* r = FindUiPart<UiRect>(o)) return r->Size();
    return RectSizeOf(o->GetParent());
}

float ZAngle(const SceneObject* o) {
    Quat q = o->LocalRotation();
    // Most of the UI is not turned at all.
    if (q.z == 0) return 0;
    float a = 2.0f * std::atan2(q.z, q.w) * RAD2DEG;
    a = std::fmod(a, 360.0f);
    // A turn of -90 degrees is reported as 270.
    if (a < 0) a += 360.0f;
    return a;
}

void SetZAngle(SceneObject* o, float degrees) {
    o->SetLocalRotation(Quat::AngleAxis(degrees, Vec3::Forward()));
}

}  // namespace engine
