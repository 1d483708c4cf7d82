// Vibration patterns as the haptics stand-in writes them to platform.jsonl.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/services/Haptics.h"
#include "engine/services/Platform.h"
#include "framework/core/Preferences.h"
#include "framework/core/VibrationManager.h"
#include "support/KernelFixture.h"

using engine::Haptics;
using engine::Platform;
using nlohmann::json;
using namespace testsupport;

namespace {
// A static call on VibrationManager passes through Haptics and ends as a line in platform.jsonl in
// the test's data directory; Recorded reads those lines back. The capabilities are static too, so
// SetUp sets them before Init and TearDown restores them.
class VibrationTest : public KernelTest {
protected:
    void SetUp() override {
        KernelTest::SetUp();
        Platform::Get().SetDataDir(data.Path());
        // This has to precede Init, which works out from the version and the amplitude flag
        // whether Selection may vibrate.
        Haptics::SetCapabilities(33, true);
        prefs = managers->AddComponent<Preferences>();
        vib = managers->AddComponent<VibrationManager>();
        Frames(1);
        vib->Init();
    }
    void TearDown() override {
        Haptics::SetCapabilities(33, true);
        VibrationManager::androidAmplitudeSupported = false;
        KernelTest::TearDown();
    }
    // Every "vibrate" line of platform.jsonl, without its time stamp.
    std::vector<json> Recorded() {
        std::vector<json> out;
        for (auto& line : Lines(ReadText(data / "platform.jsonl"))) {
            json j = json::parse(line);
            if (j["call"] != "vibrate") continue;
            j.erase("t");
            out.push_back(j);
        }
        return out;
    }
    // The single pulses differ in strength alone; their length is 30 ms throughout.
    static json Pulse(int amplitude) {
        return {{"call", "vibrate"},
                {"kind", "oneShot"},
                {"milliseconds", 30},
                {"amplitude", amplitude}};
    }
    Preferences* prefs = nullptr;
    VibrationManager* vib = nullptr;
};
}  // namespace

// The order of the calls fixes the index of each record. In the winning waveform, timings
// alternate between off and on, starting with an off time of 0 so the first pulse comes at once;
// each has an amplitude at the same index. Five pulses of 40 ms and gaps of 1265 ms make 1465 ms
// in total.
TEST_F(VibrationTest, EachOperationWritesItsPattern) {
    VibrationManager::Light();
    VibrationManager::Medium();
    VibrationManager::Heavy();
    VibrationManager::Selection();
    VibrationManager::Fail();
    VibrationManager::Win();
    auto r = Recorded();
    ASSERT_EQ(r.size(), 6u);
    EXPECT_EQ(r[0], Pulse(63));
    EXPECT_EQ(r[1], Pulse(127));
    EXPECT_EQ(r[2], Pulse(255));
    EXPECT_EQ(r[3], Pulse(25));
    EXPECT_EQ(r[4], Pulse(127)) << "a failure is a medium pulse";
    // Five full-strength pulses separated by 410, 635, 110 and 110 ms, played once.
    EXPECT_EQ(r[5], json::parse(R"({"call": "vibrate", "kind": "waveform",
        "timings": [0, 40, 410, 40, 635, 40, 110, 40, 110, 40],
        "amplitudes": [0, 255, 0, 255, 0, 255, 0, 255, 0, 255], "repeat": -1})"));
}

TEST_F(VibrationTest, NothingReachesTheHapticsWhileVibrationIsOff) {
    prefs->SetVibration(false);
    VibrationManager::Light();
    VibrationManager::Medium();
    VibrationManager::Heavy();
    VibrationManager::Selection();
    VibrationManager::Win();
    VibrationManager::Fail();
    VibrationManager::Tick();
    EXPECT_TRUE(Recorded().empty());
    prefs->SetVibration(true);
    VibrationManager::Light();
    // Exactly one record shows that the calls made while vibration was off were dropped, not held
    // back until it was switched on.
    EXPECT_EQ(Recorded().size(), 1u);
}

TEST_F(VibrationTest, SelectionNeedsAmplitudeControlOnARecentSystem) {
    struct Case {
        int version;
        bool amplitude;
        bool selection;
    };
    // Both conditions are needed, and each failing case breaks just one of them: version 25 is one
    // below the limit of 26, and version 33 lacks amplitude control.
    for (Case c : {Case{26, true, true}, Case{25, true, false}, Case{33, false, false}}) {
        SCOPED_TRACE(testing::Message() << "version " << c.version << " amplitude " << c.amplitude);
        // Records add up in the file, so each case starts by removing those of the case before.
        std::filesystem::remove(data / "platform.jsonl");
        Haptics::SetCapabilities(c.version, c.amplitude);
        // The changed capabilities take effect when Init evaluates them again.
        vib->Init();
        EXPECT_EQ(VibrationManager::androidAmplitudeSupported, c.selection);
        VibrationManager::Selection();
        VibrationManager::Light();
        VibrationManager::Win();
        auto r = Recorded();
        // The other patterns vibrate whatever the device.
        ASSERT_EQ(r.size(), c.selection ? 3u : 2u);
        if (c.selection) {
            EXPECT_EQ(r[0], Pulse(25));
        }
        // Without the selection pulse, the light one moves up to index 0. It keeps its amplitude
        // of 63 even where amplitude control is missing.
        EXPECT_EQ(r[c.selection ? 1 : 0], Pulse(63));
    }
}
