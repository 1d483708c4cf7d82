#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "engine/app/Runner.h"
#include "engine/content/Content.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/services/AnalyticsSdk.h"
#include "engine/services/Platform.h"
#include "engine/storage/DataPaths.h"
#include "engine/storage/SettingsStore.h"
#include "engine/time/Time.h"
#include "engine/tween/Tween.h"
#include "framework/core/App.h"
#include "framework/core/DebugConsole.h"
#include "framework/core/DebugShortcuts.h"
#include "framework/core/Internal/GameSaveManager.h"
#include "framework/core/SceneTransitionManager.h"
#include "game/GameComponents.h"
#include "game/GameManager.h"
#include "game/LevelGenerator.h"
#include "game/VillainController.h"
#include "support/BuildPaths.h"

namespace gameplaytest {

// The real game booted inside the test process the way `getaway --headless` boots it: the
// boot scene with its managers, the loading queue, the game scene and the first level, on
// the virtual 60 fps clock. Levels come from `content` (the shipped content by default).
class GameplayWorld {
public:
    explicit GameplayWorld(const std::filesystem::path& dataDir,
                           const std::filesystem::path& content = GETAWAY_SOURCE_CONTENT_DIR) {
        engine::World::Destroy();  // whatever an earlier test left
        engine::DataPaths::SetContent(content);
        engine::DataPaths::SetPersistent(dataDir);
        engine::Platform::Get().SetDataDir(dataDir);
        static bool registered = false;
        if (!registered) {
            RegisterGameComponents();
            registered = true;
        }
        engine::SceneLoader::SetDeterministic(true);
        engine::InstallEngineSystems();
        engine::SceneLoader::Load("StartupScene");
        booted = RunUntil([] { return IsState(GameManager::State::READY_TO_PLAY); }, 600);
    }
    ~GameplayWorld() { engine::World::Destroy(); }
    GameplayWorld(const GameplayWorld&) = delete;
    GameplayWorld& operator=(const GameplayWorld&) = delete;

    static void Frames(int n) {
        for (int i = 0; i < n; ++i) engine::World::Get().RunFrame();
    }
    // Runs frames until `done` holds; false when it did not within `maxFrames`.
    static bool RunUntil(const std::function<bool()>& done, int maxFrames) {
        for (int i = 0; i < maxFrames; ++i) {
            if (done()) return true;
            engine::World::Get().RunFrame();
        }
        return done();
    }
    // Runs frames until the save queue has written everything (the write worker is a real
    // thread, so this waits in wall-clock time); false when it did not within 10 s.
    static bool SettleSaves() {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!Internal::GameSaveManager::instance->IsIdle() &&
               std::chrono::steady_clock::now() < deadline) {
            Frames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return Internal::GameSaveManager::instance->IsIdle();
    }
    static bool IsState(GameManager::State s) {
        return GameManager::instance && GameManager::instance->state == s;
    }
    static void Console(const std::string& line) { DebugConsole::Execute(line); }
    // Builds common level n and waits until it can be played.
    static bool GoToLevel(int n) {
        Console("level " + std::to_string(n));
        return RunUntil(
            [n] {
                return IsState(GameManager::State::READY_TO_PLAY) && LevelGenerator::instance &&
                       LevelGenerator::instance->loadedTemplateNumber == n &&
                       !SceneTransitionManager::instance->IsTransitioning();
            },
            600);
    }
    // A tap in the middle of the screen, as the first touch that starts a level.
    static void Tap() {
        engine::Input::FingerDown(0, {540, 960});
        Frames(1);
        engine::Input::FingerUp(0);
        Frames(1);
    }

    bool booted = false;
};

}  // namespace gameplaytest
