// Kills a process that saves the same file over and over, at random moments, and checks
// that the file and its backup always hold one whole version that was written.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <thread>

#include "support/GameRun.h"

namespace fs = std::filesystem;
using testsupport::Process;
using testsupport::ProcessOptions;

namespace {

const std::string HARNESS = std::string(TEST_BIN_DIR) + "/save_crash_harness";

ProcessOptions Args(std::vector<std::string> args) {
    ProcessOptions o;
    o.args = std::move(args);
    o.timeoutSeconds = 30;
    return o;
}

struct OnDisk {
    int main = -1;
    int backup = -1;  // -1: none
};

OnDisk Verify(const fs::path& dir) {
    auto r = testsupport::Run(HARNESS, Args({"verify", "--data-dir", dir.string()}));
    OnDisk d;
    char backup[32] = {};
    EXPECT_EQ(r.exitCode, 0) << r.err;
    if (std::sscanf(r.out.c_str(), "main=%d backup=%31s", &d.main, backup) != 2) {
        ADD_FAILURE() << "unexpected verify output: " << r.out;
    } else if (std::string(backup) != "none") {
        d.backup = std::atoi(backup);
    }
    return d;
}

class SaveCrashTest : public ::testing::Test {
protected:
    testsupport::TempDir data_;
    const fs::path dir_ = data_.Path();
};

TEST_F(SaveCrashTest, KilledAtAnyMomentLeavesOneWholeVersion) {
    auto first =
        testsupport::Run(HARNESS, Args({"write", "--data-dir", dir_.string(), "--count", "3"}));
    ASSERT_EQ(first.exitCode, 0) << first.err;
    OnDisk last = Verify(dir_);
    ASSERT_EQ(last.main, 2);
    ASSERT_EQ(last.backup, 1);

    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("kill timing seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    // Kill windows start at 0.5-30 ms; a slow machine (sanitizers, two busy cores) may need
    // longer before a writer gets a file out, so the window widens after a run of kills in
    // which nothing reached the disk.
    int maxDelayMicros = 30000;
    int sinceAdvance = 0;
    constexpr int KILLS = 220;
    int advanced = 0;
    for (int k = 0; k < KILLS; ++k) {
        auto p = Process::Spawn(HARNESS, Args({"write", "--data-dir", dir_.string()}));
        ASSERT_TRUE(p->Started()) << p->StartError();
        if (sinceAdvance >= 20 && maxDelayMicros < 2000000) {
            maxDelayMicros *= 2;
            sinceAdvance = 0;
        }
        std::uniform_int_distribution<int> delayMicros(500, maxDelayMicros);
        std::this_thread::sleep_for(std::chrono::microseconds(delayMicros(rng)));
        p->Kill(SIGKILL);
        auto r = p->Result();
        ASSERT_EQ(r.signal, SIGKILL) << "the writer ended on its own: " << r.err;

        OnDisk now = Verify(dir_);
        ASSERT_FALSE(HasFailure()) << "after kill " << k;
        // Nothing that reached the disk is ever lost, and the backup is an older version.
        ASSERT_GE(now.main, last.main) << "after kill " << k;
        if (now.backup >= 0) {
            ASSERT_LT(now.backup, now.main) << "after kill " << k;
        }
        advanced += now.main > last.main ? 1 : 0;
        sinceAdvance = now.main > last.main ? 0 : sinceAdvance + 1;
        last = now;
    }
    // The writers did get files out before they were killed.
    EXPECT_GT(advanced, 0);
    RecordProperty("runs_that_saved", advanced);
    RecordProperty("last_version", last.main);
}

}  // namespace
