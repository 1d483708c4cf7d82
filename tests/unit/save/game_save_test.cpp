/*
 * Pins down how GameSave lays out, reads and stores its bytes. The parameterised suite compares a
 * writer's buffer with literal expected bytes, while the other tests feed buffers or files to a
 * reader and check both the returned values and the captured log lines. Values carry no tags in
 * the file, so a reader must ask for them in the order they were written, after the leading
 * four-byte version. Tests that go through Save need StartQueue and then RunUntilIdle before they
 * look at the disk, because saving only queues the bytes.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "unit/save/SaveFixture.h"

using engine::LogCapture;
using engine::LogLevel;

namespace {

// Takes the head by value, so the caller's bytes stay as they were and the grown copy is returned.
// It spares the long-text cases from spelling out hundreds of equal bytes.
Bytes Prefix(Bytes head, size_t repeat, uint8_t fill) {
    head.insert(head.end(), repeat, fill);
    return head;
}

// One row of the layout table: the version goes to the constructor, write adds the values, and
// expected is the whole buffer including the four version bytes. The what text also becomes the
// test's name, so it must stay unique after its punctuation is replaced.
struct LayoutCase {
    const char* what;
    int32_t version;
    std::function<void(GameSave&)> write;
    Bytes expected;
};

class GameSaveLayout : public SaveFixture, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(GameSaveLayout, WritesExactBytes) {
    const LayoutCase& c = GetParam();
    GameSave save(GameSave::Type::WRITE, c.version);
    c.write(save);
    EXPECT_EQ(save.GetData(), c.expected);
}

// Lengths are stored seven bits at a time, low group first, with the top bit set while more
// follow. 200 is 128 + 72, giving 0x48 | 0x80 = 0xC8 and then 0x01. 16384 is 2 to the 14th, the
// smallest length that needs a third byte: 0x80, 0x80, 0x01.
const std::string S200(200, 'x');
const std::string S16K(16384, 'y');

INSTANTIATE_TEST_SUITE_P(
    Values, GameSaveLayout,
    ::testing::Values(
        LayoutCase{"version only", 0, [](GameSave&) {}, {0, 0, 0, 0}},
        LayoutCase{"version is little-endian", 0x01020304, [](GameSave&) {}, {4, 3, 2, 1}},
        LayoutCase{"ints", 2,
                   [](GameSave& s) {
                       s.WriteInt(1);
                       s.WriteInt(-2);
                       // The extreme value has only its top bit set, so in little-endian order the
                       // 0x80 comes last.
                       s.WriteInt(INT32_MIN);
                   },
                   {2, 0, 0, 0, 1, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0x80}},
        LayoutCase{"longs", 0,
                   [](GameSave& s) {
                       s.WriteLong(0x0102030405060708);
                       s.WriteLong(-1);
                   },
                   {0, 0, 0, 0, 8, 7, 6, 5, 4, 3, 2, 1, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                    0xFF}},
        LayoutCase{"bools", 0,
                   [](GameSave& s) {
                       s.WriteBool(true);
                       s.WriteBool(false);
                   },
                   {0, 0, 0, 0, 1, 0}},
        LayoutCase{"empty text is one zero byte", 0, [](GameSave& s) { s.WriteString(""); },
                   {0, 0, 0, 0, 0}},
        LayoutCase{"ascii text", 0, [](GameSave& s) { s.WriteString("abc"); },
                   {0, 0, 0, 0, 3, 'a', 'b', 'c'}},
        // The prefix counts UTF-8 bytes, not characters: 2 + 3 + 4.
        LayoutCase{"multi-byte text", 0, [](GameSave& s) { s.WriteString("\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"); },
                   {0, 0, 0, 0, 9, 0xC3, 0xA9, 0xE2, 0x82, 0xAC, 0xF0, 0x9F, 0x98, 0x80}},
        LayoutCase{"200-byte text has a two-byte prefix", 0, [](GameSave& s) { s.WriteString(S200); },
                   Prefix({0, 0, 0, 0, 0xC8, 0x01}, 200, 'x')},
        LayoutCase{"16384-byte text has a three-byte prefix", 0,
                   [](GameSave& s) { s.WriteString(S16K); },
                   Prefix({0, 0, 0, 0, 0x80, 0x80, 0x01}, 16384, 'y')},
        LayoutCase{"mixed, in write order", 1,
                   [](GameSave& s) {
                       s.WriteBool(true);
                       s.WriteString("hi");
                       // 258 is 0x0102, stored as 2, 1, 0, 0. It follows the text directly, with
                       // no padding to a four-byte boundary.
                       s.WriteInt(258);
                   },
                   {1, 0, 0, 0, 1, 2, 'h', 'i', 2, 1, 0, 0}}),
    [](const auto& info) {
        // GoogleTest accepts only letters, digits and underscores in parameter names, so "200-byte
        // text" turns into "200_byte_text". The cast to unsigned char matters because isalnum is
        // undefined for negative values.
        std::string n = info.param.what;
        for (char& ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

class GameSaveTest : public SaveFixture {};

TEST_F(GameSaveTest, ValuesReadBackInWriteOrder) {
    GameSave w(GameSave::Type::WRITE, 5);
    w.WriteInt(-7);
    w.WriteLong(INT64_MIN);
    w.WriteBool(true);
    w.WriteString("");
    w.WriteString(S200);
    w.WriteString("\xD0\x9F\xD1\x80\xD0\xB8");
    LogCapture log;
    // A reader passes -1 because its version comes from the data; any real number, even 0, would
    // log an error and break the empty-log check below.
    GameSave r(GameSave::Type::READ, -1);
    r.LoadBytes(w.GetData());
    EXPECT_EQ(r.GetVersion(), 5);
    EXPECT_EQ(r.ReadInt(0), -7);
    EXPECT_EQ(r.ReadLong(0), INT64_MIN);
    EXPECT_TRUE(r.ReadBool(false));
    // The fallback differs from the stored text, so this tells a stored empty string apart from a
    // failed read.
    EXPECT_EQ(r.ReadString("fallback"), "");
    EXPECT_EQ(r.ReadString(""), S200);
    EXPECT_EQ(r.ReadString(""), "\xD0\x9F\xD1\x80\xD0\xB8");
    EXPECT_EQ(r.Remaining(), 0u);
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(GameSaveTest, AnyNonZeroByteReadsAsTrue) {
    GameSave r(GameSave::Type::READ, -1);
    // After four version bytes come the bools 0, 1, 2 and 0xFF. Each read passes the opposite of
    // the expected value as its fallback, so a failed read cannot pass for a good one.
    r.LoadBytes({0, 0, 0, 0, 0, 1, 2, 0xFF});
    EXPECT_FALSE(r.ReadBool(true));
    EXPECT_TRUE(r.ReadBool(false));
    EXPECT_TRUE(r.ReadBool(false));
    EXPECT_TRUE(r.ReadBool(false));
}

// A reader that expects more than the file holds gets the values present, then fallbacks,
// each failed read logged once.
TEST_F(GameSaveTest, MissingValuesFallBack) {
    GameSave w(GameSave::Type::WRITE, 0);
    for (int i = 1; i <= 3; ++i) w.WriteInt(i * 10);
    WriteBytes("score.bin", w.GetData());

    LogCapture log;
    GameSave r(GameSave::Type::READ, -1);
    r.Load("score.bin");
    EXPECT_EQ(r.GetVersion(), 0);
    EXPECT_EQ(r.ReadInt(-1), 10);
    EXPECT_EQ(r.ReadInt(-1), 20);
    EXPECT_EQ(r.ReadInt(-1), 30);
    // Checked before the fourth ReadInt, so the four errors counted below belong to the four reads
    // past the end, one for each value type.
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_EQ(r.ReadInt(-1), -1);
    EXPECT_EQ(r.ReadLong(-2), -2);
    EXPECT_EQ(r.ReadBool(true), true);
    EXPECT_EQ(r.ReadString("none"), "none");
    EXPECT_EQ(log.Count(LogLevel::Error, "Game save read failed"), 4);
}

TEST_F(GameSaveTest, MissingFileWarnsAndFallsBack) {
    LogCapture log;
    GameSave r(GameSave::Type::READ, -1);
    r.Load("gems.bin");
    EXPECT_TRUE(
        log.Contains(LogLevel::Warning, "Attempted to load nonexistent save file \"gems.bin\"."));
    EXPECT_FALSE(r.HasReader());
    EXPECT_EQ(r.GetVersion(), 0);
    EXPECT_EQ(r.ReadInt(42), 42);
    EXPECT_EQ(r.ReadString("x"), "x");
    EXPECT_EQ(log.Lines().size(), 1u);  // reads without a reader are quiet
}

TEST_F(GameSaveTest, OperationsOfTheOtherKindAreRefused) {
    LogCapture log;
    GameSave w(GameSave::Type::WRITE, 0);
    w.Load("gems.bin");
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "Load() called on WRITE game save."));
    EXPECT_EQ(w.ReadInt(9), 9);

    GameSave r(GameSave::Type::READ, -1);
    r.WriteInt(1);
    r.WriteString("a");
    EXPECT_EQ(log.Count(LogLevel::Warning, "Game save not ready to write."), 2);
    r.Save("gems.bin");
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "Save() called on READ game save."));
    // A refused Save must leave nothing in the queue, or a reader could overwrite a real file
    // later.
    EXPECT_TRUE(manager_->GetQueue().empty());
}

TEST_F(GameSaveTest, VersionArgumentsAreChecked) {
    LogCapture log;
    GameSave w(GameSave::Type::WRITE, -3);
    EXPECT_TRUE(log.Contains(
        LogLevel::Error, "You should provide a valid version number for a WRITE game save file"));
    // -3 is 0xFFFFFFFD as a 32-bit value, so its low byte 0xFD comes first. The bad version is
    // logged but does not stop the writer.
    EXPECT_EQ(w.GetData(), (Bytes{0xFD, 0xFF, 0xFF, 0xFF}));  // written anyway
    GameSave r(GameSave::Type::READ, 0);
    EXPECT_TRUE(log.Contains(LogLevel::Error,
                             "You should not provide a version number for a READ game save file"));
}

TEST_F(GameSaveTest, ConstructionCreatesTheSavesFolder) {
    std::filesystem::remove_all(dir_ / "Saves");
    GameSave r(GameSave::Type::READ, -1);
    EXPECT_TRUE(std::filesystem::is_directory(dir_ / "Saves"));
}

TEST_F(GameSaveTest, ExistsDeleteAndBackupPaths) {
    EXPECT_FALSE(GameSave::Exists("gems.bin"));
    WriteBytes("gems.bin", FileWith(1));
    EXPECT_TRUE(GameSave::Exists("gems.bin"));
    EXPECT_EQ(GameSave::GetBackupPath("progress.bin"), dir_ / "Saves" / "progress.bin1");
    EXPECT_TRUE(GameSave::CreateBackup("gems.bin"));
    EXPECT_EQ(ReadBytes("gems.bin1"), FileWith(1));
    // Lost some other way, the file still exists through its backup, unless that is damaged.
    std::filesystem::remove(SavePath("gems.bin"));
    EXPECT_TRUE(GameSave::Exists("gems.bin"));
    // The listed checksum does not match the backup, which is all that is left of the file, so
    // Exists has nothing whole to report.
    testsupport::WriteText(dir_ / "Saves/gems.bin.sum", "fnv1a64\n0123456789abcdef\n");
    EXPECT_FALSE(GameSave::Exists("gems.bin"));
    GameSave::Delete("gems.bin");
    EXPECT_FALSE(GameSave::Exists("gems.bin"));
    EXPECT_FALSE(std::filesystem::exists(SavePath("gems.bin1")));
    EXPECT_FALSE(std::filesystem::exists(SavePath("gems.bin.sum")));
    GameSave::Delete("gems.bin");                     // already gone: nothing happens
    EXPECT_TRUE(GameSave::CreateBackup("gems.bin"));  // nothing to copy
    EXPECT_FALSE(std::filesystem::exists(SavePath("gems.bin1")));
}

// Names come from code, but one with a folder part must never reach outside "Saves".
TEST_F(GameSaveTest, NamesThatLeaveTheFolderAreRefused) {
    StartQueue();
    LogCapture log;
    for (const char* bad : {"", ".", "..", "../escape.bin", "a/b.bin", "a\\b.bin"}) {
        SCOPED_TRACE(bad);
        SaveInt(bad, 1);
        EXPECT_FALSE(GameSave::Exists(bad));
        GameSave r(GameSave::Type::READ, -1);
        r.Load(bad);
        EXPECT_FALSE(r.HasReader());
    }
    // Six names with two errors each make 12, though three calls per name receive it. Changing the
    // list of names changes this count.
    EXPECT_EQ(log.Count(LogLevel::Error, "Invalid save file name"), 12);
    // Lets the queue finish first, so a save wrongly accepted would have reached the disk before
    // the check.
    RunUntilIdle();
    EXPECT_FALSE(std::filesystem::exists(dir_ / "escape.bin"));
}

// Text that is not UTF-8 cannot be stored; leaving out just that value would shift every
// later one, so the whole save is refused and the file keeps its contents.
TEST_F(GameSaveTest, InvalidUtf8RefusesTheWholeSave) {
    WriteBytes("offers.bin", FileWith(7));
    StartQueue();
    LogCapture log;
    for (const char* bad : {"\xFF", "\xC3", "\xED\xA0\x80" /* surrogate */,
                            "\xC0\xAF" /* overlong */, "\xF4\x90\x80\x80" /* above U+10FFFF */}) {
        GameSave w(GameSave::Type::WRITE, 0);
        w.WriteInt(1);
        w.WriteString(bad);
        w.WriteInt(2);
        w.Save("offers.bin");
    }
    // Five bad texts, two errors for each writer. The valid integers around the text must not
    // rescue the save.
    EXPECT_EQ(log.Count(LogLevel::Error, "not valid UTF-8"), 10);
    RunUntilIdle();
    EXPECT_EQ(ReadBytes("offers.bin"), FileWith(7));
}

