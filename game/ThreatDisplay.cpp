/*
 * Once per frame the villain's state is turned into on-screen markers under one panel: the revive
 * countdown, and a marker for each officer in the villain's gauge list. Project places an officer
 * on the screen; if he is in view he takes a slot from the gauge list, otherwise EdgePoint finds a
 * border position and he takes one from the pointer list. Both slot lists only grow, and slots
 * left over in a frame are made transparent. OnFirstRun must come first, since the other steps use
 * the panel and parts it finds.
 */
#include "game/ThreatDisplay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/content/Content.h"
#include "engine/render/FrameBuilder.h"
#include "engine/ui/UiBasics.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiScreen.h"
#include "engine/ui/UiText.h"
#include "game/GameManager.h"
#include "game/PoliceController.h"
#include "game/VillainController.h"

using engine::SceneObject;
using engine::Vec2;
using engine::Vec3;

void ThreatDisplay::OnFirstRun() {
    // A layout without the panel or its parts is a content error, named at load; so are the
    // slot templates.
    panel_ = Obj()->Find(PANEL_PATH);
    countdown_ = panel_->Find("ReviveCountdown");
    countdownRing_ = countdown_->Find("Ring")->GetComponent<engine::Image>();
    countdownSeconds_ = countdown_->Find("Seconds");
    countdown_->SetActive(false);
    // Made up front, so play allocates nothing unless more officers aim at once.
    SlotAt(gauges_, PREPARED_SLOTS - 1, GAUGE_TEMPLATE);
    // Asking for the last index makes SlotAt build every slot before it too: index 5 fills the
    // list up to six.
    SlotAt(pointers_, PREPARED_SLOTS - 1, POINTER_TEMPLATE);
}

void ThreatDisplay::OnFrame() {
    const VillainController* v = VillainController::Current();
    const bool playing =
        GameManager::instance && GameManager::instance->state == GameManager::State::PLAYING;
    // Passing zero outside play, or with no villain, is what takes the countdown off the screen.
    ShowCountdown(playing && v ? v->GraceLeft() : 0);
    ShowThreats();
}

void ThreatDisplay::ShowCountdown(float secondsLeft) {
    const bool show = secondsLeft > 0;
    if (countdown_->ActiveSelf() != show) countdown_->SetActive(show);
    if (!show) return;
    char text[16];
    std::snprintf(text, sizeof text, "%.1f", static_cast<double>(secondsLeft));
    if (auto* label = countdownSeconds_ ? countdownSeconds_->GetComponent<engine::Text>() : nullptr)
        label->SetText(text);
    // The ring shows the share of the full grace still left, so half of REVIVE_GRACE fills half of
    // it.
    if (countdownRing_) countdownRing_->fillAmount = secondsLeft / VillainController::REVIVE_GRACE;
}

// Multiplies the point by three rows of the view-projection matrix by hand; the depth row is not
// needed. With no main camera or an empty screen it returns false and leaves `pixel` untouched.
bool ThreatDisplay::Project(Vec3 world, Vec2 screen, Vec2& pixel, bool& onScreen) {
    const engine::Camera* camera = engine::Camera::Main();
    onScreen = false;
    if (!camera || screen.x <= 0 || screen.y <= 0) return false;
    const engine::Mat4 vp = engine::CameraViewProjection(*camera, screen.x / screen.y);
    const float w = vp(3, 0) * world.x + vp(3, 1) * world.y + vp(3, 2) * world.z + vp(3, 3);
    const float x = vp(0, 0) * world.x + vp(0, 1) * world.y + vp(0, 2) * world.z + vp(0, 3);
    const float y = vp(1, 0) * world.x + vp(1, 1) * world.y + vp(1, 2) * world.z + vp(1, 3);
    const bool ahead = w > 1e-4f;
    // Behind the camera the direction is mirrored; the pointer still shows the side.
    const float d = ahead ? w : std::min(w, -1e-4f);
    // Maps -1..1 to 0..screen size: on a screen 1000 wide, x / d of 0.5 gives pixel 750.
    pixel = {(x / d + 1) * 0.5f * screen.x, (y / d + 1) * 0.5f * screen.y};
    onScreen = ahead && pixel.x >= 0 && pixel.x <= screen.x && pixel.y >= 0 && pixel.y <= screen.y;
    return ahead;
}

