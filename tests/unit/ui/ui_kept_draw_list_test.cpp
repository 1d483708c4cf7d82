// The UI's draw list is kept between frames and made again only when something it shows
// changed: every kind of change shows in the very next list, exactly as a list made from
// nothing shows it.
#include <functional>
#include <string>

#include "framework/core/UI/UiUtil.h"
#include "tests/unit/ui/UiFixture.h"

using namespace engine;
using uitest::UiTest;

namespace {

// Field by field, to the bit: a kept list must be the list made again from the tree.
void ExpectSameList(const std::vector<UiDrawItem>& kept, const std::vector<UiDrawItem>& fresh) {
    // A size mismatch ends this helper at once, which keeps the loop from indexing past the
    // shorter list. The field checks below carry on after a failure, so one run shows every field
    // that differs.
    ASSERT_EQ(kept.size(), fresh.size());
    for (size_t i = 0; i < kept.size(); ++i) {
        SCOPED_TRACE("item " + std::to_string(i));
        const UiDrawItem &a = kept[i], &b = fresh[i];
        EXPECT_EQ(a.kind, b.kind);
        EXPECT_EQ(a.object, b.object);
        EXPECT_EQ(a.root, b.root);
        EXPECT_EQ(a.image, b.image);
        EXPECT_EQ(a.rawImage, b.rawImage);
        EXPECT_EQ(a.text, b.text);
        EXPECT_EQ(a.rect, b.rect);
        EXPECT_EQ(a.pivotPoint, b.pivotPoint);
        EXPECT_EQ(a.rotation, b.rotation);
        EXPECT_EQ(a.color, b.color);
        EXPECT_EQ(a.pixelScale, b.pixelScale);
        EXPECT_EQ(a.cornerRadius, b.cornerRadius);
    }
}

// Returns the first match in draw order, or null when the object has no item of that kind, which
// is how the cases check that something is hidden. The pointer leads into the caller's vector and
// lasts only as long as that vector is left alone.
const UiDrawItem* ItemOf(const std::vector<UiDrawItem>& items, const SceneObject* o,
                         UiDrawItem::Kind kind) {
    for (const UiDrawItem& it : items)
        if (it.object == o && it.kind == kind) return &it;
    return nullptr;
}

// A small HUD: a panel holding a label and an icon, a gauge faded out, and an overlay root.
class KeptDrawList : public UiTest {
public:
    // Builds on the base fixture's world and canvas, and assigns every pointer member again. The
    // big test calls it once per case, so anything added here must be built from scratch without
    // relying on an earlier run.
    void SetUp() override {
        UiTest::SetUp();
        panel = Rect(canvasObject, "Panel", {300, 120}, {0.5f, 1}, {0, -80});
        panel->AddComponent<Image>()->color = {0.2f, 0.2f, 0.3f, 1};
        panelGroup = panel->AddComponent<OpacityGroup>();
        label = Rect(panel, "Label", {200, 40}, {0.5f, 0.5f}, {0, 10});
        text = label->AddComponent<Text>();
        text->SetText("Level 1");
        icon = Rect(panel, "Icon", {40, 40}, {0, 0.5f}, {30, 0});
        image = icon->AddComponent<Image>();
        gauge = Rect(canvasObject, "Gauge", {60, 60}, {0.5f, 0.5f}, {100, 100});
        group = gauge->AddComponent<OpacityGroup>();
        // Starts fully faded, so that raising the alpha has to bring the Fill image into a list
        // that was kept without it.
        group->alpha = 0;
        Rect(gauge, "Fill", {50, 50})->AddComponent<Image>()->color = {1, 0, 0, 1};
        overlayObject = SceneObject::Create("Overlay");
        overlay = overlayObject->AddComponent<UiRoot>();
        // Puts this root's items after the canvas's. The root order case later drops it to -10,
        // which must move them to the front.
        overlay->sortOrder = 10;
        Rect(overlayObject, "Badge", {20, 20})->AddComponent<RawImage>();
        Frames(1);
    }
    // The list as kept (made once, then carried over a frame), and as made from nothing.
    std::vector<UiDrawItem> Kept() { return BuildUiDrawList(); }
    // Reporting a structure change makes the kept list stale, so the next build walks the tree
    // again. Call it after taking the kept list: it would otherwise hide a change that failed to
    // refresh that list.
    static std::vector<UiDrawItem> Fresh() {
        SceneObject::NoteStructureChange();
        return BuildUiDrawList();
    }

