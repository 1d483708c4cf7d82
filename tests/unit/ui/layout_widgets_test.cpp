// Safe areas, rounded images, sprite density, tiling, the FPS label, ad icons and the
// sliding switch.
#include "framework/common_ui/SwitchToggle.h"
#include "framework/core/UI/LayoutWidgets.h"
#include "tests/unit/ui/UiFixture.h"

using namespace engine;
using uitest::UiTest;

TEST_F(UiTest, SafeAreaMovesEdgeAnchoredElementsByTheInsetBeyondTheMargin) {
    struct Case {
        const char* what;
        float screenH;
        float top, bottom;  // insets in pixels
        Vec2 anchorMin, anchorMax;
        // Insets are turned into canvas units and a margin of 13 is taken off. On the 2400 px
        // screen, 100 px is 100 * 1280 / 2400 = 53.333 units, so a top element moves down by
        // 40.333. An inset of 10 on a 1280 px screen is below the margin, which moves it up by 3.
        float expectedDy;                           // anchored position change
        float expectedTopEdge, expectedBottomEdge;  // offset changes (stretched)
    };
    const Case cases[] = {
        {"notch on a 2400 px screen, top button",
         2400,
         100,
         0,
         {0.5f, 1},
         {0.5f, 1},
         -40.333f,
         0,
         0},
        {"same screen, bottom button untouched", 2400, 100, 0, {0.5f, 0}, {0.5f, 0}, 0, 0, 0},
        {"small inset moves toward the edge", 1280, 10, 0, {0.5f, 1}, {0.5f, 1}, 3, 0, 0},
        {"bottom bar over a home indicator", 1280, 0, 40, {0.5f, 0}, {0.5f, 0}, 27, 0, 0},
        {"stretched top bar keeps its bottom edge",
         2400,
         100,
         0,
         {0, 0.8f},
         {1, 1},
         0,
         -40.333f,
         0},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        UiScreen::SetSize(c.screenH * 0.45f, c.screenH);
        // The bottom inset is the second argument and the top inset the fourth; the sides stay at
        // zero.
        UiScreen::SetSafeAreaInsets(0, c.bottom, 0, c.top);
        auto* o = Rect(canvasObject, "E", {100, 100});
        auto* r = o->GetComponent<UiRect>();
        r->anchorMin = c.anchorMin;
        r->anchorMax = c.anchorMax;
        // Only the stretched case has its anchors apart; with no extra size it starts out exactly
        // on its anchors.
        if (c.anchorMin.y != c.anchorMax.y) r->sizeDelta = {0, 0};
        // Read before Adjust, because the cases give changes and not absolute positions.
        Vec2 pos = r->AnchoredPosition(), min = r->OffsetMin(), max = r->OffsetMax();
        // Adjust is called by hand and its result is checked before a frame runs, so what is
        // measured is the effect of this one call.
        o->AddComponent<SafeAreaUiElement>()->Adjust();
        // A point-anchored element moves as a whole, while a stretched one may move only the edge
        // at the inset: the top bar comes down by 40.333 and its lower edge stays.
        if (c.anchorMin.y == c.anchorMax.y) {
            EXPECT_NEAR(r->AnchoredPosition().y - pos.y, c.expectedDy, 1e-3f);
        } else {
            EXPECT_NEAR(r->OffsetMax().y - max.y, c.expectedTopEdge, 1e-3f);
            EXPECT_NEAR(r->OffsetMin().y - min.y, c.expectedBottomEdge, 1e-3f);
        }
        EXPECT_EQ(r->AnchoredPosition().x, pos.x);
        o->Destroy();
        Frames(1);
    }
}

TEST_F(UiTest, SafeAreaIndicatorCoversTheSafeArea) {
    UiScreen::SetSize(1280 * 0.5f, 1280);
    UiScreen::SetSafeAreaInsets(0, 20, 0, 60);
    auto* o = Rect(canvasObject, "Indicator", {10, 10}, {0, 0});
    o->GetComponent<UiRect>()->pivot = {0, 0};
    o->AddComponent<SafeAreaIndicator>();
    Frames(1);
    // The height left is 1280 - 20 - 60 = 1200, starting above the bottom inset of 20.
    EXPECT_EQ(ScreenRectOf(o), (PixelRect{0, 20, 640, 1200}));
}

