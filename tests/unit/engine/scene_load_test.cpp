// Scene files are parsed on a thread of their own; none outlives the World that asked.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include "engine/content/Content.h"
#include "engine/core/World.h"
#include "engine/storage/DataPaths.h"
#include "support/GameRun.h"

// A quit while a scene file is still being read waits for the reading thread: when the World
// is gone, the parse has finished. The file is a pipe whose writer holds back until the
// World's end returned, or a second at most, so a parse left running shows every time.
TEST(SceneLoading, EndingTheWorldDuringALoadJoinsItsThread) {
    testsupport::TempDir dir;
    const auto content = dir / "content";
    std::filesystem::create_directories(content / "Scenes");
    const auto pipe = content / "Scenes/Slow.json";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const auto previous = engine::DataPaths::Content();
    engine::DataPaths::SetContent(content);

    engine::World::Destroy();
    auto load = engine::SceneLoader::LoadAsync("Slow");
    std::atomic<bool> ended{false};
    std::thread writer([&] {
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        while (!ended && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::ofstream(pipe) << R"({"objects": []})";
    });
    engine::World::Destroy();
    const bool parsedAtTheEnd = load->Progress() > 0;
    ended = true;
    writer.join();
    engine::World::Destroy();
    engine::DataPaths::SetContent(previous);
    EXPECT_TRUE(parsedAtTheEnd);
}
