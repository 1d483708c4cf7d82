// The cross-promotion catalogue: names, the server's answer, counters and helvix.bin.
#include <gtest/gtest.h>

#include "engine/storage/DataPaths.h"
#include "framework/core/Internal/GameSave.h"
#include "framework/cross_promotion/HelvixCatalogue.h"
#include "support/GameRun.h"

using Helvix::AdData;

// The length limit is tested from both sides, 128 and 129 characters. Only the exact names "." and
// ".." are refused for their dots, so "..ad" passes, while either kind of slash or a control
// character makes a name invalid wherever it stands. The name with a zero byte is built with an
// explicit length because a plain literal would end at that byte.
TEST(HelvixNames, OnlyPlainFileNamesPass) {
    struct Case {
        std::string name;
        bool ok;
    } cases[] = {
        {"ad.mp4", true},
        {"..ad", true},
        {"a b.mp4", true},
        {std::string(128, 'n'), true},
        {"", false},
        {".", false},
        {"..", false},
        {"../../x", false},
        {"a/b", false},
        {"a\\b", false},
        {std::string("a\0b", 3), false},
        {"line\nbreak", false},
        {"tab\t", false},
        {"del\x7f", false},
        {std::string(129, 'n'), false},
    };
    for (auto& c : cases) EXPECT_EQ(Helvix::IsValidFileName(c.name), c.ok) << c.name;
    // HTTP header lines end at CR and LF, so a tag holding either is refused; the weak form with
    // W/ in front is accepted.
    EXPECT_TRUE(Helvix::IsValidEntityTag("W/\"5f-1a\""));
    EXPECT_FALSE(Helvix::IsValidEntityTag("\"a\"\r\nSet-Cookie: x"));
    EXPECT_FALSE(Helvix::IsValidEntityTag("\"a\"\n"));
}

TEST(HelvixAnswer, KeysPresentAreTakenInOrder) {
    Helvix::ConfigAnswer a;
    std::string why;
    // The answer mixes complete and sparse entries. A weight may be a number or text, an absent
    // weight counts as 1, an absent text field stays empty, and an unknown key such as "extra" is
    // ignored.
    ASSERT_TRUE(Helvix::ParseConfigAnswer(
        R"({"str": "s/", "dl": "https://cdn/", "ads": [
             {"adId": "a.mp4", "prob": "3", "gName": "A", "gId": "com.a", "strSuff": "sa"},
             {"adId": "b.mp4", "prob": 0},
             {"gId": "com.c", "extra": true}]})",
        a, why))
        << why;
    EXPECT_EQ(a.storePath, "s/");
    EXPECT_EQ(a.downloadPath, "https://cdn/");
    // The list is optional, so its presence is asserted before it is dereferenced.
    ASSERT_TRUE(a.ads);
    ASSERT_EQ(a.ads->size(), 3u);
    const auto& ads = *a.ads;
    EXPECT_EQ(ads[0].probability, 3);  // a text of digits is a weight
    EXPECT_EQ(ads[0].gameName, "A");
    EXPECT_EQ(ads[0].gameId, "com.a");
    EXPECT_EQ(ads[0].gameStoreSuffix, "sa");
    EXPECT_EQ(ads[1].probability, 0);
    EXPECT_EQ(ads[2].probability, 1);  // absent
    EXPECT_EQ(ads[2].adId, "");

    // Without "ads" the catalogue stays as it is; without "dl" the download path too.
    Helvix::ConfigAnswer b;
    ASSERT_TRUE(Helvix::ParseConfigAnswer(R"({"str": "x"})", b, why));
    // An unset optional tells the caller that the key was absent, which is different from a list
    // that is present and empty.
    EXPECT_FALSE(b.ads);
    EXPECT_FALSE(b.downloadPath);
}

TEST(HelvixAnswer, AnswersThatCannotBeAppliedAreRefused) {
    // The bodies go from broken JSON through roots that are not objects to single fields of the
    // wrong type. For weights, text must consist of digits alone, so "3 " fails, and so do
    // fractions. 2147483648 is one more than a 32-bit int can hold, and 9223372036854775808 one
    // more than a signed 64-bit one.
    for (const char* body :
         {"", "{", "[]", "\"text\"", "null", "{\"ads\": [}", R"({"str": 1})", R"({"dl": ["x"]})",
          R"({"ads": {}})", R"({"ads": [1]})", R"({"ads": [{"adId": 5}]})",
          R"({"ads": [{"gName": null}]})", R"({"ads": [{"prob": "x"}]})",
          R"({"ads": [{"prob": "3 "}]})", R"({"ads": [{"prob": ""}]})",
          R"({"ads": [{"prob": 2.5}]})", R"({"ads": [{"prob": "2147483648"}]})",
          R"({"ads": [{"prob": 9223372036854775808}]})", R"({"ads": [{"prob": true}]})"}) {
        Helvix::ConfigAnswer a;
        // A value set beforehand shows that a refused answer leaves the caller's data untouched,
        // and each refusal must also give a reason.
        a.storePath = "kept";
        std::string why;
        EXPECT_FALSE(Helvix::ParseConfigAnswer(body, a, why)) << body;
        EXPECT_FALSE(why.empty()) << body;
        EXPECT_EQ(a.storePath, "kept") << body;
    }
}

