// The UI registry: showing and hiding elements, the element stack, lookups, calls by name,
// the main manager, fades and the per-Init set-up.
#include <functional>

#include "engine/core/Layers.h"
#include "framework/core/UI/LayoutWidgets.h"
#include "framework/core/UI/Ui.h"
#include "framework/core/UI/UiManagerBase.h"
#include "tests/unit/ui/UiFixture.h"

using namespace engine;
using uitest::UiTest;

namespace {

// Writes each hook call into a string, so a test can compare which hooks ran, in what order and
// with what data. Data other than an int makes the any_cast throw.
class Panel : public UiElement {
public:
    void OnShow() override { log += "show;"; }
    void OnShow(const UiData& d) override {
        log += "show(" + std::to_string(std::any_cast<int>(d)) + ");";
    }
    void OnHide() override {
        // The entry is written before the callback runs, so hides set off by the callback come
        // after it.
        log += "hide;";
        if (onHide) onHide();
    }
    bool OnShowRequiresData() override { return requiresData; }
    std::string log;
    bool requiresData = false;
    std::function<void()> onHide;
};
// Being a Panel too, it can also match a lookup for Panel, which lets the tests check how derived
// classes are found.
class OtherPanel : public Panel {};

// The callable methods are added in the constructor, so calls by name work before the first Init
// event.
class TestManager : public UiManagerBase {
public:
    TestManager() {
        AddMethod("Ping", std::function<void()>([this] { ++pings; }));
        AddMethod("Say", std::function<void(const std::string&)>(
                             [this](const std::string& s) { said = s; }));
    }
    void Init() override {
        // Registered after the base's own listener: the canvas is found by then.
        EventManager::instance->AddListener<Events::Core::Init>(
            this, [this] { canvasAtInit = canvas.Get(); });
    }
    int pings = 0;
    std::string said;
    UiRoot* canvasAtInit = nullptr;
};

// Builds a manager object at the scene root with a canvas below it, two panels directly on the
// canvas and a third one level deeper. Init is not raised here, so tests can look at the state
// before it.
class RegistryTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // main is static and would carry over from one test to the next; it is cleared before the
        // manager is added so that this one can take the place.
        UiManagerBase::main.Reset();
        ui = SceneObject::Create("UI");
        manager = ui->AddComponent<TestManager>();
        auto* c = SceneObject::Create("Canvas", ui);
        c->AddComponent<UiRoot>()->scaleWithScreenSize = true;
        a = MakePanel<Panel>(c, "A");
        b = MakePanel<OtherPanel>(c, "B");
        // A plain object without a UiElement: it puts Deep out of reach of the direct-child pass
        // and serves as the wrong kind of target for a lookup by name.
        auto* holder = SceneObject::Create("Holder", c);
        deep = MakePanel<Panel>(holder, "Deep");
        // The manager claims main only once a frame has run.
        Frames(1);
    }
    void TearDown() override {
        UiManagerBase::main.Reset();
        UiTest::TearDown();
    }
    template <class T>
    static T* MakePanel(SceneObject* parent, const std::string& name) {
        auto* o = Rect(parent, name, {100, 100});
        o->AddComponent<OpacityGroup>();
        return o->AddComponent<T>();
    }
    void RaiseInit() {
        // Listeners run inside the call; the extra frame lets work put off by them finish.
        bus->Call<Events::Core::Init>();
        Frames(1);
    }
    std::vector<UiElement*> Stack() {
        std::vector<UiElement*> s;
        // Plain pointers make the order of the stack comparable with a literal list.
        for (auto& r : manager->stack) s.push_back(r.Get());
        return s;
    }

    SceneObject* ui = nullptr;
    TestManager* manager = nullptr;
    Panel *a = nullptr, *deep = nullptr;
    OtherPanel* b = nullptr;
};

}  // namespace

