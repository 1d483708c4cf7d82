// The settings menu: switches stored in settings.json, their labels, and the hidden log
// console target.
#include <gtest/gtest.h>

#include "cli/ui_support.h"

using namespace uicli;

namespace {

constexpr double INIT = 1.183;  // the first Init of a headless run
const std::string OPEN = At(INIT + 0.8, "click StartMenu/SettingsButton");

nlohmann::json Settings(const TempDir& data) {
    return nlohmann::json::parse(ReadText(data / "settings.json"));
}

}  // namespace

TEST(Settings, SwitchesStoreThePreferenceAndShowOnOrOff) {
    struct Case {
        const char* button;
        const char* key;
    };
    for (auto c : {Case{"Sound", "sound"}, Case{"Vibration", "vibration"}}) {
        SCOPED_TRACE(c.key);
        std::string path =
            std::string("SettingsMenu/Panel/") + c.button + "/" + c.button + "Button";
        TempDir data;
        std::string s = OPEN + At(INIT + 1.6, "dump-ui") + At(INIT + 1.7, "click " + path) +
                        At(INIT + 2.3, "dump-ui") + At(INIT + 2.4, "click " + path) +
                        At(INIT + 3.0, "dump-ui");
        // The first run's file holds the defaults; a second run starts from the stored value.
        auto r = RunGetaway(data, {"--run-for", std::to_string(INIT + 3.1)}, s);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        auto dumps = Dumps(r.out);
        ASSERT_EQ(dumps.size(), 3u);
        EXPECT_EQ(dumps[0].Text(path + "/Text"), "ON");
        EXPECT_EQ(dumps[1].Text(path + "/Text"), "OFF");
        EXPECT_EQ(dumps[2].Text(path + "/Text"), "ON");
        EXPECT_EQ(Settings(data)[c.key], 1);
        // Switched back on, vibration is felt once, 0.1 s later.
        if (std::string(c.key) == "vibration") {
            auto pulses = PlatformCalls(data, "vibrate");
            ASSERT_EQ(pulses.size(), 1u);
            EXPECT_NEAR(pulses[0].value("t", 0.0), INIT + 2.4 + 0.1, 0.05);
        }

        auto off = RunGetaway(data, {"--run-for", std::to_string(INIT + 2.4)},
                              OPEN + At(INIT + 1.7, "click " + path) + At(INIT + 2.3, "dump-ui"));
        ASSERT_EQ(off.exitCode, 0) << off.err;
        EXPECT_EQ(Settings(data)[c.key], 0);
        EXPECT_EQ(Dumps(off.out).at(0).Text(path + "/Text"), "OFF");
        // The next show takes the stored value.
        auto again = RunGetaway(data, {"--run-for", std::to_string(INIT + 1.7)},
                                OPEN + At(INIT + 1.6, "dump-ui"));
        EXPECT_EQ(Dumps(again.out).at(0).Text(path + "/Text"), "OFF");
    }
}

TEST(Settings, TheFifthPressOnTheTitleOpensTheLogConsoleTheFourthDoesNot) {
    // With the console open the debug shortcuts are off: G adds no gems.
    for (int presses : {4, 5}) {
        SCOPED_TRACE(presses);
        TempDir data;
        std::string s = OPEN;
        for (int p = 0; p < presses; ++p)
            s += At(INIT + 1.6 + 0.1 * p, "click SettingsMenu/Panel/Title");
        s += At(INIT + 2.5, "key G");
        auto r = RunGetaway(data, {"--run-for", std::to_string(INIT + 3)}, s);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        bool opened = r.err.find("Log console opened from the settings menu") != std::string::npos;
        EXPECT_EQ(opened, presses == 5);
        EXPECT_EQ(GemsOnDisk(data), presses == 5 ? 0 : 1000);
    }
}
