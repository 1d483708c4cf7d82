// What AdManager does that no menu reaches yet: zone predicates that throw or change, a zone
// registered twice, a rewarded request for a zone the provider does not serve.
#include <gtest/gtest.h>

#include "engine/content/Content.h"
#include "framework/ads/AdComponents.h"
#include "framework/ads/AdManager.h"
#include "game/AdConfig.h"
#include "game/AdManagerExtensions.h"
#include "support/KernelFixture.h"

namespace {

class AdManagerTest : public testsupport::KernelTest {
protected:
    // Brings up the ad components with a scripted provider whose behaviour is the given text. It
    // runs after SetUp because overrides belong to the World, which SetUp destroys first. The
    // ASSERT at the end leaves only this helper, not the calling test.
    void Start(const std::string& adScript) {
        RegisterAdComponents();
        testsupport::WriteText(data / "ads.txt", adScript);
        engine::Assets::SetOverride("AdConfig.provider", "scripted");
        engine::Assets::SetOverride("AdConfig.script", (data / "ads.txt").string());
        managers->AddComponent<AdConfig>();
        managers->AddComponent<AdManagerExtensions>();
        ads = managers->AddComponent<AdManager>();
        Frames(1);
        resources->StartLoadingRun();
        Frames(10);
        ASSERT_TRUE(engine::FatalContentError().empty()) << engine::FatalContentError();
    }
    AdManager* ads = nullptr;
};

TEST_F(AdManagerTest, AZonePredicateThatThrowsCountsAsWantingAnAd) {
    Start("");
    // The return type is spelled out because a lambda that only throws would otherwise return
    // void.
    AdManager::AddRewardedZone("roulette", []() -> bool { throw std::runtime_error("broken"); });
    Frames(2);
    EXPECT_TRUE(ads->IsRewardedAdReady("roulette"));
}

TEST_F(AdManagerTest, ARepeatedRegistrationKeepsTheFirstPredicateAndOneRoutine) {
    Start("");
    int asked = 0;
    AdManager::AddRewardedZone("roulette", [&asked] {
        ++asked;
        return false;
    });
    bool secondAsked = false;
    AdManager::AddRewardedZone("roulette", [&secondAsked] {
        secondAsked = true;
        return true;
    });
    // Drops the calls made during registration, so that only the 30 frames below are counted. A
    // second routine would bring the number to about 60, far outside the tolerance of one.
    asked = 0;
    Frames(30);
    EXPECT_FALSE(secondAsked);
    EXPECT_NEAR(asked, 30, 1) << "one automatic-loading routine asks once a frame";
    EXPECT_FALSE(ads->IsRewardedAdReady("roulette"));
}

TEST_F(AdManagerTest, AZoneTheProviderDoesNotServeExistsButNeverPays) {
    Start("roulette unserved\n");
    AdManager::AddRewardedZone("roulette", [] { return true; });
    Frames(2);
    EXPECT_TRUE(AdManager::AdZoneExists("roulette"));
    EXPECT_FALSE(ads->IsRewardedAdReady("roulette"));
    // Counters instead of flags also catch a callback that runs twice. They are captured by
    // reference and so must outlive the frames run below.
    int paid = 0, failed = 0;
    ads->ShowRewardedAd([&paid] { ++paid; }, "roulette", [&failed] { ++failed; });
    Frames(5);
    EXPECT_EQ(paid, 0);
    EXPECT_EQ(failed, 1) << "the caller hears at once that nothing can be shown";
}

TEST(AdZoneName, HyphenatedIdsBecomeOneCapitalisedWord) {
    // The cases also fix that capitals after the first letter are lowered, and that doubled or
    // trailing hyphens add nothing: "a--b-" has the parts "a" and "b", giving "AB".
    const std::pair<const char*, const char*> cases[] = {
        {"skip-level", "SkipLevel"},
        {"chest-room-extra-keys", "ChestRoomExtraKeys"},
        {"INTERSTITIAL-video", "InterstitialVideo"},
        {"banner", "Banner"},
        {"a--b-", "AB"},
        {"", ""},
    };
    for (auto& [id, name] : cases) EXPECT_EQ(AdManager::GetAdZoneName(id), name) << id;
}

}  // namespace
