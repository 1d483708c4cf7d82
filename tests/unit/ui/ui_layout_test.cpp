// Screen rectangles, draw order, hit tests and the dump of the UI data model.
#include <sstream>

#include "tests/unit/ui/UiFixture.h"

using namespace engine;
using uitest::UiTest;

namespace {

void ExpectRect(const PixelRect& r, float x, float y, float w, float h) {
    EXPECT_NEAR(r.x, x, 0.01f);
    EXPECT_NEAR(r.y, y, 0.01f);
    EXPECT_NEAR(r.width, w, 0.01f);
    EXPECT_NEAR(r.height, h, 0.01f);
}

}  // namespace

TEST(UiScaleFactor, FollowsTheReferenceHeightOnEveryTargetScreen) {
    struct Case {
        float w, h, match, scale;
    };
    const Case cases[] = {
        {576, 1280, 1, 1},        {540, 960, 1, 0.75f},    {1080, 1920, 1, 1.5f},
        {1440, 3120, 1, 2.4375f}, {1080, 1920, 0, 1.875f}, {1152, 1280, 0.5f, std::sqrt(2.0f)},
    };
    for (auto& c : cases) {
        UiRoot root;
        root.scaleWithScreenSize = true;
        root.matchWidthOrHeight = c.match;
        EXPECT_NEAR(root.ScaleFactor(c.w, c.h), c.scale, 1e-4f) << c.w << "x" << c.h;
    }
    UiRoot unscaled;
    EXPECT_EQ(unscaled.ScaleFactor(1080, 1920), 1.0f);
}

TEST_F(UiTest, RectanglesFollowAnchorsPivotOffsetsAndScale) {
    // 1080 x 1920 at 1.5 pixels per unit: the root is 720 x 1280 units.
    auto* topLeft = Rect(canvasObject, "TopLeft", {96, 96}, {0, 1}, {61, -61});
    ExpectRect(ScreenRectOf(topLeft), (61 - 48) * 1.5f, 1920 - (61 + 48) * 1.5f, 144, 144);

    auto* bar = Rect(canvasObject, "Bar", {0, 100}, {0, 0});
    auto* r = bar->GetComponent<UiRect>();
    r->anchorMax = {1, 0};
    r->pivot = {0.5f, 0};
    ExpectRect(ScreenRectOf(bar), 0, 0, 1080, 150);

    // Offsets move one corner and keep the other.
    r->SetOffsetMax({r->OffsetMax().x, r->OffsetMax().y + 20});
    ExpectRect(ScreenRectOf(bar), 0, 0, 1080, 180);
    r->SetOffsetMin({r->OffsetMin().x + 10, r->OffsetMin().y});
    ExpectRect(ScreenRectOf(bar), 15, 0, 1065, 180);

    // A child is laid out in its parent's rectangle and scaled with it about the pivot.
    auto* panel = Rect(canvasObject, "Panel", {400, 200}, {0.5f, 0.5f});
    auto* child = Rect(panel, "Child", {100, 50}, {1, 1}, {-50, -25});
    ExpectRect(ScreenRectOf(child), 690, 1035, 150, 75);
    panel->SetLocalScale({0.5f, 0.5f, 1});
    ExpectRect(ScreenRectOf(panel), 540 - 150, 960 - 75, 300, 150);
    ExpectRect(ScreenRectOf(child), 615, 997.5f, 75, 37.5f);
    // Without a rectangle an object fills its parent.
    auto* plain = SceneObject::Create("Plain", child);
    EXPECT_EQ(ScreenRectOf(plain), ScreenRectOf(child));
    EXPECT_EQ(RectSizeOf(canvasObject), (Vec2{720, 1280}));
}

