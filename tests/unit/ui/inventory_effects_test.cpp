// Flying gems: the pool of emitter and field pairs, the bursts, and the landings that the
// gem counter answers.
#include "engine/ui/UiParticles.h"
#include "framework/hud/InventoryEffectsManager.h"
#include "tests/unit/ui/UiFixture.h"

using namespace engine;
using uitest::UiTest;

namespace {

// Builds a small canvas with one gem emitter and one gem force field; the tests nevertheless
// expect three pairs at the start, so the manager fills its pool from that single pair.
class EffectsTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        auto* root = Rect(canvasObject, "InventoryEffects", {0, 0});
        auto* rect = root->GetComponent<UiRect>();
        rect->anchorMin = {0, 0};
        rect->anchorMax = {1, 1};
        auto* systems = Rect(root, "GemParticleSystems", {10, 10});
        Rect(systems, "GemParticles", {10, 10})->AddComponent<ParticleSystem>();
        // The counter's corner: top right.
        auto* fields = Rect(root, "GemForceFields", {10, 10}, {1, 1}, {-170, -160});
        Rect(fields, "GemForceField", {10, 10})->AddComponent<ParticleForceField>();
        Rect(root, "KeyParticles", {10, 10})->AddComponent<ParticleSystem>();
        Rect(root, "KeyForceField", {10, 10}, {0, 1}, {200, -60})
            ->AddComponent<ParticleForceField>();
        // The manager joins a finished tree, and one frame runs before a test looks at its pool.
        effects = root->AddComponent<InventoryEffectsManager>();
        bus->AddListener<Events::UI::GemParticleAbsorbed>(canvas, [this] { ++absorbed; });
        Frames(1);
    }
    static Vec3 Bottom() { return {540, 300, 0}; }
    // Pairs added under load are kept in grownGemEffects, apart from the first ones, so both lists
    // are summed. Entries may be null and then count as zero.
    int Live() const {
        int n = 0;
        for (auto& s : effects->gemParticleSystems) n += s ? s->ParticleCount() : 0;
        for (auto& e : effects->grownGemEffects) n += e.system ? e.system->ParticleCount() : 0;
        return n;
    }

    InventoryEffectsManager* effects = nullptr;
    int absorbed = 0;
};

}  // namespace

TEST(InventoryEffects, AGemLandsNearTheCounterOrOnceRisenToItsHeight) {
    const Vec3 target{900, 1700, 0};
    struct Case {
        Vec3 particle;
        bool absorbed;
    };
    // Closeness in height is enough: (100, 1699.2) is 800 to the left but only 0.8 below the
    // target, and it lands. (900, 1698) is straight below by 2 and does not.
    const Case cases[] = {
        {{900, 1700, 0}, true}, {{900.5f, 1699.5f, 0}, true}, {{100, 1699.2f, 0}, true},
        {{100, 1800, 0}, true}, {{900, 1698, 0}, false},      {{540, 300, 0}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(InventoryEffectsManager::IsAbsorbed(c.particle, target), c.absorbed)
            << c.particle.x << "," << c.particle.y;
}

TEST_F(EffectsTest, EveryGemOfABurstLandsAndIsAnnouncedOnce) {
    ASSERT_EQ(effects->PairCount(), 3u);
    EXPECT_EQ(effects->availableGemEffects.size(), 3u);
    effects->AddGems(Bottom(), 30);
    Wait(4);
    EXPECT_EQ(absorbed, 30) << "each gem lands before its lifetime ends, announced once";
    EXPECT_EQ(Live(), 0);
    EXPECT_EQ(effects->availableGemEffects.size(), 3u) << "the pair is idle again";
}

TEST_F(EffectsTest, ABurstOfFiveIsEmittedInThreeSteps) {
    effects->AddGems(Bottom(), 5);
    ParticleSystem* s = effects->gemParticleSystems[0].Get();
    // AddGems emits the first two gems before any frame runs. Two more follow, then the odd one:
    // 2, 4, 5, and the last step adds nothing. Adding absorbed keeps the sum right should a gem
    // land in between.
    std::vector<int> counts = {s->ParticleCount()};
    // One step per 0.03 s of real time: two frames at 60 fps.
    for (int i = 0; i < 3; ++i) {
        Frames(2);
        counts.push_back(s->ParticleCount() + absorbed);
    }
    EXPECT_EQ(counts, (std::vector<int>{2, 4, 5, 5}));
}

TEST_F(EffectsTest, FourBurstsAtOnceGrowThePoolByOnePairThatStays) {
    // Three bursts use up the idle pairs, so the fourth has to create one.
    for (int i = 0; i < 4; ++i) effects->AddGems(Bottom(), 10);
    EXPECT_EQ(effects->PairCount(), 4u);
    EXPECT_TRUE(effects->availableGemEffects.empty());
    Wait(4);
    EXPECT_EQ(absorbed, 40);
    EXPECT_EQ(effects->availableGemEffects.size(), 4u) << "afterwards four pairs are idle";
    effects->AddGems(Bottom(), 10);
    EXPECT_EQ(effects->PairCount(), 4u) << "an idle pair is taken before growing";
}

TEST_F(EffectsTest, TheSceneEndRemovesGemsInFlightFromEveryPairGrownOrNot) {
    for (int i = 0; i < 4; ++i) effects->AddGems(Bottom(), 10);
    Wait(0.2);
    // Without gems in flight, the checks below would pass without proving anything.
    ASSERT_GT(Live(), 0);
    // Some gems may have landed by now, hence a comparison with this count and not with zero.
    const int before = absorbed;
    bus->Call<Events::Core::End>();
    Wait(4);
    EXPECT_EQ(absorbed, before) << "no gem lands after the scene ended";
    EXPECT_EQ(Live(), 0);
    EXPECT_EQ(effects->availableGemEffects.size(), 4u) << "busy pairs still come back";
}
