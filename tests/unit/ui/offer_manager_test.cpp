// Rate and Instagram offer pacing, and "offers.bin".
#include "framework/core/Internal/GameSave.h"
#include "framework/core/Internal/GameSaveManager.h"
#include "framework/core/ResourceManager.h"
#include "framework/progression/LevelManager.h"
#include "framework/progression/OfferManager.h"
#include "tests/unit/ui/UiFixture.h"

using uitest::UiTest;

namespace testsupport {
// The length comes from the string and not from a terminator, so zero bytes inside the file are
// kept.
inline std::vector<uint8_t> ReadBytes(const std::filesystem::path& p) {
    std::string s = ReadText(p);
    return {s.begin(), s.end()};
}
}  // namespace testsupport

namespace {

class OfferTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        managers->AddComponent<ResourceManager>();
        saves = managers->AddComponent<Internal::GameSaveManager>();
        offers = managers->AddComponent<OfferManager>();
        // Only the level counter is read from it.
        LevelManager::instance = &levels;
        Frames(1);
    }
    void TearDown() override {
        // Cleared while levels still exists; otherwise the static pointer would outlive the
        // fixture and dangle.
        LevelManager::instance = nullptr;
        UiTest::TearDown();
    }
    // Init reads the stored file again, so a second call within a test plays the part of a new
    // launch.
    void Load() { offers->Init(); }
    std::vector<uint8_t> FileBytes() {
        // Pending writes must reach the disk first, or the bytes of an earlier state would be
        // compared.
        EXPECT_TRUE(saves->FlushBlocking(5));
        return testsupport::ReadBytes(data / "Saves" / "offers.bin");
    }
    // Builds the expected file with the game's own GameSave writer, so the tests check the order
    // and the values of the fields, not the encoding. Version 1 ends after the rate fields and
    // ignores the two Instagram arguments.
    static std::vector<uint8_t> Expected(bool rate, int32_t rateLevel, bool insta,
                                         int32_t instaLevel, int32_t version = 2) {
        GameSave s(GameSave::Type::WRITE, version);
        s.WriteBool(rate);
        s.WriteInt(rateLevel);
        if (version >= 2) {
            s.WriteBool(insta);
            s.WriteInt(instaLevel);
        }
        return s.GetData();
    }
    void ShowRateAt(int level) {
        // OnRateOfferShown takes no level and reads the counter, which therefore has to be set
        // before the call.
        levels.commonLevelNumber = level;
        offers->OnRateOfferShown();
    }
    void ShowInstagramAt(int level) {
        levels.commonLevelNumber = level;
        offers->OnShowInstagramOffer();
    }

    LevelManager levels;
    Internal::GameSaveManager* saves = nullptr;
    OfferManager* offers = nullptr;
};

}  // namespace

TEST_F(OfferTest, FirstLaunchWritesTheFirstTryLevels) {
    Load();
    EXPECT_EQ(FileBytes(), Expected(true, 4, true, 6));
    levels.commonLevelNumber = 3;
    // The rate check goes by its argument: it accepts 4 while the counter still says 3. The
    // Instagram check reads the counter, which is why that is raised below.
    EXPECT_FALSE(offers->ShouldShowRateOffer(3));
    EXPECT_TRUE(offers->ShouldShowRateOffer(4));
    EXPECT_FALSE(offers->ShouldShowInstagramOffer());
    levels.commonLevelNumber = 6;
    EXPECT_TRUE(offers->ShouldShowInstagramOffer());
    EXPECT_FALSE(offers->ShouldShowSkinOffer());
}