TEST_F(UiTest, DrawListIsBackToFrontWithOpacityMultipliedDown) {
    auto* overlayObj = SceneObject::Create("Overlay");
    auto* overlay = overlayObj->AddComponent<UiRoot>();
    overlay->sortOrder = 100;
    overlayObj->AddComponent<Image>()->color = {0, 0, 0, 1};

    auto* a = Rect(canvasObject, "A", {100, 100});
    a->AddComponent<OpacityGroup>()->alpha = 0.5f;
    a->AddComponent<Image>()->color = {1, 1, 1, 0.8f};
    auto* b = Rect(a, "B", {50, 50});
    b->AddComponent<OpacityGroup>()->alpha = 0.5f;
    b->AddComponent<Text>()->text = "hi";
    auto* hidden = Rect(canvasObject, "Hidden", {10, 10});
    hidden->AddComponent<Image>();
    hidden->SetActive(false);

    auto items = BuildUiDrawList();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].object, a);
    EXPECT_NEAR(items[0].color.a, 0.4f, 1e-6f);
    EXPECT_EQ(items[1].object, b);
    EXPECT_EQ(items[1].kind, UiDrawItem::Kind::Text);
    EXPECT_NEAR(items[1].color.a, 0.25f, 1e-6f);
    EXPECT_FLOAT_EQ(items[1].pixelScale, 1.5f);
    // The root with the higher sort order is drawn last, over everything.
    EXPECT_EQ(items[2].object, overlayObj);

    // A disabled root draws nothing; a camera switched off neither.
    overlay->SetEnabled(false);
    canvas->uiCameraOn = false;
    EXPECT_TRUE(BuildUiDrawList().empty());
}

TEST_F(UiTest, HitTestsFindTheTopmostObjectThatCatchesThePointer) {
    auto* back = Rect(canvasObject, "Back", {400, 400});
    back->AddComponent<Image>();
    auto* front = Rect(canvasObject, "Front", {100, 100});
    front->AddComponent<Image>();
    auto* label = Rect(front, "Label", {100, 100});
    label->AddComponent<Text>()->text = "not a target";
    Vec2 centre{540, 960};

    auto hits = RaycastUi(centre);
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0], front);
    EXPECT_EQ(hits[1], back);
    // Outside the front one only the back one is hit.
    EXPECT_EQ(RaycastUi({540 + 200, 960}).front(), back);
    EXPECT_TRUE(RaycastUi({10, 10}).empty());

    // A group that lets input through takes its subtree out of hit tests.
    auto* g = front->AddComponent<OpacityGroup>();
    g->blocksInput = false;
    EXPECT_EQ(RaycastUi(centre).front(), back);
    g->blocksInput = true;
    front->GetComponent<Image>()->raycastTarget = false;
    EXPECT_EQ(RaycastUi(centre).front(), back);
    // Collapsed to nothing by its scale: not hit.
    front->GetComponent<Image>()->raycastTarget = true;
    front->SetLocalScale({0, 0, 1});
    EXPECT_EQ(RaycastUi(centre).front(), back);
    canvas->SetEnabled(false);
    EXPECT_TRUE(RaycastUi(centre).empty());
}

TEST_F(UiTest, DumpListsShownObjectsWithInputAndEscapedText) {
    auto* menu = Rect(canvasObject, "Menu", {400, 400});
    auto* button = MakeButton(menu, "Next", {200, 100});
    auto* label = Rect(button->Obj(), "Text", {200, 100});
    label->AddComponent<Text>()->text = "Level\n\"Complete\"";
    auto* hidden = Rect(menu, "Hidden", {10, 10});
    hidden->SetActive(false);
    auto* faded = Rect(menu, "Faded", {10, 10});
    faded->AddComponent<OpacityGroup>()->alpha = 0;
    auto* offScreen = Rect(menu, "OffScreen", {10, 10}, {0.5f, 0.5f}, {0, -5000});
    (void)offScreen;

    std::ostringstream out;
    DumpUiTree(canvasObject, out);
    EXPECT_EQ(out.str(),
              "ui Menu input=0 rect=240,660,600,600\n"
              "ui Menu/Next input=1 rect=390,885,300,150 color=1.000,1.000,1.000,1.000\n"
              "ui Menu/Next/Text input=0 rect=390,885,300,150 text=\"Level\\n\\\"Complete\\\"\" "
              "ink=297\n");

    // A button that cannot be pressed is listed without input.
    button->interactable = false;
    std::ostringstream again;
    DumpUiTree(canvasObject, again);
    EXPECT_NE(again.str().find("ui Menu/Next input=0"), std::string::npos);
}