TEST_F(RegistryTest, InitFindsTheCanvasHidesDirectChildrenAndEmptiesTheStack) {
    EXPECT_EQ(manager->Get<Panel>(), nullptr) << "no lookup before the first Init";
    EXPECT_FALSE(manager->IsActive<Panel>());
    RaiseInit();
    EXPECT_EQ(manager->canvasAtInit, manager->canvas.Get());
    ASSERT_TRUE(manager->canvas);
    // The manager sets these itself, since SetUp only switched scaling on. A match of 1 scales by
    // height alone: 1920 / 1280 = 1.5.
    EXPECT_EQ(manager->canvas->referenceResolution, (Vec2{576, 1280}));
    EXPECT_EQ(manager->canvas->matchWidthOrHeight, 1.0f);
    EXPECT_FALSE(a->Obj()->ActiveSelf());
    EXPECT_FALSE(b->Obj()->ActiveSelf());
    EXPECT_EQ(a->Group()->alpha, 0.0f);
    // Deeper elements are left as they are.
    EXPECT_TRUE(deep->Obj()->ActiveSelf());

    manager->Show<Panel>();
    // A repeated Init also clears what was shown since the last one, so no element stays on the
    // stack across scenes.
    RaiseInit();
    EXPECT_TRUE(manager->stack.empty());
    EXPECT_FALSE(a->Obj()->ActiveSelf());
}

TEST_F(RegistryTest, ShowAndHideRunTheHooksAndKeepTheStackInFirstShownOrder) {
    RaiseInit();
    EXPECT_EQ(manager->Show<OtherPanel>(), b);
    // By class, derived classes count: the first Panel found is A.
    EXPECT_EQ(manager->Show<Panel>(false, true, 1, UiData(7)), a);
    // Showing an element that is already up runs its hook again but adds no second stack entry.
    manager->Show<Panel>();
    EXPECT_EQ(a->log, "show(7);show;");
    EXPECT_EQ(Stack(), (std::vector<UiElement*>{b, a}));
    EXPECT_TRUE(a->Obj()->ActiveSelf());
    EXPECT_EQ(a->Group()->alpha, 1.0f);
    EXPECT_TRUE(a->Group()->blocksInput);

    // Without animation the element is inactive as soon as the call returns.
    manager->Hide<OtherPanel>(false, false);
    EXPECT_EQ(b->log, "show;hide;");
    EXPECT_FALSE(b->Obj()->ActiveSelf());
    EXPECT_EQ(Stack(), (std::vector<UiElement*>{a}));
    // Hiding a hidden element runs no hook.
    manager->Hide<OtherPanel>();
    EXPECT_EQ(b->log, "show;hide;");

    // Animated without fade still fades out over 0.2 s and then deactivates; hiding again
    // while it fades runs the hook again.
    manager->Hide<Panel>(false, true);
    // Input is let through from the start of the fade, not from its end, so a menu on its way out
    // does not catch touches.
    EXPECT_FALSE(a->Group()->blocksInput);
    Wait(0.1);
    EXPECT_TRUE(a->Obj()->ActiveSelf());
    manager->Hide<Panel>(false, true);
    EXPECT_EQ(a->log, "show(7);show;hide;hide;");
    // The repeated hide does not start a new 0.2 s: at half opacity only half the time is left,
    // and two frames are added as slack.
    Wait(0.1 + 2 * FRAME);
    EXPECT_FALSE(a->Obj()->ActiveSelf());
    EXPECT_TRUE(manager->stack.empty());
}

TEST_F(RegistryTest, LookupsByNameLogAndDoNothingWhenTheObjectIsMissingOrNoElement) {
    RaiseInit();
    // The path starts at the canvas and its parts are separated by slashes, so a nested element
    // needs its parent's name.
    EXPECT_EQ(manager->Show("Holder/Deep"), deep);
    EXPECT_EQ(manager->Show("Deep"), nullptr) << "only the given path is searched";
    EXPECT_TRUE(log.Contains(LogLevel::Error, "UI object \"Deep\" not found"));
    // The object exists but carries no UiElement, so the result is null and the message differs
    // from that for a missing object.
    EXPECT_EQ(manager->Hide("Holder"), nullptr);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "UI object \"Holder\" is not a UiElement"));
    EXPECT_EQ(Stack(), (std::vector<UiElement*>{deep}));

    a->requiresData = true;
    manager->Show<Panel>();
    EXPECT_TRUE(
        log.Contains(LogLevel::Error, "UI element \"A\" requires data passed to its OnShow"));
    EXPECT_EQ(a->log, "show;") << "the hook without data still runs";
}

TEST_F(RegistryTest, CallsByNameAreExactAndLogUnknownNames) {
    manager->Invoke("Ping");
    manager->Invoke("Say", {std::string("hello")});
    EXPECT_EQ(manager->pings, 1);
    EXPECT_EQ(manager->said, "hello");
    // Case counts: "ping" does not reach "Ping", and the counter stays at 1.
    manager->Invoke("ping");
    EXPECT_EQ(manager->pings, 1);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "UI method \"ping\" not found"));
    // Wrong arguments are refused with a message, not a crash.
    manager->Invoke("Say", {42});
    EXPECT_EQ(manager->said, "hello");
    EXPECT_TRUE(log.Contains(LogLevel::Error, "UI method \"Say\" takes one text"));
}

