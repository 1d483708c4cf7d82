// The UI input system: press, release, click, drag threshold and selection.
#include "tests/unit/ui/UiFixture.h"

using namespace engine;
using uitest::UiTest;

namespace {

// Counts the pointer events its object receives.
class Recorder : public Component, public PointerDownHandler, public PointerUpHandler {
public:
    void OnPointerDown(const PointerEvent&) override { ++downs; }
    void OnPointerUp(const PointerEvent&) override { ++ups; }
    int downs = 0, ups = 0;
};

}  // namespace

TEST_F(UiTest, AClickNeedsPressAndReleaseOnTheSameButtonWithinTheDragThreshold) {
    Button* a = MakeButton(canvasObject, "A", {200, 100}, {0, 200});
    Button* b = MakeButton(canvasObject, "B", {200, 100}, {0, -200});
    int clicksA = 0, clicksB = 0;
    a->onClick.AddListener([&] { ++clicksA; });
    b->onClick.AddListener([&] { ++clicksB; });
    auto* rec = a->Obj()->AddComponent<Recorder>();
    Vec2 pa = CentreOf(a->Obj());

    Tap(pa);
    EXPECT_EQ(clicksA, 1);
    EXPECT_EQ(rec->downs, 1);
    EXPECT_EQ(rec->ups, 1);

    // Released over another button: the pressed one gets its up event, nobody clicks.
    Press(pa);
    Input::FingerMove(0, CentreOf(b->Obj()));
    Release();
    EXPECT_EQ(clicksA, 1);
    EXPECT_EQ(clicksB, 0);
    EXPECT_EQ(rec->ups, 2);

    // A small wobble clicks; a move past the threshold is a drag and does not.
    UiInput::SetDragThreshold(10);
    Press(pa);
    Input::FingerMove(0, pa + Vec2{8, 0});
    Frames(1);
    Release();
    EXPECT_EQ(clicksA, 2);
    Press(pa);
    Input::FingerMove(0, pa + Vec2{11, 0});
    Frames(1);
    Input::FingerMove(0, pa);
    Frames(1);
    Release();
    EXPECT_EQ(clicksA, 2);

    // Down and up latched in the same frame still click once.
    Input::FingerDown(0, pa);
    Input::FingerUp(0);
    Frames(1);
    EXPECT_EQ(clicksA, 3);
}

TEST_F(UiTest, ANonInteractableButtonStillGetsPressEventsButNoClick) {
    Button* a = MakeButton(canvasObject, "A", {200, 100});
    int clicks = 0;
    a->onClick.AddListener([&] { ++clicks; });
    auto* rec = a->Obj()->AddComponent<Recorder>();
    struct Case {
        const char* what;
        bool ownFlag, groupFlag;
        int clicks;
    };
    const Case cases[] = {{"interactable", true, true, 1},
                          {"button switched off", false, true, 0},
                          {"group above switched off", true, false, 0}};
    auto* group = canvasObject->AddComponent<OpacityGroup>();
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        clicks = 0;
        a->interactable = c.ownFlag;
        group->interactable = c.groupFlag;
        int downs = rec->downs;
        Tap(CentreOf(a->Obj()));
        EXPECT_EQ(clicks, c.clicks);
        EXPECT_EQ(rec->downs, downs + 1);
        EXPECT_EQ(TakesInput(a->Obj()), c.clicks == 1);
    }
}

TEST_F(UiTest, APressSelectsTheControlUnderItAndAPressElsewhereClearsIt) {
    Button* a = MakeButton(canvasObject, "A", {200, 100});
    auto* label = Rect(canvasObject, "Label", {200, 100}, {0.5f, 0.5f}, {0, 300});
    label->AddComponent<Image>();
    auto* icon = Rect(a->Obj(), "Icon", {50, 50});
    icon->AddComponent<Image>();

    // A press on a child picture selects the button it belongs to, and clicks it.
    int clicks = 0;
    a->onClick.AddListener([&] { ++clicks; });
    Tap(CentreOf(icon));
    EXPECT_EQ(UiInput::SelectedObject(), a->Obj());
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(UiInput::PressTargetAt(CentreOf(icon)), a->Obj());
    // UI without a control: over UI, nothing selected.
    Tap(CentreOf(label));
    EXPECT_EQ(UiInput::SelectedObject(), nullptr);
    EXPECT_TRUE(UiInput::IsPointerOverUiObject(CentreOf(label)));
    EXPECT_EQ(UiInput::PressTargetAt(CentreOf(label)), nullptr);
    Tap({5, 5});
    EXPECT_FALSE(UiInput::IsPointerOverUiObject({5, 5}));
}

TEST_F(UiTest, HandlersThatDestroyTheirButtonDoNotCrashTheDispatch) {
    Button* a = MakeButton(canvasObject, "A", {200, 100});
    a->Obj()->AddComponent<Recorder>();
    int clicks = 0;
    a->onClick.AddListener([&] {
        ++clicks;
        a->Obj()->Destroy();
    });
    a->onClick.AddListener([&] { ++clicks; });
    Tap(CentreOf(a->Obj()));
    EXPECT_EQ(clicks, 1);
    Tap({540, 960});
    EXPECT_TRUE(RaycastUi({540, 960}).empty());
}
