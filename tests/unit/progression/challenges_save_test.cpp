// "challenges.bin" as the real game boots with it: counts of entries that the writer never
// produces are read without going past the data, and unusable files start afresh.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/log/Log.h"
#include "framework/progression/ChallengesManager.h"
#include "support/GameRun.h"
#include "unit/gameplay/GameplayWorld.h"

using gameplaytest::GameplayWorld;

namespace {

// Builds the bytes of a challenges file by chained calls. The layout is a version, an entry count,
// two flag bytes per entry and a final played flag; the count is written separately from the
// entries so that the two can disagree.
struct File {
    std::vector<uint8_t> bytes;
    File& Int(int32_t v) {
        // Lowest byte first: 15 becomes 0F 00 00 00. The unsigned cast lets a negative count pass
        // through as its bit pattern, so -3 becomes FD FF FF FF.
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(uint32_t(v) >> (8 * i)));
        return *this;
    }
    File& Bool(bool b) {
        bytes.push_back(b ? 1 : 0);
        return *this;
    }
    // `count` entries: challenge k finished when k is in `finished`, unlocked when in `video`.
    File& Entries(int count, std::vector<int> finished, std::vector<int> video = {}) {
        auto in = [](const std::vector<int>& v, int k) {
            for (int x : v)
                if (x == k) return true;
            return false;
        };
        // The finished flag comes before the video flag, so an entry takes two bytes and fifteen
        // take thirty.
        for (int k = 0; k < count; ++k) Bool(in(finished, k)).Bool(in(video, k));
        return *this;
    }
    std::string Text() const { return std::string(bytes.begin(), bytes.end()); }
};

// Plain copies of the loaded state, because the manager they are read from goes away with the
// world at the end of Boot.
struct Loaded {
    std::vector<bool> finished, video;
    bool played = false;
};

// Boots a whole game on the given folder and copies out what the manager loaded. The save file
// must already be there, and the caller's log capture must already exist, since loading happens
// while the world is constructed.
Loaded Boot(const testsupport::TempDir& data, engine::LogCapture& log) {
    GameplayWorld world(data.Path());
    EXPECT_TRUE(world.booted);
    Loaded out;
    auto* m = ChallengesManager::instance;
    if (!m || !m->IsInitialized()) {
        ADD_FAILURE() << "no challenges manager";
        return out;
    }
    for (int k = 0; k < m->GetChallengeCount(); ++k) {
        out.finished.push_back(m->GetChallenge(k)->IsFinishedOnce());
        out.video.push_back(m->GetChallenge(k)->IsSpecialUnlockConditionComplete());
    }
    out.played = m->HasAnyChallengeBeenPlayed();
    (void)log;
    // What the load wrote reaches the disk before the world goes.
    EXPECT_TRUE(GameplayWorld::SettleSaves()) << "saves still pending";
    return out;
}

// Expected flags for all fifteen challenges. Comparing whole vectors also checks the number of
// challenges; indices must stay within 0 to 14.
std::vector<bool> Flags(std::vector<int> set) {
    std::vector<bool> v(15, false);
    for (int k : set) v[static_cast<size_t>(k)] = true;
    return v;
}

}  // namespace

TEST(ChallengesSave, EntryCountsTheWriterNeverProducesReadWithinTheFile) {
    struct Case {
        const char* name;
        File file;
        std::vector<bool> finished, video;
        bool played;
        const char* logged;  // a log line the reader must give; empty for none
    };
    // Entries start at byte 8. With twenty entries the played flag is at byte 8 + 40 = 48, while a
    // reader stopping after fifteen would take byte 38, a false. In the huge-count case the last
    // byte is just half of a sixteenth entry, so no played flag remains and it reads false.
    const Case cases[] = {
        {"as written", File().Int(1).Int(15).Entries(15, {0, 1, 2}, {2}).Bool(true),
         Flags({0, 1, 2}), Flags({2}), true, ""},
        {"ten entries leave the last five not finished",
         File().Int(1).Int(10).Entries(10, {0, 9}, {5}).Bool(true), Flags({0, 9}), Flags({5}), true,
         ""},
        // Entries 15..19 read (false, true): stopping after fifteen reads the played flag false.
        {"twenty entries: the first fifteen, then the played flag after all twenty",
         File().Int(1).Int(20).Entries(15, {1}).Entries(5, {}, {0, 1, 2, 3, 4}).Bool(true),
         Flags({1}), Flags({}), true, "the first 15 are used"},
        {"a huge count in a short file stops at its end",
         File().Int(1).Int(2000000000).Entries(15, {0, 3}).Bool(true), Flags({0, 3}), Flags({}),
         false, "ends inside its challenge entries"},
        {"a negative count is a failed read: everything falls back",
         File().Int(1).Int(-3).Entries(15, {0, 1, 2}).Bool(true), Flags({}), Flags({}), false,
         "is not a count"},
        {"a file cut inside the entries reads what is there",
         File().Int(1).Int(15).Entries(4, {0, 1}), Flags({0, 1}), Flags({}), false,
         "Game save read failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case, so what one boot saves is not loaded by the next.
        testsupport::TempDir data;
        testsupport::WriteText(data / "Saves" / "challenges.bin", c.file.Text());
        engine::LogCapture log;
        Loaded got = Boot(data, log);
        EXPECT_EQ(got.finished, c.finished);
        EXPECT_EQ(got.video, c.video);
        EXPECT_EQ(got.played, c.played);
        if (*c.logged) {
            bool found = false;
            for (auto& l : log.Lines()) found = found || l.text.find(c.logged) != std::string::npos;
            EXPECT_TRUE(found) << c.logged;
        }
    }
}

TEST(ChallengesSave, AFileOfVersionZeroOrUnreadableStartsAfreshAndIsRewritten) {
    // The 39 bytes expected after a fresh start: 4 for the version, 4 for the count, 30 for the
    // entries and 1 for the played flag.
    const File fresh = File().Int(1).Int(15).Entries(15, {}).Bool(false);
    // The first input is well formed apart from version 0, and its finished challenges must be
    // dropped. The second has two of the four version bytes; its explicit length keeps the zero
    // byte, which would otherwise end the string.
    for (const std::string& bytes : {File().Int(0).Int(15).Entries(15, {0, 1}).Bool(true).Text(),
                                     std::string("\x01\x00", 2)}) {
        testsupport::TempDir data;
        testsupport::WriteText(data / "Saves" / "challenges.bin", bytes);
        engine::LogCapture log;
        {
            Loaded got = Boot(data, log);
            EXPECT_EQ(got.finished, Flags({}));
            EXPECT_FALSE(got.played);
        }
        // Boot waits for pending saves before it returns, so the rewritten file is already on disk
        // here.
        EXPECT_EQ(testsupport::ReadText(data / "Saves" / "challenges.bin"), fresh.Text());
    }
}
