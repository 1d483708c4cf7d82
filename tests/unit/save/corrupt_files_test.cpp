/*
 * Damages save files, or the conditions they are written under, and checks that reading falls back
 * and that a failed write loses nothing. Read tests put bytes on disk or straight into a GameSave,
 * then read fields in the order they were written, each with its own fallback. Write tests start
 * the queue, save, run frames until it is idle and compare the bytes left on disk. Log captures
 * are opened before the action they observe. Limits, signal handling, user and permissions belong
 * to the whole process or disk, so the tests put them back before checking results.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <random>

#include "unit/save/SaveFixture.h"

using engine::LogCapture;
using engine::LogLevel;

namespace {

class CorruptFilesTest : public SaveFixture {
protected:
    // A file as the level progress owner writes it: version 0, level, best, name, flag.
    static Bytes Progress(int32_t level) {
        // For level 42 this gives 26 bytes: version 4, level 4, best 8, name 1 + 8, flag 1. The
        // other values derive from the level, so one number tells which file was read.
        GameSave w(GameSave::Type::WRITE, 0);
        w.WriteInt(level);
        w.WriteLong(level * 1000LL);
        w.WriteString("Level " + std::to_string(level));
        w.WriteBool(true);
        return w.GetData();
    }
    struct Read {
        int32_t version, level;
        int64_t best;
        std::string name;
        bool flag;
    };
    // The format has no field names, so the reads must follow the writer's order exactly. The
    // fallbacks differ from what Progress writes, which shows whether a value came from the file.
    static Read ReadProgress(GameSave& r) {
        Read v{r.GetVersion(), 0, 0, "", false};
        v.level = r.ReadInt(-1);
        v.best = r.ReadLong(-1);
        v.name = r.ReadString("none");
        v.flag = r.ReadBool(false);
        return v;
    }
    Read LoadProgress() {
        GameSave r(GameSave::Type::READ, -1);
        r.Load("progress.bin");
        return ReadProgress(r);
    }
};

// A backup has the name of its save with "1" added. The queue is not started in this test, so the
// restored file is written by the load itself.
TEST_F(CorruptFilesTest, EmptyFileIsReplacedByItsBackupOnDisk) {
    WriteBytes("progress.bin", {});
    WriteBytes("progress.bin1", Progress(7));
    LogCapture log;
    Read v = LoadProgress();
    EXPECT_EQ(v.level, 7);
    EXPECT_EQ(v.name, "Level 7");
    EXPECT_TRUE(log.Contains(
        LogLevel::Error, "File \"progress.bin\" was 0 bytes but a backup was used successfully"));
    // Written back: the progress survives even if the process ends before the next save.
    EXPECT_EQ(ReadBytes("progress.bin"), Progress(7));
    // Restoring copies the backup and does not consume it, so two good files exist afterwards.
    EXPECT_EQ(ReadBytes("progress.bin1"), Progress(7));
}

struct EmptyCase {
    const char* what;
    bool backupExists;
    const char* error;
};

// Runs the same check without a backup and with an empty one: the outcome is equal and only the
// logged reason differs.
class EmptyWithoutUsableBackup : public CorruptFilesTest,
                                 public ::testing::WithParamInterface<EmptyCase> {};

TEST_P(EmptyWithoutUsableBackup, FallsBackAndDeletesTheEmptyFile) {
    WriteBytes("progress.bin", {});
    if (GetParam().backupExists) WriteBytes("progress.bin1", {});
    LogCapture log;
    Read v = LoadProgress();
    EXPECT_TRUE(log.Contains(LogLevel::Error, GetParam().error));
    // The values equal those of a file with nothing in it: version 0 and the fallback of each
    // read.
    EXPECT_EQ(v.version, 0);
    EXPECT_EQ(v.level, -1);
    EXPECT_EQ(v.best, -1);
    EXPECT_EQ(v.name, "none");
    EXPECT_FALSE(v.flag);
    EXPECT_FALSE(GameSave::Exists("progress.bin"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EmptyWithoutUsableBackup,
    ::testing::Values(
        EmptyCase{"NoBackup", false, "File \"progress.bin\" is 0 bytes and no backup is available"},
        EmptyCase{"EmptyBackup", true, "Backup for file \"progress.bin\" is 0 bytes"}),
    [](const auto& info) { return std::string(info.param.what); });

// Every cut of a whole file gives the values before the cut and fallbacks after it; nothing
// is invented from a partial value.
TEST_F(CorruptFilesTest, TruncatedFileGivesThePresentValuesThenFallbacks) {
    const Bytes whole = Progress(42);
    // Starts at 1 because a cut at 0 is an empty file, which takes the backup route instead.
    for (size_t cut = 1; cut < whole.size(); ++cut) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        WriteBytes("progress.bin", Bytes(whole.begin(), whole.begin() + static_cast<long>(cut)));
        LogCapture log;
        Read v = LoadProgress();
        EXPECT_EQ(v.version, 0);
        // A value counts only when its last byte is present: the level ends at byte 8, the best at
        // 16 and the name at 25. A cut at 15 therefore still gives -1 for the best, not a number
        // made of seven bytes.
        EXPECT_EQ(v.level, cut >= 8 ? 42 : -1);
        EXPECT_EQ(v.best, cut >= 16 ? 42000 : -1);
        EXPECT_EQ(v.name, cut >= 25 ? "Level 42" : "none");
        EXPECT_FALSE(v.flag);  // the last byte
        EXPECT_GE(log.Count(LogLevel::Error, "Game save read failed"), 1);
    }
}

struct LengthCase {
    const char* what;
    Bytes afterVersion;
    const char* error;
};

class BadLengthPrefix : public CorruptFilesTest,
                        public ::testing::WithParamInterface<LengthCase> {};

// Lengths come from the file: none may allocate or read past the bytes that are there.
TEST_P(BadLengthPrefix, IsAFailedReadWithFallback) {
    // Four zero bytes are version 0, so the length prefix under test starts at offset 4.
    Bytes file{0, 0, 0, 0};
    file.insert(file.end(), GetParam().afterVersion.begin(), GetParam().afterVersion.end());
    LogCapture log;
    GameSave r(GameSave::Type::READ, -1);
    r.LoadBytes(file);
    EXPECT_EQ(r.ReadString("fallback"), "fallback");
    EXPECT_TRUE(log.Contains(LogLevel::Error, GetParam().error)) << log.Lines().back().text;
    // The reader is spent: what follows the bad prefix is not read as values.
    EXPECT_EQ(r.ReadInt(-9), -9);
}

// A length prefix holds seven bits per byte, lowest first, and a set high bit announces another
// byte. FF FF FF FF 0F is 2^32 - 1 and FF FF FF FF 7F is 2^35 - 1, which must be reported whole
// and not cut to 32 bits. A lone 80 promises a byte at offset 5, where the file ends.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadLengthPrefix,
    ::testing::Values(LengthCase{"Max32Bit",
                                 {0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 'a', 'b', 'c', 'd'},
                                 "text of 4294967295 bytes"},
                      LengthCase{"FiveBytesBeyond32Bit",
                                 {0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 1, 2, 3, 4},
                                 "text of 34359738367 bytes"},
                      LengthCase{"SixBytePrefix",
                                 {0x80, 0x80, 0x80, 0x80, 0x80, 0x01, 1, 2, 3, 4},
                                 "longer than 5 bytes"},
                      LengthCase{"LongerThanTheRest",
                                 {100, 'a', 'b', 'c', 1, 2, 3, 4},
                                 "text of 100 bytes at offset 4, 7 left"},
                      LengthCase{"PrefixCutOff", {0x80}, "1 bytes needed at offset 5, 0 left"}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(CorruptFilesTest, RandomBytesNeverCrash) {
    // A fixed seed gives the same bytes and the same reads on each run, so a failing round can be
    // repeated.
    std::mt19937 rng(20240611);
    for (int round = 0; round < 2000; ++round) {
        // Sizes run from 0 to 63, so empty input and input shorter than the version are included.
        Bytes junk(rng() % 64);
        for (auto& b : junk) b = static_cast<uint8_t>(rng());
        LogCapture log;
        GameSave r(GameSave::Type::READ, -1);
        r.LoadBytes(junk);
        for (int i = 0; i < 8; ++i) {
            switch (rng() % 4) {
                case 0:
                    r.ReadInt(0);
                    break;
                case 1:
                    r.ReadLong(0);
                    break;
                case 2:
                    r.ReadBool(false);
                    break;
                default:
                    r.ReadString("");
                    break;
            }
        }
        EXPECT_LE(r.Remaining(), junk.size());
    }
    // Nine bytes: four for the version, four for the level and one left over. The best needs
    // eight, so it fails, and the name after it must fall back too.
    WriteBytes("progress.bin", {0x13, 0x37, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
    Read v = LoadProgress();
    EXPECT_EQ(v.name, "none");
}

// The write itself fails (the file-size limit stops it, which also holds for root): the old
// file and its backup stay exactly as they were and the reason is logged.
TEST_F(CorruptFilesTest, FailedWriteKeepsFileAndBackup) {
    WriteBytes("progress.bin", Progress(1));
    WriteBytes("progress.bin1", Progress(0));
    // The files above are longer than the limit set below, so they are written first, while
    // writing is still unrestricted.
    StartQueue();

    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // By default this signal ends the process when a write passes the size limit. Ignored, it lets
    // the write return an error that the save code can log.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // The save needs 4 + 1 + 100 = 105 bytes, so it cannot fit into 16. Only the soft limit is
    // lowered, since a process without privileges could not raise the hard one again.
    small.rlim_cur = 16;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    LogCapture log;
    GameSave w(GameSave::Type::WRITE, 0);
    w.WriteString(std::string(100, 'z'));
    w.Save("progress.bin");
    RunUntilIdle();
    // Restored before the checks, so that nothing else the test process writes is held to 16
    // bytes.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_TRUE(log.Contains(LogLevel::Error, "Could not write save \"progress.bin\": "));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "File too large"));
    EXPECT_EQ(ReadBytes("progress.bin"), Progress(1));
    EXPECT_EQ(ReadBytes("progress.bin1"), Progress(0));
}

// Something that is not a file where the save should be: nothing there is touched or lost.
TEST_F(CorruptFilesTest, FolderInPlaceOfTheFile) {
    // The inner folder keeps the outer one from being empty, so a plain remove cannot clear it
    // away to make room for the file.
    std::filesystem::create_directories(SavePath("progress.bin") / "keep");
    LogCapture log;
    Read v = LoadProgress();
    EXPECT_EQ(v.level, -1);
    EXPECT_TRUE(
        log.Contains(LogLevel::Error, "Could not read save \"progress.bin\": not a regular file"));

    StartQueue();
    // Both the backup and the write fail here and each logs its own error.
    SaveInt("progress.bin", 3);
    RunUntilIdle();
    EXPECT_TRUE(
        log.Contains(LogLevel::Error, "Could not back up \"progress.bin\": not a regular file"));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Could not write save \"progress.bin\": "));
    EXPECT_TRUE(std::filesystem::is_directory(SavePath("progress.bin") / "keep"));
}

TEST_F(CorruptFilesTest, FailedBackupStillWritesTheNewContents) {
    WriteBytes("gems.bin", FileWith(1));
    // A folder with contents stands where the backup should go, so the old file cannot be copied
    // there. Losing the backup is accepted; losing the new contents is not.
    std::filesystem::create_directories(SavePath("gems.bin1") / "x");
    StartQueue();
    LogCapture log;
    SaveInt("gems.bin", 2);
    RunUntilIdle();
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Could not back up \"gems.bin\": "));
    EXPECT_EQ(ReadBytes("gems.bin"), FileWith(2));
}

// Permission bits only stop a writer that is not root.
TEST_F(CorruptFilesTest, ReadOnlySavesFolder) {
    WriteBytes("gems.bin", FileWith(1));
    StartQueue();
    // Without the write permission no file can be created, renamed or removed in the folder,
    // though its owner can still read what is there.
    std::filesystem::permissions(
        dir_ / "Saves", std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    // Root ignores permission bits: write as an ordinary user for the length of the save.
    bool wasRoot = geteuid() == 0;
    if (wasRoot) {
        // Only the effective user changes, which leaves the way back to root open. The change
        // holds for the whole process, so it also covers the worker that does the writing.
        ASSERT_EQ(seteuid(65534), 0);
    }
    LogCapture log;
    SaveInt("gems.bin", 2);
    RunUntilIdle();
    if (wasRoot) {
        // Root comes back before the permissions are restored, because only the folder's owner or
        // root may change them.
        ASSERT_EQ(seteuid(0), 0);
    }
    std::filesystem::permissions(dir_ / "Saves", std::filesystem::perms::owner_all);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Could not write save \"gems.bin\": "));
    EXPECT_EQ(ReadBytes("gems.bin"), FileWith(1));
    GameSave r(GameSave::Type::READ, -1);
    r.Load("gems.bin");
    EXPECT_EQ(r.ReadInt(-1), 1);
}

}  // namespace
