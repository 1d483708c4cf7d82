/*
 * Checks how A/B tests choose and keep a variant, and how values sent from a server are parsed and
 * read. The A/B cases go from the validity rules and weighted draws of a single test to a
 * component that chooses on a first start, then to reading old save files and the config asset.
 * MakeTest builds the tests for the cases that need one, and the random generator is seeded before
 * each draw so a run repeats exactly. The remote config object and the asset overrides outlive a
 * single test, so the cases that use them reset them before and after.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/content/Content.h"
#include "engine/core/World.h"
#include "engine/services/AnalyticsSdk.h"
#include "engine/services/RemoteConfig.h"
#include "framework/core/AbTest.h"
#include "framework/core/Internal/GameSave.h"
#include "framework/core/Utils/DRandom.h"
#include "support/KernelFixture.h"

namespace {

using AbT = AbTest::Test;

// Init runs after the fields are filled in, so the returned test has already been judged valid or
// not. An index of -1 means that no default or override is set; smaller values are refused.
AbT MakeTest(std::string key, std::vector<AbT::Value> values, int defaultIndex = -1,
             int overrideIndex = -1) {
    AbT t;
    t.key = std::move(key);
    t.values = std::move(values);
    t.defaultIndexForNonParticipants = defaultIndex;
    t.overrideIndex = overrideIndex;
    t.Init();
    return t;
}

TEST(AbTestValidity, TheFirstBrokenRuleMakesATestInactive) {
    struct Case {
        AbT test;
        const char* why;  // empty: valid
    };
    // Invalid rows break one rule each and otherwise look like a valid test. The ids 0 and 21 lie
    // just outside the range 1 to 20. With one value the only real index is 0, so a default of 1
    // is past the end, while -2 is below the -1 that means none. The override row keeps a valid
    // default of 0, so that the override is what gets reported.
    const Case cases[] = {
        {MakeTest("speed", {{"slow", 1, 1}, {"fast", 1, 2}}), ""},
        {MakeTest("", {{"slow", 1, 1}}), "Key not defined!"},
        {MakeTest("speed", {}), "Values not defined!"},
        {MakeTest("speed", {{"slow", 1, 1}, {"fast", 1, 21}}), "Id must be between 1 and 20!"},
        {MakeTest("speed", {{"slow", 1, 0}}), "Id must be between 1 and 20!"},
        {MakeTest("speed", {{"slow", 1, 3}, {"fast", 1, 3}}), "Same id is not allowed!"},
        {MakeTest("speed", {{"slow", 1, 1}}, 1), "Default index is not valid!"},
        {MakeTest("speed", {{"slow", 1, 1}}, -2), "Default index is not valid!"},
        {MakeTest("speed", {{"slow", 1, 1}}, 0, 1), "Override index is not valid!"},
        {MakeTest("speed", {{"slow", 1, 1}, {"", 1, 2}}), "Variant must not be empty!"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.test.CheckValidity(), c.why) << c.test.key;
        EXPECT_EQ(c.test.IsActive(), std::string(c.why).empty()) << c.why;
        // Initialised does not mean valid: a refused test has been through Init as well.
        EXPECT_TRUE(c.test.isInitialized);
    }
    AbT inactive = MakeTest("speed", {{"slow", 1, 1}, {"fast", 1, 21}});
    // The variant "slow" exists here with id 1, but the other value's id of 21 makes the whole
    // test inactive. Since valid ids start at 1, a result of 0 cannot be mistaken for one.
    EXPECT_EQ(inactive.GetVariantId("slow"), 0) << "an inactive test has no ids";
}

TEST(AbTestWeights, AZeroWeightVariantIsNeverDrawnAndTheOthersKeepTheirShares) {
    struct Case {
        std::vector<AbT::Value> values;
        std::vector<double> shares;
    };
    // A share is the weight divided by the sum of the weights: 3, 0 and 1 add up to 4, which gives
    // 0.75, 0 and 0.25.
    const Case cases[] = {
        {{{"a", 0, 1}, {"b", 1, 2}}, {0, 1}},
        {{{"a", 1, 1}, {"b", 0, 2}}, {1, 0}},
        {{{"a", 3, 1}, {"b", 0, 2}, {"c", 1, 3}}, {0.75, 0, 0.25}},
    };
    // With 4000 draws the standard deviation of a 0.75 share is about 0.007, so the tolerance of
    // 0.03 is more than four of them wide.
    constexpr int DRAWS = 4000;
    for (const Case& c : cases) {
        // The default index 1 is the zero-weight variant in the second and third rows. A draw that
        // fell back to the default would therefore show up as a count above 0.
        AbT t = MakeTest("k", c.values, 1);
        ASSERT_TRUE(t.IsActive());
        std::vector<int> counts(c.values.size());
        for (int seed = 0; seed < DRAWS; ++seed) {
            Utils::DRandom::SetSeed(seed);
            auto variant = t.GetRandomVariant();
            for (size_t i = 0; i < c.values.size(); ++i)
                counts[i] += variant == c.values[i].variant;
        }
        for (size_t i = 0; i < c.values.size(); ++i) {
            if (c.shares[i] == 0)
                EXPECT_EQ(counts[i], 0) << c.values[i].variant << " has weight 0";
            else
                EXPECT_NEAR(counts[i] / double(DRAWS), c.shares[i], 0.03) << c.values[i].variant;
        }
    }
}

TEST(AbTestWeights, BrokenWeightsGiveTheDefaultVariant) {
    struct Case {
        std::vector<AbT::Value> values;
        int defaultIndex;
        const char* expected;
    };
    // Without a default index the first value is used, otherwise the one at that index. In the
    // third row 5 - 1 + 1 = 5 is a usable sum, yet the single negative weight is enough to give up
    // the draw and return "c".
    const Case cases[] = {
        {{{"a", 0, 1}, {"b", 0, 2}}, -1, "a"},
        {{{"a", 0, 1}, {"b", 0, 2}}, 1, "b"},
        {{{"a", 5, 1}, {"b", -1, 2}, {"c", 1, 3}},
         2,
         "c"},  // the sum is positive, one weight is not
        {{{"a", -3, 1}, {"b", -2, 2}}, -1, "a"},
    };
    for (const Case& c : cases) {
        AbT t = MakeTest("k", c.values, c.defaultIndex);
        // Weights take no part in the validity check, so these tests stay active and the fallback
        // has to happen in the draw itself.
        ASSERT_TRUE(t.IsActive());
        // The result must not depend on the seed, because nothing is drawn by chance here.
        for (int seed = 0; seed < 50; ++seed) {
            Utils::DRandom::SetSeed(seed);
            ASSERT_EQ(t.GetRandomVariant(), c.expected) << "seed " << seed;
        }
    }
}

// Runs AbTest as a component in a live world, on the private data folder that KernelTest sets up.
class AbTestInstall : public testsupport::KernelTest {
protected:
    void SetUp() override { KernelTest::SetUp(); }
};

TEST_F(AbTestInstall, OneToThreeWeightsSplitFreshInstallsOneInFour) {
    int fast = 0;
    constexpr int INSTALLS = 2000;
    for (int seed = 1; seed <= INSTALLS; ++seed) {
        // The seed has to be set before the frame below, since the component draws its variant
        // during its first run.
        Utils::DRandom::SetSeed(seed);
        auto* ab = managers->AddComponent<AbTest>();
        ab->tests[0] = MakeTest("speed", {{"slow", 1, 1}, {"fast", 3, 2}});
        Frames(1);  // its first run initialises: no test.bin, a first start every time
        ASSERT_EQ(ab->savedValues.size(), 1u);
        EXPECT_TRUE(ab->savedValues[0].second.newUser);
        if (ab->GetVariant("speed") == "fast") ++fast;
        // The component is removed and a frame is run before the next round adds a new one to the
        // same object.
        ab->Destroy();
        Frames(1);
    }
    // The weights 1 and 3 give "fast" 3 / 4 = 0.75 of the installs. Over 2000 installs the
    // standard deviation is about 0.01, so the tolerance is about three of them.
    EXPECT_NEAR(fast / double(INSTALLS), 0.75, 0.03);
}

TEST(AbTestSaveFile, VersionZeroAndOneAreReadInFileOrder) {
    // Version 0: one leading string, no newUser records.
    GameSave v0(GameSave::Type::WRITE, 0);
    // The reader has to step over this string to reach the count; the records after it are plain
    // key and variant pairs.
    v0.WriteString("legacy");
    v0.WriteInt(2);
    v0.WriteString("speed");
    v0.WriteString("fast");
    v0.WriteString("color");
    v0.WriteString("red");
    GameSave r0(GameSave::Type::READ, -1);
    r0.LoadBytes(v0.GetData());
    auto values = AbTest::ReadSave(r0);
    ASSERT_EQ(values.size(), 2u);
    // "speed" comes before "color" in the file but after it in the alphabet, so a reader that
    // sorted its keys would fail here.
    EXPECT_EQ(values[0].first, "speed");
    EXPECT_EQ(values[0].second.variant, "fast");
    EXPECT_FALSE(values[0].second.newUser);
    EXPECT_EQ(values[1].first, "color");
    EXPECT_EQ(values[1].second.variant, "red");

    // Version 1, keys out of alphabetical order, and a count larger than the file.
    GameSave v1(GameSave::Type::WRITE, 1);
    // The count claims a million records where two follow. The reader then returns nothing at all,
    // not even the two it could have read.
    v1.WriteInt(1000000);
    v1.WriteString("zeta");
    v1.WriteString("on");
    v1.WriteBool(true);
    v1.WriteString("alpha");
    v1.WriteString("off");
    v1.WriteBool(false);
    GameSave r1(GameSave::Type::READ, -1);
    r1.LoadBytes(v1.GetData());
    values = AbTest::ReadSave(r1);
    EXPECT_TRUE(values.empty()) << "a count the file cannot hold is not trusted";
}

TEST(AbTestConfigAsset, DuplicateKeysAreRefusedNamingBothTests) {
    engine::World::Destroy();  // overrides live with the World
    // Both tests use id 1, which is no clash because ids need to differ only within one test. What
    // is refused is the shared key.
    engine::Assets::SetOverride(
        "AbTestConfig.test1",
        R"({"key":"speed","values":[{"variant":"a","probability":1,"id":1}]})");
    engine::Assets::SetOverride(
        "AbTestConfig.test3",
        R"({"key":"speed","values":[{"variant":"b","probability":1,"id":1}]})");
    try {
        AbTest::ReadConfig("AbTestConfig");
        ADD_FAILURE() << "accepted";
    } catch (const engine::ContentError& e) {
        EXPECT_NE(e.Line().find("test1, test3"), std::string::npos) << e.Line();
        EXPECT_NE(e.Line().find("\"speed\""), std::string::npos) << e.Line();
    }
    // A new key is all it takes for the config to load. This test has no values, which is left to
    // the test's own validity check and does not stop ReadConfig.
    engine::Assets::SetOverride("AbTestConfig.test3", R"({"key":"other"})");
    EXPECT_NO_THROW(AbTest::ReadConfig("AbTestConfig"));
    engine::World::Destroy();  // overrides live with the World
}

TEST(RemoteConfigValues, WrongTypesFallBackLoggedAndNeverThrow) {
    auto& config = engine::RemoteConfig::Get();
    config.ResetForTests();
    engine::LogCapture log;
    // The log capture is created before Start so that no warning can be missed.
    config.Start({}, nlohmann::json::parse(R"({"ad_max":5,"text":"on","num":"12.5","bad":"12x",
        "flag":true,"list":[1],"huge":"1e999","-huge":"-1e999","inf":"inf","nan":"nan"})"),
                 0);
    // Numbers no double holds fall back too: an endless ad limit or wait is not a setting.
    for (const char* key : {"huge", "-huge", "inf", "nan"}) {
        EXPECT_DOUBLE_EQ(config.GetNumber(key, 1), 1) << key;
        EXPECT_TRUE(
            log.Contains(engine::LogLevel::Warning, "\"" + std::string(key) + "\" is not a number"))
            << key;
    }
    // The conversion goes one way: a number is not turned into text, but the text "12.5" is read
    // as a number. The whole text must be numeric, so "12x" falls back.
    EXPECT_EQ(config.GetString("ad_max", "0"), "0");
    EXPECT_EQ(config.GetString("text", "0"), "on");
    EXPECT_EQ(config.GetString("missing", "0"), "0");
    EXPECT_DOUBLE_EQ(config.GetNumber("ad_max", 1), 5);
    EXPECT_DOUBLE_EQ(config.GetNumber("num", 1), 12.5);
    EXPECT_DOUBLE_EQ(config.GetNumber("bad", 1), 1);
    EXPECT_DOUBLE_EQ(config.GetNumber("flag", 1), 1);
    EXPECT_DOUBLE_EQ(config.GetNumber("list", 1), 1);
    EXPECT_DOUBLE_EQ(config.GetNumber("missing", 1), 1);
    EXPECT_TRUE(
        log.Contains(engine::LogLevel::Warning, "\"ad_max\" is a number, not a text; using \"0\""));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "\"bad\" is not a number"));
    config.ResetForTests();
}

TEST(RemoteConfigDocument, OnlySmallJsonObjectsWithKeysAreAccepted) {
    struct Case {
        std::string bytes;
        const char* error;  // empty: accepted
    };
    // The limit passed in below is 100 bytes. In the nesting row the object is level 1 and offsets
    // count from 0: the first five bytes open it, the brackets start at offset 5, and the 64th
    // bracket, which is level 65, stands at offset 68.
    const Case cases[] = {
        {R"({"ad_max":"unlimited"})", ""},
        {"{}", ""},
        {"{not json", "not valid JSON"},
        {"[1,2]", "is a JSON array, not an object"},
        {R"({"":"x"})", "empty key"},
        {R"({"ad_max":"1","interval":1e999})", "not valid JSON"},  // no double holds it
        {"{\"k\":\"" + std::string(200, 'x') + "\"}", "over the limit of 100"},
        {"{\"a\":" + std::string(70, '['), "nested deeper than 64 levels at byte 68"},
        // Short as sent, three times as long as the cache would write it.
        {[] {
             // As sent this is 9 + 19 * 4 + 2 = 87 bytes, under the limit. Written back, each 1E9
             // becomes 1000000000.0 with 12 characters, which makes 6 + 20 * 12 + 19 + 2 = 267
             // bytes.
             std::string s = "{\"n\":[1E9";
             for (int i = 0; i < 19; ++i) s += ",1E9";
             return s + "]}";
         }(),
         "once written is over the limit of 100"},
    };
    for (const Case& c : cases) {
        nlohmann::json doc;
        std::string error;
        bool ok = engine::RemoteConfig::ParseDocument(c.bytes, 100, doc, error);
        EXPECT_EQ(ok, std::string(c.error).empty()) << c.bytes;
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

}  // namespace