// Entries are matched by gameId, and the first old match wins, so the count is 4 and not 7. The
// new adId stays, since only the click flag and the show count are carried over. A game that is
// new starts at zero, and one that has gone is not added back.
TEST(HelvixAnswer, CountersFollowTheGameNotTheVideo) {
    std::vector<AdData> old(3);
    old[0].gameId = "com.a";
    old[0].adId = "a1.mp4";
    old[0].clicked = true;
    old[0].showCount = 4;
    old[1].gameId = "com.gone";
    old[1].showCount = 9;
    old[2].gameId = "com.a";  // a later duplicate never wins
    old[2].showCount = 7;
    std::vector<AdData> fresh(2);
    fresh[0].gameId = "com.new";
    fresh[1].gameId = "com.a";
    fresh[1].adId = "a2.mp4";
    Helvix::CarryCounters(old, fresh);
    EXPECT_FALSE(fresh[0].clicked);
    EXPECT_EQ(fresh[0].showCount, 0);
    EXPECT_TRUE(fresh[1].clicked);
    EXPECT_EQ(fresh[1].showCount, 4);
    EXPECT_EQ(fresh[1].adId, "a2.mp4");
}

// Points the persistent directory at a temporary one for the test's duration. The setting is
// global, so the previous path is put back afterwards.
class HelvixSaveFile : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = engine::DataPaths::Persistent();
        engine::DataPaths::SetPersistent(dir_.Path());
    }
    void TearDown() override { engine::DataPaths::SetPersistent(previous_); }
    testsupport::TempDir dir_;
    std::filesystem::path previous_;
};

TEST_F(HelvixSaveFile, RecordsAreWrittenInTheirOrder) {
    Helvix::SaveState s;
    s.storePath = "S";
    s.downloadPath = "D";
    s.eTag = "\"e\"";
    s.hasReceivedConfigFromServer = true;
    AdData a;
    a.adId = "v";
    a.probability = 3;
    a.gameName = "N";
    a.gameId = "g";
    a.gameStoreSuffix = "x";
    a.clicked = true;
    // 258 is 0x0102, so it needs two bytes and reveals the byte order: it is written as 2, 1, 0,
    // 0.
    a.showCount = 258;
    a.installed = a.adFileExisted = true;  // not saved
    s.ads = {a};
    GameSave w(GameSave::Type::WRITE, 2);
    Helvix::WriteSave(w, s);
    // The bytes fix the file format: text is a length byte followed by its characters, integers
    // take four bytes with the lowest first, and flags take one byte. Changing the order or width
    // of a field would make existing saves unreadable.
    const std::vector<uint8_t> expected = {
        2, 0,   0,   0,            // version
        1, 'S', 1,   'D',          // storePath, downloadPath
        3, '"', 'e', '"',          // eTag
        1,                         // hasReceivedConfigFromServer
        1, 0,   0,   0,            // entry count
        1, 'v', 3,   0,   0, 0,    // adId, probability
        1, 'N', 1,   'g', 1, 'x',  // gameName, gameId, gameStoreSuffix
        1, 2,   1,   0,   0,       // clicked, showCount
    };
    EXPECT_EQ(w.GetData(), expected);

    GameSave r(GameSave::Type::READ, -1);
    r.LoadBytes(w.GetData());
    Helvix::SaveState back;
    Helvix::ReadSave(r, back);
    ASSERT_EQ(back.ads.size(), 1u);
    EXPECT_EQ(back.ads[0].showCount, 258);
    EXPECT_TRUE(back.ads[0].clicked);
    // The flag was true when written and comes back false, because the format has no place for it.
    EXPECT_FALSE(back.ads[0].installed);
    EXPECT_EQ(back.eTag, "\"e\"");
}

TEST_F(HelvixSaveFile, DamagedFilesGiveOnlyWhatTheyHold) {
    // A count of two billion in a file with one entry, and a tag with a line break.
    const std::vector<uint8_t> bytes = {2,   0, 0,    0,    0,    0,    4, '"', '\r', '\n',
                                        '"', 1, 0xff, 0xff, 0xff, 0x7f, 1, 'v', 3,    0,
                                        0,   0, 0,    0,    0,    0,    0, 0,   0};
    // The count bytes ff ff ff 7f are 2147483647 with the lowest byte first. Reading has to stop
    // where the data runs out instead of trusting that number, and must still keep the entry it
    // found.
    GameSave r(GameSave::Type::READ, -1);
    r.LoadBytes(bytes);
    Helvix::SaveState s;
    Helvix::ReadSave(r, s);
    EXPECT_EQ(s.ads.size(), 1u);
    EXPECT_EQ(s.ads[0].adId, "v");
    // Only the invalid tag is dropped. The fields after it are still read from their proper
    // places, as the received flag shows.
    EXPECT_EQ(s.eTag, "");
    EXPECT_TRUE(s.hasReceivedConfigFromServer);
}
