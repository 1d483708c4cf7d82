/*
 * Checks how the player's settings travel between the component and settings.json: defaults on a
 * first start, odd stored values, saving from the setters and a file that cannot be parsed. The
 * tests put a file in place or leave it out, create the component, then look at its getters, the
 * file on disk and the recorded analytics events.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/services/AnalyticsSdk.h"
#include "framework/core/Preferences.h"
#include "support/KernelFixture.h"

using namespace testsupport;

namespace {
class PreferencesTest : public KernelTest {
protected:
    Preferences* Create() { return managers->AddComponent<Preferences>(); }
    nlohmann::json Stored() { return nlohmann::json::parse(ReadText(data / "settings.json")); }
    std::vector<std::string> DesignEvents() {
        std::vector<std::string> out;
        for (auto& e : engine::AnalyticsSdk::Get().Recorded())
            if (e["kind"] == "design") out.push_back(e["id"]);
        return out;
    }
};
}  // namespace

TEST_F(PreferencesTest, FirstStartStoresTheFiveDefaults) {
    auto* p = Create();
    EXPECT_EQ(p->GetLanguage(), "English");
    EXPECT_TRUE(p->IsSoundOn() && p->IsMusicOn() && p->IsVibrationOn() && p->AreNotificationsOn());
    EXPECT_EQ(Stored(), nlohmann::json::parse(R"({"language":"English","sound":1,"music":1,
                                                  "notifications":1,"vibration":1})"));
}

// Only the number 1 means on, so both 2 and the text "1" read as off. Defaults belong to a first
// start: with a language stored, the absent music entry reads as off, not as the default 1.
TEST_F(PreferencesTest, StoredValuesAreReadAsTheyAre) {
    struct Case {
        const char* name;
        const char* file;
        bool sound, music;
        const char* language;
    };
    const Case cases[] = {
        {"a stored 2 is off", R"({"language":"English","sound":2,"music":1})", false, true,
         "English"},
        {"no defaults once language exists", R"({"language":"Deutsch","sound":1})", true, false,
         "Deutsch"},
        {"a text where a number belongs is off", R"({"language":"","sound":"1","music":0})", false,
         false, ""},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteText(data / "settings.json", c.file);
        // Drops the settings held in memory, so that the component created next reads the file
        // just written and not the values of the case before.
        engine::SettingsStore::Unload();
        auto* p = Create();
        EXPECT_EQ(p->IsSoundOn(), c.sound);
        EXPECT_EQ(p->IsMusicOn(), c.music);
        EXPECT_EQ(p->GetLanguage(), c.language);
        p->Destroy();
        Frames(1);
    }
}

// Switching on a sound that is already on is still reported, while setting the same language again
// is not: four calls, three events.
TEST_F(PreferencesTest, SettersReportAndSaveEvenWithoutChange) {
    auto* p = Create();
    p->SetSound(true);
    p->SetVibration(false);
    p->SetLanguage("English");  // unchanged: not reported
    p->SetLanguage("Francais");
    EXPECT_EQ(DesignEvents(),
              (std::vector<std::string>{"Preferences:Sound:On", "Preferences:Vibration:Off",
                                        "Preferences:Language:Francais"}));
    EXPECT_EQ(Stored()["vibration"], 0);
    EXPECT_EQ(Stored()["language"], "Francais");
}

TEST_F(PreferencesTest, AnUnreadableSettingsFileIsKeptAsideNotLost) {
    WriteText(data / "settings.json", "{not json");
    engine::SettingsStore::Unload();
    auto* p = Create();
    EXPECT_TRUE(p->IsSoundOn());
    EXPECT_EQ(ReadText(data / "settings.json.bad"), "{not json");
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "is unreadable"));
}