TEST_F(OfferTest, RateTriesFollowFirstSecondThenEveryFiftyLevels) {
    struct Step {
        int level;
        bool offering;
        int next;
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
    };
    // After the second try the steps of 50 count from the planned level and not from the one
    // reached: shown at 130 when 125 was due, the next is 175, not 180. A first try at 22 is too
    // late and ends the offers with the level left at 4, while 19 still counts.
    const Case cases[] = {
        {"on time", {{4, true, 25}, {25, true, 75}, {75, true, 125}, {130, true, 175}}},
        {"late at the first try", {{22, false, 4}, {80, false, 4}}},
        {"first try just before the late mark", {{19, true, 25}, {30, true, 75}}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one manager, so each starts from the first-try state again.
        offers->shouldTryToShowRateOffer = true;
        offers->nextRateOfferTryLevel = OfferManager::RATE_OFFER_FIRST_LEVEL;
        for (auto& s : c.steps) {
            ShowRateAt(s.level);
            EXPECT_EQ(offers->shouldTryToShowRateOffer, s.offering) << "at " << s.level;
            EXPECT_EQ(offers->nextRateOfferTryLevel, s.next) << "at " << s.level;
        }
    }
    // A stored try level below the second try that is not the first one ends the offers.
    offers->shouldTryToShowRateOffer = true;
    offers->nextRateOfferTryLevel = 10;
    ShowRateAt(12);
    EXPECT_FALSE(offers->shouldTryToShowRateOffer);
}

TEST_F(OfferTest, InstagramTriesFollowTheirOwnLevels) {
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> shownAtAndNext;  // next -1: no more offers
    };
    // The same scheme with other numbers: the second try is at 21, then steps of 50 lead to 71 and
    // 121. A first showing at 15 still leads on to 21; at 16 it ends the offers.
    const Case cases[] = {
        {"first at 10 comes back from 21", {{10, 21}, {21, 71}, {71, 121}}},
        {"first at 16 is the only one", {{16, -1}}},
        {"first at 15 is not late", {{15, 21}}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        offers->shouldTryToShowInstagramOffer = true;
        offers->nextInstagramOfferTryLevel = OfferManager::INSTAGRAM_OFFER_FIRST_LEVEL;
        for (auto [at, next] : c.shownAtAndNext) {
            ShowInstagramAt(at);
            EXPECT_EQ(offers->shouldTryToShowInstagramOffer, next != -1) << "at " << at;
            // Once the offers have ended, the stored next level no longer matters and is left
            // unchecked.
            if (next != -1) {
                EXPECT_EQ(offers->nextInstagramOfferTryLevel, next) << "at " << at;
            }
        }
    }
}

TEST_F(OfferTest, AcceptingStopsForGoodAndIsWrittenAtOnce) {
    Load();
    // Showing the offer moves the next try to 25, and accepting then clears only the flag, so 25
    // is what the file holds. Instagram was never shown and keeps its 6.
    ShowRateAt(4);
    offers->OnRateOfferAccepted();
    offers->OnInstagramOfferAccepted();
    EXPECT_EQ(FileBytes(), Expected(false, 25, false, 6));
    // Loaded back in a new process, nothing is offered again.
    offers->shouldTryToShowRateOffer = true;
    // The flag was just set to true in memory, so a refusal afterwards can only come from the
    // file.
    Load();
    // Level 100 is past both stored try levels, which leaves the cleared flags as the only reason
    // to refuse.
    EXPECT_FALSE(offers->ShouldShowRateOffer(100));
    levels.commonLevelNumber = 100;
    EXPECT_FALSE(offers->ShouldShowInstagramOffer());
}

TEST_F(OfferTest, OldFilesKeepTheirRateValuesAndStartTheSocialOfferAfresh) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        bool rate;
        int rateLevel;
        bool insta;
        int instaLevel;
    };
    // A damaged file is not a first launch: its rate offer ends up off at level 0, where a first
    // launch gives on and 4. The Instagram values fall back to on and 6, just as they do for
    // version 1, which has none.
    const Case cases[] = {
        {"version 1", Expected(true, 75, false, 0, 1), true, 75, true, 6},
        {"version 2", Expected(false, 25, false, 71), false, 25, false, 71},
        // Cut short: read like an empty file without backup, as version 0 with every fallback.
        {"cut short", {2, 0, 0, 0, 1}, false, 0, true, 6},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::WriteText(data / "Saves" / "offers.bin",
                               std::string(c.bytes.begin(), c.bytes.end()));
        // One manager goes through every case, so loading has to replace all four values left by
        // the case before.
        Load();
        EXPECT_EQ(offers->shouldTryToShowRateOffer, c.rate);
        EXPECT_EQ(offers->nextRateOfferTryLevel, c.rateLevel);
        EXPECT_EQ(offers->shouldTryToShowInstagramOffer, c.insta);
        EXPECT_EQ(offers->nextInstagramOfferTryLevel, c.instaLevel);
    }
}