    // The case lambdas hold a KeptDrawList reference, through which the protected canvas member of
    // the base fixture cannot be reached, so this passes it on.
    UiRoot* Canvas() const { return canvas; }

    // Plain pointers to objects of the current world. They dangle once TearDown destroys it, until
    // the next SetUp fills them in again.
    SceneObject *panel = nullptr, *label = nullptr, *icon = nullptr, *gauge = nullptr,
                *overlayObject = nullptr;
    Text* text = nullptr;
    Image* image = nullptr;
    OpacityGroup *group = nullptr, *panelGroup = nullptr;
    UiRoot* overlay = nullptr;
};

}  // namespace

// Each case applies one change to a fresh HUD, checks its visible effect on the kept list, then
// compares that list with one built anew. The first check catches a change that neither list
// shows, the second a change that only the new list shows. A new property that affects drawing
// needs a case here.
TEST_F(KeptDrawList, EveryChangeShowsInTheNextList) {
    struct Case {
        const char* change;
        std::function<void(KeptDrawList&)> apply;
        // What a player sees changed, checked on the kept list.
        std::function<void(KeptDrawList&, const std::vector<UiDrawItem>&)> shows;
    };
    using Items = std::vector<UiDrawItem>;
    const Case cases[] = {
        {"a label's text", [](KeptDrawList& t) { t.text->SetText("Level 2"); },
         [](KeptDrawList& t, const Items& l) {
             const UiDrawItem* it = ItemOf(l, t.label, UiDrawItem::Kind::Text);
             ASSERT_TRUE(it);
             // The item points at the label's component, so the wording is read from there and not
             // from a copy in the list.
             EXPECT_EQ(it->text->ShownText(), "Level 2");
         }},
        {"a colour",
         [](KeptDrawList& t) {
             t.image->color = {0, 1, 0, 0.5f};
         },
         [](KeptDrawList& t, const Items& l) {
             const UiDrawItem* it = ItemOf(l, t.icon, UiDrawItem::Kind::Image);
             ASSERT_TRUE(it);
             EXPECT_EQ(it->color, (Color{0, 1, 0, 0.5f}));
         }},
        {"a label's colour",
         [](KeptDrawList& t) {
             t.text->color = {1, 1, 0, 1};
         },
         [](KeptDrawList& t, const Items& l) {
             EXPECT_EQ(ItemOf(l, t.label, UiDrawItem::Kind::Text)->color, (Color{1, 1, 0, 1}));
         }},
        {"switched off", [](KeptDrawList& t) { t.icon->SetActive(false); },
         [](KeptDrawList& t, const Items& l) {
             EXPECT_FALSE(ItemOf(l, t.icon, UiDrawItem::Kind::Image));
         }},
        {"its parent switched off", [](KeptDrawList& t) { t.panel->SetActive(false); },
         [](KeptDrawList& t, const Items& l) {
             EXPECT_FALSE(ItemOf(l, t.label, UiDrawItem::Kind::Text));
         }},
        {"an image disabled", [](KeptDrawList& t) { t.image->SetEnabled(false); },
         [](KeptDrawList& t, const Items& l) {
             EXPECT_FALSE(ItemOf(l, t.icon, UiDrawItem::Kind::Image));
         }},
        {"a faded group shown", [](KeptDrawList& t) { t.group->alpha = 1; },
         [](KeptDrawList& t, const Items& l) {
             EXPECT_TRUE(ItemOf(l, t.gauge->Find("Fill"), UiDrawItem::Kind::Image));
         }},
        {"a group half faded", [](KeptDrawList& t) { t.panelGroup->alpha = 0.5f; },
         [](KeptDrawList& t, const Items& l) {
             // The fade is already worked into the item's colour: the group sits on the panel, yet
             // the label's own item carries the 0.5.
             EXPECT_EQ(ItemOf(l, t.label, UiDrawItem::Kind::Text)->color.a, 0.5f);
         }},
        {"a shown group faded", [](KeptDrawList& t) { t.panelGroup->alpha = 0; },
         [](KeptDrawList& t, const Items& l) {
             EXPECT_FALSE(ItemOf(l, t.label, UiDrawItem::Kind::Text));
         }},
        {"moved",
         [](KeptDrawList& t) {
             t.icon->SetLocalPosition({60, 5, 0});
         },
         [](KeptDrawList& t, const Items& l) {
             // The expected rectangle is worked out from the live tree after the list was built,
             // so an item still holding the old position would differ.
             EXPECT_EQ(ItemOf(l, t.icon, UiDrawItem::Kind::Image)->rect, ScreenRectOf(t.icon));
         }},
        {"its parent moved",
         [](KeptDrawList& t) {
             t.panel->SetLocalPosition({-40, -200, 0});
         },
         [](KeptDrawList& t, const Items& l) {
             EXPECT_EQ(ItemOf(l, t.label, UiDrawItem::Kind::Text)->rect, ScreenRectOf(t.label));
         }},
        {"resized",
         [](KeptDrawList& t) {
             t.panel->GetComponent<UiRect>()->sizeDelta = {400, 200};
         },
         [](KeptDrawList& t, const Items& l) {
             EXPECT_EQ(ItemOf(l, t.panel, UiDrawItem::Kind::Image)->rect, ScreenRectOf(t.panel));
         }},
        {"turned", [](KeptDrawList& t) { SetZAngle(t.icon, 30); },
         [](KeptDrawList& t, const Items& l) {
             EXPECT_NEAR(ItemOf(l, t.icon, UiDrawItem::Kind::Image)->rotation, 30, 1e-3f);
         }},
        {"scaled",
         [](KeptDrawList& t) {
             t.panel->SetLocalScale({2, 2, 1});
         },
         [](KeptDrawList& t, const Items& l) {
             // The root is matched on height, so 1920 / 1280 gives 1.5 pixels per unit, and the
             // panel's scale of 2 makes it 3.
             EXPECT_FLOAT_EQ(ItemOf(l, t.label, UiDrawItem::Kind::Text)->pixelScale, 3.0f);
         }},
        {"a child added",
         [](KeptDrawList& t) {
             Rect(t.panel, "New", {10, 10})->AddComponent<Image>();
         },
         [](KeptDrawList& t, const Items& l) {
             EXPECT_TRUE(ItemOf(l, t.panel->Find("New"), UiDrawItem::Kind::Image));
         }},
        {"destroyed",
         [](KeptDrawList& t) {
             t.icon->Destroy();
             Frames(1);
         },
         [](KeptDrawList&, const Items& l) {
             // Looks for the name because t.icon must no longer be used once its object has been
             // destroyed.
             for (const UiDrawItem& it : l) EXPECT_NE(it.object->GetName(), "Icon");
         }},
        {"a sibling moved in front", [](KeptDrawList& t) { UiUtil::SetSiblingIndex(t.icon, 0); },
         [](KeptDrawList& t, const Items& l) {
             // Index 0 puts the icon before the label among the panel's children. The panel itself
             // is item 0, since a parent is drawn before its children.
             EXPECT_EQ(l[1].object, t.icon) << "drawn right after the panel";
         }},
        {"a root's order", [](KeptDrawList& t) { t.overlay->sortOrder = -10; },
         [](KeptDrawList& t, const Items& l) { EXPECT_EQ(l[0].root, t.overlay); }},
        {"a root's camera switched off", [](KeptDrawList& t) { t.Canvas()->uiCameraOn = false; },
         [](KeptDrawList& t, const Items& l) {
             // With the canvas's camera off, none of its items may remain, which leaves only the
             // overlay root's.
             for (const UiDrawItem& it : l) EXPECT_EQ(it.root, t.overlay);
         }},
        {"the screen", [](KeptDrawList&) { UiScreen::SetSize(540, 960); },
         [](KeptDrawList& t, const Items& l) {
             EXPECT_EQ(ItemOf(l, t.panel, UiDrawItem::Kind::Image)->rect, ScreenRectOf(t.panel));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        // GoogleTest has already run SetUp once before the body, so that world is torn down first,
        // and the later rounds clear the previous case's changes the same way.
        TearDown();
        SetUp();
        const std::vector<UiDrawItem> before = Kept();
        // With nothing changed in between, a second build must give the same list. It also makes
        // sure a list is being kept when the change is applied.
        ExpectSameList(Kept(), before);
        c.apply(*this);
        // Taken before Fresh is called, so only the change itself can have caused the list to be
        // made again.
        const std::vector<UiDrawItem> kept = Kept();
        c.shows(*this, kept);
        ExpectSameList(kept, Fresh());
    }
}