TEST_F(RegistryTest, OnlyOneRootManagerBecomesMain) {
    EXPECT_EQ(UiManagerBase::main.Get(), manager);
    // Below another object: never main, nothing logged.
    auto* nested = SceneObject::Create("Nested", ui)->AddComponent<TestManager>();
    // A frame has to pass before each check, or a manager that has not yet tried to become main
    // would pass unnoticed.
    Frames(1);
    EXPECT_EQ(UiManagerBase::main.Get(), manager);
    EXPECT_FALSE(log.Contains(LogLevel::Error, "Two UI managers qualify for main"));
    (void)nested;
    auto* second = SceneObject::Create("UI2")->AddComponent<TestManager>();
    Frames(1);
    EXPECT_EQ(UiManagerBase::main.Get(), manager);
    EXPECT_EQ(log.Count(LogLevel::Error, "Two UI managers qualify for main"), 1);
    // Once the main one is gone, a new root manager takes its place.
    ui->Destroy();
    Frames(1);
    // The second manager lost its chance when it was refused and does not step in now; main stays
    // empty until another root manager is created.
    EXPECT_FALSE(UiManagerBase::main);
    // Removed before the third is made, so that one is the only root manager left.
    second->Obj()->Destroy();
    auto* third = SceneObject::Create("UI3")->AddComponent<TestManager>();
    Frames(1);
    EXPECT_EQ(UiManagerBase::main.Get(), third);
}

TEST_F(RegistryTest, EndHidesEveryStackedElementEvenWhenHooksChangeTheStack) {
    RaiseInit();
    manager->Show<OtherPanel>();
    manager->Show<Panel>();
    manager->Show("Holder/Deep");
    // B's hook hides A: the walk goes over the stack as it was.
    b->onHide = [this] { manager->Hide<Panel>(false, false); };
    // The stack is B, A, Deep. B's hook hides A, and the walk then reaches A again from its copy,
    // so A logs two hides. That Hide call is also what takes A off the stack.
    bus->Call<Events::Core::End>();
    EXPECT_EQ(b->log, "show;hide;");
    EXPECT_EQ(a->log, "show;hide;hide;");
    EXPECT_EQ(deep->log, "show;hide;");
    // End itself neither hides nor unstacks.
    EXPECT_TRUE(b->Obj()->ActiveSelf());
    EXPECT_EQ(Stack(), (std::vector<UiElement*>{b, deep}));
}

TEST_F(RegistryTest, DragThresholdScalesWithDensityFromTheStoredValue) {
    struct Case {
        float dpi;
        int expected;
    };
    // The expected value is the stored 10 times dpi / 160, cut to a whole number and never below
    // 10: 480 gives 30, 441 gives 27.56 and so 27, while 100 would give 6.25 and stays at 10. An
    // unknown density of 0 also keeps 10.
    const Case cases[] = {{480, 30}, {100, 10}, {0, 10}, {160, 10}, {441, 27}};
    UiInput::SetDragThreshold(10);
    for (auto& c : cases) {
        UiScreen::SetDpi(c.dpi);
        RaiseInit();
        // Each Init scales this stored value and not the threshold in force; otherwise the 30 of
        // the first case would feed into the next.
        EXPECT_EQ(manager->defaultPixelDragThreshold, 10);
        EXPECT_EQ(UiInput::DragThreshold(), c.expected) << c.dpi << " dpi";
    }
}

TEST_F(RegistryTest, SafeAreaElementsAreAdjustedOncePerManager) {
    auto* c = manager->Obj()->FindOrNull("Canvas");
    auto* top = Rect(c, "Top", {100, 100}, {0.5f, 1}, {0, -60});
    top->AddComponent<SafeAreaUiElement>();
    top->SetActive(false);  // inactive ones too
    UiScreen::SetSafeAreaInsets(0, 0, 0, 100);
    RaiseInit();
    float once = top->GetComponent<UiRect>()->AnchoredPosition().y;
    // The inset is in pixels and the position in canvas units: 100 pixels on a screen 1920 high
    // are 66.67 of its 1280 units, so the result is about -113.67.
    EXPECT_NEAR(once, -60 + 13 - 100 * 1280.0f / 1920, 1e-3f);
    RaiseInit();
    // Compared exactly, because a second adjustment would move the element down by the inset
    // again.
    EXPECT_EQ(top->GetComponent<UiRect>()->AnchoredPosition().y, once);
    EXPECT_TRUE(manager->safeAreaElementsAdjusted);
}

