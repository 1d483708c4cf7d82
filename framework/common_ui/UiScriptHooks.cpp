/*
 * Connects the engine's script hooks to the running UI, so that a script can press a button by its
 * path or print the UI tree. InstallUiScriptHooks sets the hooks, gives the debug console an
 * opener if it has none and applies the configured safe-area insets. Clicks and dumps both start
 * from the main UI manager's canvas.
 */
#include "framework/common_ui/UiScriptHooks.h"

#include <cstdio>
#include <filesystem>
#include <sstream>

#include "engine/app/AppHooks.h"
#include "engine/console/LogConsole.h"
#include "engine/content/Content.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/storage/DataPaths.h"
#include "engine/time/Time.h"
#include "engine/ui/UiInput.h"
#include "engine/ui/UiScreen.h"
#include "engine/ui/UiTree.h"
#include "framework/ads/AdManager.h"
#include "framework/core/DebugConsole.h"
#include "framework/core/UI/UiManagerBase.h"

namespace {
// The finger a scripted click presses with; scripted touches use the low ids.
constexpr int CLICK_FINGER = 9;

engine::SceneObject* UiRootObject() {
    UiManagerBase* ui = UiManagerBase::main.Get();
    return ui && ui->canvas ? ui->canvas->Obj() : nullptr;
}

// Presses the button at a path as a finger would: down on its centre now, up next frame.
std::string ClickUi(const std::string& path) {
    // An empty answer means the press was sent; any other text says why it was not.
    engine::SceneObject* root = UiRootObject();
    if (!root) return "no UI is loaded";
    engine::SceneObject* o = root->FindOrNull(path);
    if (!o) return "UI object \"" + path + "\" not found";
    if (!engine::IsShownOnScreen(o)) return "UI object \"" + path + "\" is not shown";
    if (!engine::TakesInput(o)) return "UI object \"" + path + "\" is not interactable";
    if (engine::Input::PointerHeld()) return "a finger is already on the screen";
    engine::Vec2 centre = engine::ScreenRectOf(o).Center();
    // The object itself must be the one hit at its centre, as for a real finger; even a child that
    // takes the input there counts as covering it.
    engine::SceneObject* target = engine::UiInput::PressTargetAt(centre);
    if (target != o) {
        std::string other = target ? target->GetPath() : "nothing that takes input";
        return "UI object \"" + path + "\" is covered by " + other;
    }
    engine::Input::FingerDown(CLICK_FINGER, centre);
    engine::World::Get().Post([] { engine::Input::FingerUp(CLICK_FINGER); });
    return "";
}

void DumpUi() {
    // The dump is gathered first and written in one call, then flushed, so a reader of stdout gets
    // it without waiting for the buffer to fill.
    std::ostringstream out;
    // A header per dump, so that several dumps of one run can be told apart.
    char header[64];
    std::snprintf(header, sizeof header, "dump-ui t=%.3f\n", engine::Time::RealTimeSinceStartup());
    out << header;
    engine::DumpUiTree(UiRootObject(), out);
    if (AdManager::instance)
        for (const std::string& line : AdManager::instance->Describe()) out << line << '\n';
    std::fputs(out.str().c_str(), stdout);
    std::fflush(stdout);
}

// Safe-area insets of a screen without a platform that reports them (content/Config/UiScreen).
void ApplyScreenConfig() {
    // With the error code, exists does not throw; a file that is missing or cannot be checked
    // leaves the insets alone.
    std::error_code ec;
    if (!std::filesystem::exists(engine::DataPaths::Content() / "Config/UiScreen.json", ec)) return;
    try {
        engine::Assets::Read("UiScreen", [](engine::FieldReader& r) {
            std::vector<float> insets;
            if (!r.Optional("safeAreaInsets", insets)) return;
            // Order matters: [0, 30, 0, 40] means 30 pixels at the bottom and 40 at the top.
            if (insets.size() != 4) r.Fail("safeAreaInsets", "expected [left, bottom, right, top]");
            for (float v : insets)
                if (v < 0) r.Fail("safeAreaInsets", "insets are pixels, 0 or more");
            engine::UiScreen::SetSafeAreaInsets(insets[0], insets[1], insets[2], insets[3]);
        });
    } catch (const engine::ContentError& e) {
        engine::ReportFatalContentError(e.Line());
    }
}
}  // namespace

void InstallUiScriptHooks() {
    engine::AppHooks::click = ClickUi;
    engine::AppHooks::dumpUi = DumpUi;
    // An opener set earlier is kept. SettingsMenu calls this hook from its hidden tap target.
    if (!DebugConsole::openHook) DebugConsole::openHook = [] { engine::LogConsole::Get().Open(); };
    ApplyScreenConfig();
}
