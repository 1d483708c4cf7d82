#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/app/Runner.h"
#include "engine/content/Content.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/storage/DataPaths.h"
#include "engine/storage/SettingsStore.h"
#include "engine/time/Time.h"
#include "engine/tween/Tween.h"
#include "engine/ui/UiScreen.h"
#include "framework/common_ui/MenuLinks.h"
#include "framework/core/App.h"
#include "framework/core/DebugConsole.h"
#include "framework/core/DebugShortcuts.h"
#include "framework/core/EventManager.h"
#include "framework/progression/ChallengesManager.h"
#include "framework/progression/LevelManager.h"
#include "support/GameRun.h"

namespace {

std::vector<std::string>& HookLog() {
    static std::vector<std::string> log;
    return log;
}

class Noted : public engine::Component {
public:
    void OnDisabled() override { HookLog().push_back(GetName() + " disabled"); }
    void OnDestroyed() override { HookLog().push_back(GetName() + " destroyed"); }
};

// One line per piece of a run's state, as a test can observe it.
std::vector<std::pair<std::string, std::string>> Describe() {
    auto b = [](bool v) { return std::string(v ? "yes" : "no"); };
    return {
        {"frame count", std::to_string(engine::Time::FrameCount())},
        {"time scale", std::to_string(engine::Time::TimeScale())},
        {"scaled time", std::to_string(engine::Time::TimeSinceStart())},
        {"touches", std::to_string(engine::Input::TouchCount())},
        {"key A held", b(engine::Input::GetKey(engine::Key::A))},
        {"screen width", std::to_string(engine::UiScreen::Width())},
        {"fatal content error", engine::FatalContentError()},
        {"asset overrides", engine::Assets::ValidateOverrides()},
        {"live tweens", std::to_string(engine::TweenManager::Get().ActiveCount())},
        {"settings key", b(engine::SettingsStore::HasKey("k"))},
        {"ads in the app configuration", b(App::currentConfig->ads)},
        {"cross-promotion hook", b(static_cast<bool>(MenuLinks::showCrossPromotionAd))},
        {"active challenge", std::to_string(LevelManager::ActiveChallengeIndex())},
        {"console command", b(DebugConsole::Execute("dirty"))},
        {"shortcut", b(DebugShortcuts::ConsoleShortcutExists(engine::Key::Q))},
        {"game clock", std::to_string(GameTime::TimeSinceStart())},
        {"bus", b(EventManager::instance != nullptr)},
        {"query registry", b(MessageManager::instance != nullptr)},
        {"scene roots", std::to_string(engine::World::Get().ActiveScene()->RootCount())},
        {"kept roots", std::to_string(engine::World::Get().PersistentScene()->RootCount())},
    };
}

// Sets every piece of state Describe shows away from its default.
void DirtyEveryPieceOfState() {
    engine::World& w = engine::World::Get();
    engine::InstallEngineSystems();
    engine::Time::SetTimeScale(0.5f);
    engine::Input::FingerDown(0, {10, 10});
    engine::Input::KeyDown(engine::Key::A);
    w.RunFrame();
    w.RunFrame();
    engine::UiScreen::SetSize(320, 200);
    engine::Assets::SetOverride("NoSuchAsset.field", "1");
    engine::ReportFatalContentError("content error: test: dirty");
    // A load that may not activate yet, left pending.
    engine::SceneLoader::LoadAsync("NoSuchScene")->AllowActivation(false);
    static float value = 0;
    engine::Tween::To<float>([] { return value; }, [](float v) { value = v; }, 1.0f, 10.0f);
    engine::SettingsStore::SetInt("k", 7);  // not saved
    App::currentConfig->ads = false;
    MenuLinks::showCrossPromotionAd = [] {};
    DebugConsole::AddCommand("dirty", "", [] {});
    DebugShortcuts::Add(engine::Key::Q, "dirty");
    GameTime::Advance(1, 1);
    auto* managers = engine::SceneObject::Create("Managers");
    managers->KeepAcrossLoads();
    managers->AddComponent<EventManager>();
    managers->AddComponent<MessageManager>();
    managers->AddComponent<Noted>();
    engine::SceneObject::Create("Loose")->AddComponent<Noted>();
    // A challenge being played, on a manager whose loading step never runs.
    auto* challengesObject = engine::SceneObject::Create("Challenges");
    challengesObject->SetActive(false);
    auto* challenges = challengesObject->AddComponent<ChallengesManager>();
    for (int i = 0; i < 5; ++i)
        challenges->challenges.push_back(std::make_unique<ChallengeWinLevel>());
    challenges->activeChallenge = challenges->challenges[4].get();
    w.RunFrame();
}

}  // namespace

// A World going away takes every piece of a run's state with it, so the next one starts as
// the first did; the component types registered for the process stay registered.
TEST(WorldState, ANewWorldStartsFromNothing) {
    testsupport::TempDir data;
    engine::World::Destroy();
    engine::DataPaths::SetPersistent(data.Path());
    engine::ComponentRegistry::Register<Noted>("Noted");
    auto fresh = Describe();
    engine::World::Destroy();

    DirtyEveryPieceOfState();
    auto dirty = Describe();
    ASSERT_EQ(dirty.size(), fresh.size());
    for (size_t i = 0; i < fresh.size(); ++i)
        EXPECT_NE(dirty[i].second, fresh[i].second) << "not dirtied: " << fresh[i].first;

    HookLog().clear();
    engine::World::Destroy();
    // Every object got its hooks on the way out, the kept ones too.
    EXPECT_EQ(HookLog(), (std::vector<std::string>{"Loose disabled", "Loose destroyed",
                                                   "Managers disabled", "Managers destroyed"}));
    auto after = Describe();
    for (size_t i = 0; i < fresh.size(); ++i)
        EXPECT_EQ(after[i].second, fresh[i].second) << "kept by the new World: " << fresh[i].first;

    // The load left pending by the old World never activates in the new one.
    engine::InstallEngineSystems();
    engine::World::Get().RunFrame();
    EXPECT_EQ(engine::FatalContentError(), "");
    EXPECT_TRUE(engine::ComponentRegistry::Has("Noted"));
    engine::World::Destroy();
}

// A manager's `instance` is set while it lives and cleared once it is destroyed, the bus
// and the query registry included; a later instance replaces an earlier one.
TEST(WorldState, ManagerInstancesEndWithTheirObject) {
    engine::World::Destroy();
    auto* o = engine::SceneObject::Create("Managers");
    auto* bus = o->AddComponent<EventManager>();
    auto* queries = o->AddComponent<MessageManager>();
    EXPECT_EQ(EventManager::instance, bus);
    EXPECT_EQ(MessageManager::instance, queries);
    auto* second = engine::SceneObject::Create("Second")->AddComponent<EventManager>();
    EXPECT_EQ(EventManager::instance, second);
    o->Destroy();
    engine::World::Get().RunFrame();
    EXPECT_EQ(EventManager::instance, second);
    EXPECT_EQ(MessageManager::instance, nullptr);
    second->Destroy();
    engine::World::Get().RunFrame();
    EXPECT_EQ(EventManager::instance, nullptr);
    engine::World::Destroy();
}
