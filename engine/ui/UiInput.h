#pragma once

#include "engine/core/World.h"
#include "engine/ui/UiControls.h"

namespace engine {

// The UI input system: turns the primary pointer into pointer-down, pointer-up and click
// events on UI objects, keeps the selected control and the drag threshold.
//
// A press goes to the topmost object under the pointer (RaycastUi) and, for each kind of
// event, to the nearest object at or above it that has a handler for it. The up event goes
// where the down went; the click fires when the pointer is released over the same click
// handler and did not move further than the drag threshold.
class UiInput : public FrameSystem {
public:
    static constexpr int DEFAULT_DRAG_THRESHOLD = 10;

    static UiInput& Get();
    // Runs the system each frame right after the engine's input is latched.
    static void Install();
    void RunPhase(Phase phase) override;

    // Pixels a press may move and still click.
    static int DragThreshold() { return Get().dragThreshold_; }
    static void SetDragThreshold(int pixels) { Get().dragThreshold_ = pixels < 0 ? 0 : pixels; }
    // The control selected by the last press (none after pressing elsewhere).
    static SceneObject* SelectedObject() { return Get().selected_.Get(); }
    static bool IsPointerOverUiObject(Vec2 screenPoint);
    // The primary pointer's press went down on a UI control; true from that frame until the
    // next press, so a press and release within one frame still counts as the UI's.
    static bool PressBeganOnUi() { return Get().pressBeganOnUi_; }
    // The object a press at this point would act on: the nearest one at or above the topmost
    // hit that takes pointer presses or clicks; none when nothing there does.
    static SceneObject* PressTargetAt(Vec2 screenPoint);
    // Forgets presses, selection and the threshold (tests).
    void Reset();

private:
    void PointerDown(Vec2 p);
    void PointerUp(Vec2 p);

    int dragThreshold_ = DEFAULT_DRAG_THRESHOLD;
    Ref<SceneObject> selected_;
    Ref<SceneObject> downTarget_, upTarget_, clickTarget_;
    Vec2 pressPosition_;
    bool pressing_ = false;
    bool dragged_ = false;
    bool pressBeganOnUi_ = false;
};

}  // namespace engine