// Damaged text comes back with replacement characters, so it can always be saved again.
TEST_F(GameSaveTest, InvalidUtf8ReadsAsReplacementCharacters) {
    GameSave r(GameSave::Type::READ, -1);
    // The length byte 5 covers 'a', the stray 0xFF, the cut-off sequence 0xE2 0x82 and 'b'. The
    // stray byte and the cut-off pair give one replacement character each, so five bytes become
    // eight.
    r.LoadBytes({0, 0, 0, 0, 5, 'a', 0xFF, 0xE2, 0x82, 'b'});
    std::string text = r.ReadString("");
    // The literal is split before "b" because a hex escape takes every hex digit that follows, and
    // b is one.
    EXPECT_EQ(text,
              "a\xEF\xBF\xBD\xEF\xBF\xBD"
              "b");
    LogCapture log;
    GameSave w(GameSave::Type::WRITE, 0);
    w.WriteString(text);
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(GameSaveTest, SaveWithoutQueueIsReportedNotLost) {
    // Destroying the world also clears the manager's instance pointer, which is the state a save
    // made very late in shutdown would meet.
    engine::World::Destroy();  // the queue is gone
    ASSERT_EQ(Internal::GameSaveManager::instance, nullptr);
    LogCapture log;
    SaveInt("gems.bin", 1);
    EXPECT_TRUE(
        log.Contains(LogLevel::Error, "Game save \"gems.bin\" not saved: there is no save queue"));
}

}  // namespace