TEST_F(UiTest, RoundedImagesScaleTheirCornersWithTheShorterSide) {
    auto* o = Rect(canvasObject, "Panel", {300, 100});
    auto* image = o->AddComponent<Image>();
    image->type = ImageType::Sliced;
    image->spriteBorder = 50;
    auto* rounded = o->AddComponent<RoundedImage>();
    struct Case {
        float roundness, multiplier;
    };
    // The multiplier is 200 / (shorter side * roundness): with a side of 100, roundness 0.5 gives
    // 4. Roundness 2 gives 1, from which the inverse returns 1 and not 2. The inverse takes pixels
    // per unit, hence the factor of 100.
    for (auto c : {Case{1, 2}, Case{0.5f, 4}, Case{2, 1}}) {
        rounded->roundness = c.roundness;
        rounded->UpdateSprite();
        EXPECT_NEAR(image->pixelsPerUnitMultiplier, c.multiplier, 1e-5f) << c.roundness;
        // The inverse finds the roundness back (within 0..1).
        EXPECT_NEAR(rounded->GetRoundnessFromPpu(image->pixelsPerUnitMultiplier * 100),
                    std::min(c.roundness, 1.0f), 1e-5f);
    }
    // The corner the renderer draws follows: 50 sprite px at multiplier 1 is 25 units.
    EXPECT_NEAR(image->CornerRadius(), 50.0f, 1e-4f);
    // Unchanged values do not ask for a redraw.
    int version = image->version;
    rounded->UpdateSprite();
    EXPECT_EQ(image->version, version);

    auto* outlineObj = Rect(canvasObject, "Outline", {310, 110});
    auto* outlineImage = outlineObj->AddComponent<Image>();
    auto* outline = outlineObj->AddComponent<RoundedOutline>();
    // The outline takes the roundness from its target but uses its own shorter side, 110, which
    // gives 200 / 110 = 1.818 at roundness 1.
    outline->target = rounded;
    rounded->roundness = 1;
    outline->UpdateSprite();
    EXPECT_NEAR(outlineImage->pixelsPerUnitMultiplier, 200.0f / 110, 1e-4f);
}

TEST_F(UiTest, SpriteDensityTilingFpsAndAdIcons) {
    auto* o = Rect(canvasObject, "Icon", {100, 100});
    auto* image = o->AddComponent<Image>();
    image->sprite = "gem";
    auto* ppu = o->AddComponent<ImagePpuModifier>();
    // The scale multiplies the sprite's own 100 pixels per unit, so 2 shows 200 and 3 shows 300.
    // The result sits in overrideSprite, and clearing that is enough to get back to 100.
    ppu->ppuScale = 2;
    Frames(1);
    ASSERT_TRUE(image->overrideSprite);
    EXPECT_EQ(image->ShownPixelsPerUnit(), 200.0f);
    EXPECT_EQ(image->sprite, "gem") << "the source sprite stays assigned";
    // A new scale takes effect (the sprite made for the old one is replaced).
    ppu->SetPpuScale(3);
    EXPECT_EQ(image->ShownPixelsPerUnit(), 300.0f);
    ppu->CleanUp();
    EXPECT_FALSE(image->overrideSprite);
    EXPECT_EQ(image->ShownPixelsPerUnit(), 100.0f);

    auto* bar = Rect(canvasObject, "Bar", {400, 50});
    auto* raw = bar->AddComponent<RawImage>();
    raw->uvX = 0.25f;
    raw->uvHeight = 2;
    bar->AddComponent<TiledTextureRawImage>();
    // Only uvWidth is fitted: the bar is 8 times as wide as it is high, and 8 * 0.5 * 2 gives 8.
    // The uvX and uvHeight set beforehand are taken as given.
    EXPECT_NEAR(raw->uvWidth, 400.0f / 50 * 0.5f * 2, 1e-5f);
    EXPECT_EQ(raw->uvX, 0.25f);

    struct Fps {
        int frames;
        float seconds;
        int shown;
    };
    // 149 frames in 2.5 s are 59.6 and show as 60; 70 frames in 0.5 s would be 140 but are held at
    // 120. No frames give 0.
    for (auto c : {Fps{149, 2.5f, 60}, Fps{30, 0.5f, 60}, Fps{70, 0.5f, 120}, Fps{0, 0.5f, 0},
                   Fps{14, 0.5f, 28}})
        EXPECT_EQ(FpsMeter::DisplayedValue(c.frames, c.seconds), c.shown) << c.frames;
    auto* meter = Rect(canvasObject, "Fps", {80, 40});
    meter->AddComponent<OpacityGroup>();
    meter->AddComponent<Text>();
    auto* fps = meter->AddComponent<FpsMeter>();
    Wait(0.6);
    EXPECT_EQ(fps->text->text, "60");

    struct Store {
        App::Store store;
        bool icon;
    };
    // The store is set before the AdIcon is added. One of the two stays visible: the text for
    // Google Play, the icon image for the App Store.
    for (auto c : {Store{App::Store::GOOGLE_PLAY, false}, Store{App::Store::APP_STORE, true}}) {
        App::currentConfig->targetStore = c.store;
        auto* button = Rect(canvasObject, "AdButton", {100, 100});
        auto* iconImage = button->AddComponent<Image>();
        auto* label = Rect(button, "Text", {100, 100});
        button->AddComponent<AdIcon>();
        Frames(1);
        EXPECT_EQ(iconImage->IsEnabled(), c.icon);
        EXPECT_EQ(label->ActiveSelf(), !c.icon);
        button->Destroy();
    }
}

