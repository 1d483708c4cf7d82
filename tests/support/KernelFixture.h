#pragma once

#include <gtest/gtest.h>

#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/storage/DataPaths.h"
#include "engine/storage/SettingsStore.h"
#include "framework/core/EventManager.h"
#include "framework/core/ResourceManager.h"
#include "support/GameRun.h"

namespace testsupport {

// A fresh world with the bus, the query registry and the loading queue on a virtual
// 60 fps clock, and a private data folder.
class KernelTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::World::Destroy();
        engine::DataPaths::SetPersistent(data.Path());
        managers = engine::SceneObject::Create("Managers");
        managers->KeepAcrossLoads();
        bus = managers->AddComponent<EventManager>();
        queries = managers->AddComponent<MessageManager>();
        resources = managers->AddComponent<ResourceManager>();
        Frames(1);
    }
    void TearDown() override { engine::World::Destroy(); }
    static void Frames(int n) {
        for (int i = 0; i < n; ++i) engine::World::Get().RunFrame();
    }

    TempDir data;
    engine::LogCapture log;
    engine::SceneObject* managers = nullptr;
    EventManager* bus = nullptr;
    MessageManager* queries = nullptr;
    ResourceManager* resources = nullptr;
};

// A component that only exists to own listeners.
class Listening : public engine::Component {};

}  // namespace testsupport
