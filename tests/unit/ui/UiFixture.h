#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/app/Runner.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/log/Log.h"
#include "engine/services/Platform.h"
#include "engine/storage/DataPaths.h"
#include "engine/storage/SettingsStore.h"
#include "engine/time/Time.h"
#include "engine/tween/Tween.h"
#include "engine/ui/UiBasics.h"
#include "engine/ui/UiControls.h"
#include "engine/ui/UiInput.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiScreen.h"
#include "engine/ui/UiText.h"
#include "engine/ui/UiTree.h"
#include "framework/core/App.h"
#include "framework/core/EventManager.h"
#include "support/GameRun.h"

namespace uitest {

// A fresh world on the virtual 60 fps clock with the bus, tweens and the UI input system, a
// 1080 x 1920 screen at 440 dpi, and a UI root scaled to 576 x 1280 matched on height.
class UiTest : public ::testing::Test {
protected:
    static constexpr double FRAME = 1.0 / 60.0;

    void SetUp() override {
        engine::World::Destroy();
        engine::UiScreen::SetSize(1080, 1920);
        engine::UiScreen::SetDpi(440);
        engine::DataPaths::SetPersistent(data.Path());
        engine::Platform::Get().SetDataDir(data.Path());
        // Input latching and tweens as the game runs them, then the UI input system.
        engine::InstallEngineSystems();
        engine::UiInput::Install();
        managers = engine::SceneObject::Create("Managers");
        managers->KeepAcrossLoads();
        bus = managers->AddComponent<EventManager>();
        managers->AddComponent<MessageManager>();
        canvasObject = engine::SceneObject::Create("Canvas");
        canvas = canvasObject->AddComponent<engine::UiRoot>();
        canvas->scaleWithScreenSize = true;
        canvas->matchWidthOrHeight = 1;
        Frames(1);
    }
    void TearDown() override { engine::World::Destroy(); }

    static void Frames(int n) {
        for (int i = 0; i < n; ++i) engine::World::Get().RunFrame();
    }
    // Frames covering `seconds` of the virtual clock.
    static void Wait(double seconds) { Frames(static_cast<int>(std::lround(seconds / FRAME))); }

    // A UI object with a rectangle.
    static engine::SceneObject* Rect(engine::SceneObject* parent, const std::string& name,
                                     engine::Vec2 size, engine::Vec2 anchor = {0.5f, 0.5f},
                                     engine::Vec2 position = {0, 0}) {
        auto* o = engine::SceneObject::Create(name, parent);
        auto* r = o->AddComponent<engine::UiRect>();
        r->anchorMin = r->anchorMax = anchor;
        r->sizeDelta = size;
        r->SetAnchoredPosition(position);
        return o;
    }
    // A pressable button: rectangle, image and button.
    static engine::Button* MakeButton(engine::SceneObject* parent, const std::string& name,
                                      engine::Vec2 size, engine::Vec2 position = {0, 0}) {
        auto* o = Rect(parent, name, size, {0.5f, 0.5f}, position);
        o->AddComponent<engine::Image>();
        return o->AddComponent<engine::Button>();
    }
    static void Press(engine::Vec2 p, int finger = 0) {
        engine::Input::FingerDown(finger, p);
        Frames(1);
    }
    static void Release(int finger = 0) {
        engine::Input::FingerUp(finger);
        Frames(1);
    }
    static void Tap(engine::Vec2 p) {
        Press(p);
        Release();
    }
    static engine::Vec2 CentreOf(const engine::SceneObject* o) {
        return engine::ScreenRectOf(o).Center();
    }

    testsupport::TempDir data;
    engine::LogCapture log;
    engine::SceneObject* managers = nullptr;
    EventManager* bus = nullptr;
    engine::SceneObject* canvasObject = nullptr;
    engine::UiRoot* canvas = nullptr;
};

}  // namespace uitest