namespace {
// The knob starts at -30, which is off, and belongs at +30 when on. Only the active colour is
// handed to the switch, yet the tests expect the background's starting grey to return when it goes
// off.
class SwitchTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        auto* o = Rect(canvasObject, "Switch", {120, 60});
        o->AddComponent<Image>();
        toggle = o->AddComponent<Toggle>();
        auto* background = Rect(o, "Background", {120, 60});
        image = background->AddComponent<Image>();
        image->color = {0.5f, 0.5f, 0.5f, 1};
        knob = Rect(background, "Handle", {50, 50}, {0.5f, 0.5f}, {-30, 0})->GetComponent<UiRect>();
        // Filled in before it is attached, so the knob and the colour are already there when the
        // object takes the component.
        auto s = std::make_unique<SwitchToggle>();
        s->uiHandleRectTransform = knob;
        s->backgroundActiveColor = {0, 1, 0, 1};
        sw = static_cast<SwitchToggle*>(o->AddComponent(std::move(s)));
    }
    float KnobX() const { return knob->AnchoredPosition().x; }
    Toggle* toggle = nullptr;
    Image* image = nullptr;
    UiRect* knob = nullptr;
    SwitchToggle* sw = nullptr;
};
}  // namespace

TEST_F(SwitchTest, TheKnobSlidesAlongItsCurveAndColoursTheBackground) {
    toggle->SetIsOn(true);
    Wait(0.1);
    EXPECT_NEAR(KnobX(), 0, 6) << "about halfway at half the time";
    // Together with the wait above this makes 0.22 s, just past the end of the slide. The knob
    // must then sit at 30 exactly, not merely close to it.
    Wait(0.12);
    EXPECT_EQ(KnobX(), 30);
    EXPECT_EQ(image->color, (Color{0, 1, 0, 1}));
    EXPECT_FALSE(sw->isRunning);
}

TEST_F(SwitchTest, ARequestWhileMovingIsKeptAndTheSwitchEndsInTheLastState) {
    toggle->SetIsOn(true);
    Wait(0.1);
    // Three changes arrive during one slide and the last one says off. The wait below leaves time
    // for the running slide to end and for the way back.
    toggle->SetIsOn(false);
    toggle->SetIsOn(true);
    toggle->SetIsOn(false);
    Wait(0.5);
    EXPECT_FALSE(sw->isRunning);
    EXPECT_EQ(KnobX(), -30);
    EXPECT_FALSE(sw->KnobOn());
    EXPECT_EQ(image->color, (Color{0.5f, 0.5f, 0.5f, 1}));
}

TEST_F(SwitchTest, ItFinishesWhileTheGameIsFrozenAndWhenHiddenMidway) {
    // With game time stopped, the slide can finish only if it runs on real time.
    Time::SetTimeScale(0);
    toggle->SetIsOn(true);
    Wait(0.25);
    EXPECT_EQ(KnobX(), 30);
    EXPECT_FALSE(sw->isRunning);
    Time::SetTimeScale(1);
    toggle->SetIsOn(false);
    Wait(0.05);
    // Hiding the object ends the slide at once: the knob is checked at its goal with no frame in
    // between.
    sw->Obj()->SetActive(false);
    EXPECT_FALSE(sw->isRunning);
    EXPECT_EQ(KnobX(), -30);
    // Shown again, the switch must accept a new change, so the interrupted slide may not leave it
    // marked as running.
    sw->Obj()->SetActive(true);
    toggle->SetIsOn(true);
    Wait(0.25);
    EXPECT_EQ(KnobX(), 30);
}
