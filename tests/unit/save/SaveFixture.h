#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/services/Platform.h"
#include "engine/storage/DataPaths.h"
#include "framework/core/EventManager.h"
#include "framework/core/Internal/GameSave.h"
#include "framework/core/Internal/GameSaveManager.h"
#include "framework/core/ResourceManager.h"
#include "support/GameRun.h"

using Bytes = std::vector<uint8_t>;

// A fresh persistent folder and frame loop per test, with the boot managers the save queue
// needs: the bus, the loading queue and the queue itself (not yet started).
class SaveFixture : public ::testing::Test {
protected:
    void SetUp() override {
        engine::World::Destroy();
        previous_ = engine::DataPaths::Persistent();
        engine::DataPaths::SetPersistent(dir_);
        auto* boot = engine::SceneObject::Create("Boot");
        boot->AddComponent<EventManager>();
        resources_ = boot->AddComponent<ResourceManager>();
        manager_ = boot->AddComponent<Internal::GameSaveManager>();
        engine::World::Get().RunFrame();  // first runs: the queue registers its step
    }

    void TearDown() override {
        engine::World::Destroy();
        engine::DataPaths::SetPersistent(previous_);
    }

    // Runs the loading queue, which starts the writing routine.
    void StartQueue() {
        resources_->ProcessLoadingQueue();
        for (int i = 0; i < 4 && !manager_->IsRunning(); ++i) engine::World::Get().RunFrame();
        ASSERT_TRUE(manager_->IsRunning());
    }

    // Frames until the queue has written everything (bounded, so a fault cannot hang).
    void RunUntilIdle() {
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!manager_->IsIdle() && std::chrono::steady_clock::now() < until) {
            engine::World::Get().RunFrame();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        ASSERT_TRUE(manager_->IsIdle());
    }

    // Frames until the routine has handed `name` to the worker.
    void RunUntilWriting(const std::string& name) {
        for (int i = 0; i < 5 && manager_->GetWritingName() != name; ++i)
            engine::World::Get().RunFrame();
        ASSERT_EQ(manager_->GetWritingName(), name);
    }

    std::filesystem::path SavePath(const std::string& name) const { return dir_ / "Saves" / name; }

    Bytes ReadBytes(const std::string& name) const {
        std::ifstream in(SavePath(name), std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }

    void WriteBytes(const std::string& name, const Bytes& bytes) const {
        std::filesystem::create_directories(dir_ / "Saves");
        std::ofstream out(SavePath(name), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
    }

    // Version 0 followed by one integer: a small, recognisable file.
    static Bytes FileWith(int32_t value) {
        GameSave save(GameSave::Type::WRITE, 0);
        save.WriteInt(value);
        return save.GetData();
    }

    void SaveInt(const std::string& name, int32_t value) {
        GameSave save(GameSave::Type::WRITE, 0);
        save.WriteInt(value);
        save.Save(name);
    }

    testsupport::TempDir data_;
    const std::filesystem::path dir_ = data_.Path();
    std::filesystem::path previous_;
    ResourceManager* resources_ = nullptr;
    Internal::GameSaveManager* manager_ = nullptr;
};