Vec2 ThreatDisplay::EdgePoint(Vec2 pixel, bool behind, Vec2 screen, float margin) {
    const Vec2 centre = screen * 0.5f;
    Vec2 d = pixel - centre;
    // Dividing by a negative w flipped both axes, so the direction is turned back here.
    if (behind) d = d * -1.0f;
    // A point at the very centre has no direction; it is sent straight down.
    if (d.Length() < 1e-3f) d = {0, -1};
    const float hx = std::max(1.0f, centre.x - margin), hy = std::max(1.0f, centre.y - margin);
    // The smaller factor belongs to the side reached first. On a 1000 x 800 screen with margin 56,
    // hx is 444 and hy 344; d = (300, 600) gives 1.48 and 0.573, so the point lands on the upper
    // band at about (672, 744).
    const float s = std::min(std::abs(d.x) > 1e-6f ? hx / std::abs(d.x) : 1e9f,
                             std::abs(d.y) > 1e-6f ? hy / std::abs(d.y) : 1e9f);
    return centre + d * s;
}

// The reference points into the vector, so it must not be kept across a later call that may grow
// the same list.
ThreatDisplay::Slot& ThreatDisplay::SlotAt(std::vector<Slot>& slots, size_t i,
                                           const char* templatePath) {
    // Slots beyond the prepared ones are made the first time that many officers aim at once.
    while (slots.size() <= i) {
        SceneObject* o =
            engine::Instantiate(*engine::Resources::LoadTemplate(templatePath), panel_.Get());
        Slot s;
        s.obj = o;
        s.fill = o->Find("Fill")->GetComponent<engine::Image>();
        s.group = o->GetComponent<engine::OpacityGroup>();
        // Hiding works through alpha alone, so a template without an opacity group is given one.
        if (!s.group) s.group = o->AddComponent<engine::OpacityGroup>();
        s.group->alpha = 0;
        o->SetName(o->GetName() + std::to_string(slots.size() + 1));
        slots.push_back(s);
    }
    return slots[i];
}

void ThreatDisplay::Hide(std::vector<Slot>& slots, size_t from) {
    // Kept switched on and made transparent: switching UI objects on and off in play would
    // allocate.
    for (size_t i = from; i < slots.size(); ++i)
        if (slots[i].group) slots[i].group->alpha = 0;
}

void ThreatDisplay::ShowThreats() {
    const VillainController* v = VillainController::Current();
    const bool alive = v && !v->isDead && !v->IsDying() && !v->HasWon() && GameManager::instance &&
                       GameManager::instance->state == GameManager::State::PLAYING;
    size_t shownGauges = 0, shownPointers = 0;
    // The drawn screen: the window's when there is one.
    const Vec2 screen{engine::UiScreen::Width(), engine::UiScreen::Height()};
    const auto* root = panel_->GetComponentInParent<engine::UiRoot>();
    const float scale = root ? std::max(1e-3f, root->ScaleFactor(screen.x, screen.y)) : 1.0f;
    // Without a living villain in play the loop runs over this empty list, both counts stay 0 and
    // the Hide calls below clear every slot.
    static const std::vector<VillainController::Gauge> none;
    for (const VillainController::Gauge& g : alive ? v->Gauges() : none) {
        if (!g.police) continue;
        Vec2 pixel;
        bool onScreen = false;
        const bool ahead = Project(g.police->Obj()->Position() + Vec3{0, GAUGE_HEIGHT, 0}, screen,
                                   pixel, onScreen);
        const float left = 1.0f - std::clamp(g.t, 0.0f, 1.0f);
        // Only the chosen list's count advances, so each list is filled from the front without
        // gaps. A slot belongs to a position in the list, not to an officer.
        Slot& s = onScreen ? SlotAt(gauges_, shownGauges++, GAUGE_TEMPLATE)
                           : SlotAt(pointers_, shownPointers++, POINTER_TEMPLATE);
        Vec2 at = pixel;
        if (!onScreen) {
            at = EdgePoint(pixel, !ahead, screen, EDGE_MARGIN);
            // The angle of d is measured from the right, hence the 90 degrees taken off: a pointer
            // at the right edge turns by -90, one at the top by 0.
            const Vec2 d = at - screen * 0.5f;
            // The arrow is drawn pointing up.
            if (SceneObject* arrow = s.obj->FindOrNull("Arrow"))
                engine::SetZAngle(arrow, std::atan2(d.y, d.x) * 57.2957795f - 90.0f);
        }
        // Positions so far are in screen pixels; the canvas is scaled, so pixel 944 at scale 2
        // becomes 472.
        if (auto* rect = s.obj->GetComponent<engine::UiRect>())
            rect->SetAnchoredPosition(at / scale);
        if (s.fill) s.fill->fillAmount = left;
        if (s.group) s.group->alpha = 1;
    }
    Hide(gauges_, shownGauges);
    Hide(pointers_, shownPointers);
}
