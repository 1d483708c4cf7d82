/*
 * Checks how FileWriteWorker puts files on disk, both for jobs submitted to a worker object, which
 * answers with shared futures, and for the static Run, which returns its result directly. A job is
 * a target path, the new bytes and a backup path. Each test works in its own temporary folder and
 * reads the files back to compare them.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/storage/FileWriteWorker.h"
#include "support/GameRun.h"

namespace fs = std::filesystem;
using engine::FileWriteWorker;

namespace {

class FileWriteWorkerTest : public ::testing::Test {
protected:
    static std::string Get(const fs::path& p) { return testsupport::ReadText(p); }
    static std::vector<uint8_t> B(const std::string& s) { return {s.begin(), s.end()}; }
    testsupport::TempDir data_;
    // Built from data_, so data_ has to stay declared above it: members are initialised in
    // declaration order.
    const fs::path dir_ = data_.Path();
};

// Stopping the worker (the manager going away at exit) still finishes what was submitted.
TEST_F(FileWriteWorkerTest, StoppingFinishesEverySubmittedJob) {
    std::vector<std::shared_future<engine::FileWriteResult>> results;
    {
        // The inner scope destroys the worker before the checks, while the futures outlive it.
        FileWriteWorker worker;
        for (int i = 0; i < 20; ++i)
            results.push_back(worker.Submit(
                {dir_ / testsupport::Numbered("f", i), B(testsupport::Numbered("v", i)), {}}));
    }
    for (int i = 0; i < 20; ++i) {
        // Asserted before get(), which would block on an unfinished job instead of failing.
        ASSERT_TRUE(engine::IsDone(results[static_cast<size_t>(i)]));
        EXPECT_TRUE(results[static_cast<size_t>(i)].get().ok);
        EXPECT_EQ(Get(dir_ / testsupport::Numbered("f", i)), testsupport::Numbered("v", i));
    }
}

TEST_F(FileWriteWorkerTest, PreviousContentsBecomeTheBackup) {
    std::ofstream(dir_ / "a") << "old";
    auto r = FileWriteWorker::Run({dir_ / "a", B("new"), dir_ / "a1"});
    EXPECT_TRUE(r.ok);
    EXPECT_TRUE(r.backupOk);
    EXPECT_EQ(Get(dir_ / "a"), "new");
    EXPECT_EQ(Get(dir_ / "a1"), "old");
}

// An empty file (a write cut short long ago) must not wipe the one good copy left.
TEST_F(FileWriteWorkerTest, EmptyPreviousFileKeepsTheBackup) {
    std::ofstream(dir_ / "a").flush();
    std::ofstream(dir_ / "a1") << "good";
    auto r = FileWriteWorker::Run({dir_ / "a", B("new"), dir_ / "a1"});
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(Get(dir_ / "a"), "new");
    EXPECT_EQ(Get(dir_ / "a1"), "good");
}

TEST_F(FileWriteWorkerTest, MissingFolderIsCreated) {
    auto r = FileWriteWorker::Run({dir_ / "Saves" / "x.bin", B("1"), dir_ / "Saves" / "x.bin1"});
    EXPECT_TRUE(r.ok) << r.error;
    EXPECT_EQ(Get(dir_ / "Saves" / "x.bin"), "1");
    // There was no earlier x.bin, so no backup appears.
    EXPECT_FALSE(fs::exists(dir_ / "Saves" / "x.bin1"));
}

}  // namespace
