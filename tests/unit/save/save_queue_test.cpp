#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "support/AllocCounter.h"
#include "support/GameRun.h"
#include "unit/save/SaveFixture.h"

using engine::LogCapture;
using engine::LogLevel;

namespace {

class SaveQueueTest : public SaveFixture {};

TEST_F(SaveQueueTest, InitIsALoadingStepUnderItsFullName) {
    const auto& names = resources_->loadingNames;
    EXPECT_NE(std::find(names.begin(), names.end(), "Internal.GameSaveManager"), names.end());
    EXPECT_FALSE(manager_->IsRunning());
    StartQueue();
}

TEST_F(SaveQueueTest, FileHoldsExactlyTheSavedBytes) {
    StartQueue();
    GameSave w(GameSave::Type::WRITE, 2);
    w.WriteInt(12);
    w.WriteString("Level 12");
    w.WriteBool(true);
    w.Save("progress.bin");
    RunUntilIdle();
    EXPECT_EQ(ReadBytes("progress.bin"), w.GetData());
    EXPECT_FALSE(std::filesystem::exists(SavePath("progress.bin1")));  // nothing to keep yet
}

// Requests made before the routine runs wait; only the newest contents of a name are written,
// once: the backup afterwards is the file as it was before any of them.
TEST_F(SaveQueueTest, RepeatedSavesBeforeTheRoutineWriteOnceWithTheLastContents) {
    WriteBytes("gems.bin", FileWith(0));
    for (int v = 1; v <= 3; ++v) SaveInt("gems.bin", v);
    ASSERT_EQ(manager_->GetQueue().size(), 1u);
    for (int i = 0; i < 5; ++i) engine::World::Get().RunFrame();
    EXPECT_EQ(ReadBytes("gems.bin"), FileWith(0));  // not started yet: nothing written

    StartQueue();
    RunUntilIdle();
    EXPECT_EQ(ReadBytes("gems.bin"), FileWith(3));
    EXPECT_EQ(ReadBytes("gems.bin1"), FileWith(0));
}

TEST_F(SaveQueueTest, SaveDuringAWriteQueuesASecondWriteWithAFreshBackup) {
    WriteBytes("gems.bin", FileWith(0));
    StartQueue();
    SaveInt("gems.bin", 1);
    RunUntilWriting("gems.bin");
    SaveInt("gems.bin", 2);
    EXPECT_EQ(manager_->GetQueue().size(), 1u);
    RunUntilIdle();
    EXPECT_EQ(ReadBytes("gems.bin"), FileWith(2));
    EXPECT_EQ(ReadBytes("gems.bin1"), FileWith(1));
}

// Damage that reaches the disk after the game read the file whole (another program, a bad
// sector): only the checksum list can tell, and the next write must not rotate the damaged
// bytes into the backup.
TEST_F(SaveQueueTest, SaveDamagedOnDiskAfterLoadingNeverBecomesTheBackup) {
    StartQueue();
    SaveInt("gems.bin", 56);
    RunUntilIdle();
    SaveInt("gems.bin", 95);
    RunUntilIdle();
    int32_t loaded = -1;
    GameSave::LoadChecked("gems.bin", 0, [&](GameSave& save) { loaded = save.ReadInt(-1); });
    ASSERT_EQ(loaded, 95);

    WriteBytes("gems.bin", FileWith(999999));  // a whole layout, but no version ever written
    LogCapture log;
    SaveInt("gems.bin", 96);
    RunUntilIdle();
    EXPECT_EQ(ReadBytes("gems.bin"), FileWith(96));
    EXPECT_EQ(ReadBytes("gems.bin1"), FileWith(56));
    EXPECT_TRUE(log.Contains(LogLevel::Error,
                             "The damaged contents of \"gems.bin\" were "
                             "replaced without being kept as its backup"));
    // Rotation resumes with the next whole version.
    SaveInt("gems.bin", 97);
    RunUntilIdle();
    EXPECT_EQ(ReadBytes("gems.bin1"), FileWith(96));
}

TEST_F(SaveQueueTest, FullQueueDropsNewNamesButTakesRepeatedOnes) {
    for (int i = 0; i < Internal::GameSaveManager::MAX_SAVE_QUEUE_SIZE; ++i)
        SaveInt("file" + std::to_string(i) + ".bin", i);
    LogCapture log;
    SaveInt("file50.bin", 50);
    EXPECT_TRUE(
        log.Contains(LogLevel::Error, "The save queue is full; \"file50.bin\" was not saved"));
    SaveInt("file0.bin", 100);
    ASSERT_EQ(manager_->GetQueue().size(), 50u);
    EXPECT_EQ(manager_->GetQueue().front().name, "file0.bin");  // kept its place

    StartQueue();
    RunUntilIdle();
    EXPECT_FALSE(GameSave::Exists("file50.bin"));
    EXPECT_EQ(ReadBytes("file0.bin"), FileWith(100));
    EXPECT_EQ(ReadBytes("file49.bin"), FileWith(49));
}

TEST_F(SaveQueueTest, FlushWritesEverythingInOrderWithoutFrames) {
    WriteBytes("a.bin", FileWith(0));
    StartQueue();
    SaveInt("a.bin", 1);
    RunUntilWriting("a.bin");
    SaveInt("a.bin", 2);
    SaveInt("b.bin", 3);
    EXPECT_TRUE(manager_->FlushBlocking(20));
    EXPECT_TRUE(manager_->IsIdle());
    EXPECT_EQ(ReadBytes("a.bin"), FileWith(2));
    EXPECT_EQ(ReadBytes("a.bin1"), FileWith(1));  // the second write came after the first
    EXPECT_EQ(ReadBytes("b.bin"), FileWith(3));
}

// At quit the queue may never have been started (boot not finished): it is still written.
TEST_F(SaveQueueTest, FlushWorksBeforeTheQueueStarted) {
    SaveInt("session.bin", 4);
    EXPECT_TRUE(manager_->FlushBlocking(20));
    EXPECT_EQ(ReadBytes("session.bin"), FileWith(4));
}

// A flush that runs out of time leaves the rest queued, not lost.
TEST_F(SaveQueueTest, FlushOutOfTimeKeepsTheRestQueued) {
    for (int i = 0; i < 10; ++i) SaveInt(testsupport::Numbered("f", i, ".bin"), i);
    manager_->FlushBlocking(0);
    EXPECT_TRUE(manager_->FlushBlocking(20));
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(ReadBytes(testsupport::Numbered("f", i, ".bin")), FileWith(i));
}

TEST_F(SaveQueueTest, GoingToTheBackgroundWritesTheQueue) {
    StartQueue();
    manager_->pauseFlushSeconds = 60;  // what is checked is that it waits, not how fast disks are
    SaveInt("retention.bin", 5);
    SaveInt("score.bin", 6);
    engine::Platform::Get().NotifyPause(true);
    EXPECT_TRUE(manager_->IsIdle());
    EXPECT_EQ(ReadBytes("retention.bin"), FileWith(5));
    EXPECT_EQ(ReadBytes("score.bin"), FileWith(6));
}

TEST_F(SaveQueueTest, DestroyedQueueNoLongerListensForPauses) {
    engine::World::Destroy();
    engine::Platform::Get().NotifyPause(true);  // must not reach the destroyed manager
    EXPECT_EQ(Internal::GameSaveManager::instance, nullptr);
}

}  // namespace

namespace {

// Saving a file that is already queued copies the bytes into its queued buffer.
TEST_F(SaveQueueTest, SavingAQueuedFileAgainAllocatesNothing) {
    if (!GETAWAY_ALLOCATIONS_COUNTED) GTEST_SKIP() << "the sanitizer allocates on its own";
    const std::string name = "progress.bin";
    GameSave w(GameSave::Type::WRITE, 1);
    for (int i = 0; i < 20; ++i) w.WriteInt(i);
    w.Save(name);
    w.WriteInt(99);  // newer contents, no longer than the buffer can take after one more
    w.Save(name);
    size_t count = 0;
    {
        testsupport::AllocScope scope;
        for (int i = 0; i < 10; ++i) w.Save(name);
        count = scope.Count();
    }
    EXPECT_EQ(count, 0u);
    ASSERT_EQ(manager_->GetQueue().size(), 1u);
    EXPECT_EQ(manager_->GetQueue().front().data, w.GetData());
}

}  // namespace