TEST_F(UiTest, FadesTakeTheirShareOfAFullFadeOnUnscaledTime) {
    auto* o = Rect(canvasObject, "Panel", {100, 100});
    auto* g = o->AddComponent<OpacityGroup>();
    engine::Time::SetTimeScale(0);  // the game may be frozen; menus still fade
    struct Case {
        const char* what;
        bool startActive;
        float startAlpha, speed;
        double duration;
    };
    // A full fade takes 0.2 s at speed 1, and the time is the missing opacity times 0.2 divided by
    // speed: 0.5 * 0.2 = 0.1 s, and 0.2 / 2.5 = 0.08 s. An inactive element starts from 0, so its
    // 0.7 is ignored and the fade takes the full 0.2 s.
    const Case cases[] = {{"half visible", true, 0.5f, 1, 0.1},
                          {"inactive", false, 0.7f, 1, 0.2},
                          {"wait overlay speed", false, 0, 2.5f, 0.08}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Puts the group back to hidden, since the case before left it fully visible.
        Ui::MakeInvisible(g);
        if (c.startActive) Ui::SetActive(o, true);
        g->alpha = c.startAlpha;
        Ui::FadeIn(g, c.speed);
        if (!c.startActive) {
            EXPECT_EQ(g->alpha, 0.0f);
        }
        // Checked two frames before the expected end and one frame after it, so a fade that is too
        // fast fails as well as one that is too slow.
        Wait(c.duration - 2 * FRAME);
        EXPECT_LT(g->alpha, 1.0f);
        Wait(3 * FRAME);
        EXPECT_EQ(g->alpha, 1.0f);
    }
    Ui::FadeOut(g);
    Wait(0.2 + 2 * FRAME);
    EXPECT_FALSE(o->ActiveSelf());
}

TEST_F(UiTest, AFadeMayKeepAnElementNonInteractableUntilItEnds) {
    auto* o = Rect(canvasObject, "Panel", {100, 100});
    auto* g = o->AddComponent<OpacityGroup>();
    Ui::MakeInvisible(g);
    Ui::FadeIn(g, 1, true);
    Wait(0.1);
    EXPECT_FALSE(g->interactable);
    Wait(0.1 + 2 * FRAME);
    EXPECT_TRUE(g->interactable);
    // Stopped early by another show: it stays non-interactable, MakeVisible does not fix it.
    Ui::MakeInvisible(g);
    Ui::FadeIn(g, 1, true);
    Wait(0.05);
    Ui::MakeVisible(g);
    // Long enough for the first fade to have ended, which shows that the stopped fade does not
    // restore the flag later.
    Wait(0.3);
    EXPECT_FALSE(g->interactable);
    // Without the third argument set, the group takes input from the start of the fade, which also
    // clears the state left behind.
    Ui::FadeIn(g, 1, false);
    EXPECT_TRUE(g->interactable);
}

TEST_F(UiTest, AnElementWithItsOwnRootIsHiddenByItsRootAndStaysActive) {
    auto* o = Rect(canvasObject, "Overlay", {100, 100});
    auto* root = o->AddComponent<UiRoot>();
    auto* child = Rect(o, "Child", {10, 10});
    o->SetLayer(Layers::UI);
    child->SetLayer(Layers::UI);
    // Only the root is disabled and the child moved off the UI layer. ActiveSelf therefore still
    // says true, and Ui::IsActive is the call that tells whether the element is shown.
    Ui::SetActive(o, false);
    EXPECT_TRUE(o->ActiveSelf());
    EXPECT_FALSE(root->IsEnabled());
    EXPECT_EQ(child->GetLayer(), Layers::DEFAULT);
    EXPECT_FALSE(Ui::IsActive(o));
    EXPECT_FALSE(Ui::IsActive(child));
    Ui::SetActive(o, true);
    EXPECT_TRUE(root->IsEnabled());
    // Showing it again must undo both steps, the root and the layer of the child.
    EXPECT_EQ(child->GetLayer(), Layers::UI);
    EXPECT_TRUE(Ui::IsActive(child));
    // Without a root of its own the object itself goes inactive.
    Ui::SetActive(child, false);
    EXPECT_FALSE(child->ActiveSelf());
}
