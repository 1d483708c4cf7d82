// The look of each level's street: every template names one of the settings described in
// content/Config/LevelSettings.json, the settings come round every few levels, the level
// built wears its template's setting, and each setting gives a picture of its own.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <nlohmann/json.hpp>

#include "engine/render/ImageCodec.h"
#include "support/GameRun.h"
#include "unit/gameplay/FixtureContent.h"
#include "unit/gameplay/GameplayTrace.h"

using namespace testsupport;
using namespace gameplaytest;

namespace {

std::string TemplateSetting(int level) {
    auto t = nlohmann::json::parse(ReadText(ShippedContent() / "Resources/Levels" /
                                            ("Level" + std::to_string(level) + ".json")));
    for (auto& c : t["components"])
        if (c["type"] == "Level") return c.value("setting", "");
    return "";
}

int LevelCount() {
    auto p = nlohmann::json::parse(ReadText(ShippedContent() / "Config/ProgressionConfig.json"));
    return p["commonLevelCount"].get<int>();
}

struct Mean {
    double r = 0, g = 0, b = 0;
    double Luma() const { return 0.3 * r + 0.59 * g + 0.11 * b; }
};

// The mean colour of the top quarter of a capture: the far street, its sky and fog.
Mean TopQuarter(const std::filesystem::path& png) {
    engine::RgbaImage img;
    std::string error;
    EXPECT_TRUE(engine::DecodeImage(ReadText(png), img, &error)) << png << ": " << error;
    Mean m;
    size_t n = 0;
    for (int y = 0; y < img.height / 4; ++y)
        for (int x = 0; x < img.width; ++x, ++n) {
            const uint8_t* p = &img.pixels[(static_cast<size_t>(y) * img.width + x) * 4];
            m.r += p[0], m.g += p[1], m.b += p[2];
        }
    if (n) m.r /= n, m.g /= n, m.b /= n;
    return m;
}

}  // namespace

TEST(LevelLooks, EveryTemplateNamesAKnownSettingAndTheyChangeEveryFewLevels) {
    auto config = nlohmann::json::parse(ReadText(ShippedContent() / "Config/LevelSettings.json"));
    std::set<std::string> known;
    for (auto& s : config["settings"]) known.insert(s["name"].get<std::string>());
    std::map<std::string, int> uses;
    int run = 0, longest = 0;
    std::string previous;
    for (int n = 1; n <= LevelCount(); ++n) {
        const std::string s = TemplateSetting(n);
        EXPECT_TRUE(known.count(s)) << "Level" << n << " names \"" << s << "\"";
        ++uses[s];
        run = s == previous ? run + 1 : 1;
        longest = std::max(longest, run);
        previous = s;
    }
    EXPECT_EQ(uses.size(), known.size()) << "every setting is used";
    EXPECT_LE(longest, 3) << "no setting lasts more than a few levels in a row";
    // The game reads every template at start, and the level it builds wears its setting.
    TempDir data;
    auto r = RunGetaway(data, {"--trace"}, "1.7 console level 7\n3 quit\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto streets = Matching(TraceOf(r.err), "street *");
    ASSERT_EQ(streets.size(), 2u) << r.err;
    EXPECT_EQ(streets[0].what, "street " + TemplateSetting(1));
    EXPECT_EQ(streets[1].what, "street " + TemplateSetting(7));
}

TEST(LevelLooks, EachSettingGivesItsOwnPicture) {
    // The first level of each setting, captured offscreen with the UI hidden.
    std::map<std::string, int> first;
    for (int n = LevelCount(); n >= 1; --n) first[TemplateSetting(n)] = n;
    ASSERT_GE(first.size(), 4u);
    std::map<std::string, Mean> means;
    for (auto& [setting, level] : first) {
        TempDir data;
        auto r = RunGetaway(data, {"--screen", "270x480"},
                            "1.7 console level " + std::to_string(level) +
                                "\n3 console toggleui\n3.2 screenshot\n3.3 quit\n");
        ASSERT_EQ(r.exitCode, 0) << r.err;
        means[setting] = TopQuarter(data / "Screenshots" / "Screenshot-1.png");
    }
    for (auto a = means.begin(); a != means.end(); ++a)
        for (auto b = std::next(a); b != means.end(); ++b) {
            double d = std::fabs(a->second.r - b->second.r) + std::fabs(a->second.g - b->second.g) +
                       std::fabs(a->second.b - b->second.b);
            EXPECT_GT(d, 20) << a->first << " and " << b->first << " look alike";
        }
    EXPECT_LT(means["harbour-night"].Luma(), means["downtown-day"].Luma() * 0.6)
        << "night is darker than day";
    EXPECT_GT(means["suburb-dusk"].r - means["suburb-dusk"].b,
              means["downtown-day"].r - means["downtown-day"].b)
        << "dusk is warmer than day";
}
