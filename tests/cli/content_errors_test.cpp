// A level the schedule can reach that is missing or broken is a content error: one line
// naming the file, the object and the field, and exit 1, found at start where reading the
// templates can find it and otherwise when the level is built.
#include <gtest/gtest.h>

#include "support/GameRun.h"
#include "unit/gameplay/FixtureContent.h"

using namespace testsupport;
using namespace gameplaytest;

namespace {

// The walking test level with one more object under "Pickups".
std::string WalkWith(const std::string& object) {
    std::string level = ReadText(FixtureLevels() / "walk.json");
    const std::string anchor = "{\"name\": \"Gem1\"";
    return level.replace(level.find(anchor), 0, object + ",\n    ");
}

// The walking test level with one more field on its Level component.
std::string WalkWithLevelField(const std::string& field) {
    std::string level = ReadText(FixtureLevels() / "walk.json");
    const std::string anchor = "\"car\": \"Car\"";
    return level.replace(level.find(anchor) + anchor.size(), 0, ", " + field);
}

// Built front and back in one pass: this table is made when the test binary starts, and
// wrapping the string again per level copied it depth times (seconds under ASan, every run).
std::string Nested(int depth) {
    const std::string open = "{\"name\": \"N\", \"children\": [", close = "]}";
    std::string nested;
    nested.reserve(depth * (open.size() + close.size()) + 16);
    for (int i = 0; i < depth; ++i) nested += open;
    nested += "{\"name\": \"N\"}";
    for (int i = 0; i < depth; ++i) nested += close;
    return nested;
}

struct BrokenLevel {
    const char* what;
    std::vector<std::string> fixtures;  // as MakeFixtureContent takes them
    std::string level1;                 // replaces Level1 when not empty
    std::string line;                   // in stderr
    bool atStart;                       // found before any level is built
};

void PrintTo(const BrokenLevel& c, std::ostream* os) {
    *os << c.what;
}

class BrokenLevels : public ::testing::TestWithParam<BrokenLevel> {};

TEST_P(BrokenLevels, AreAContentErrorThatEndsTheRun) {
    const BrokenLevel& c = GetParam();
    TempDir dir, data;
    auto content = MakeFixtureContent(dir.Path(), c.fixtures);
    if (!c.level1.empty()) WriteText(content / "Resources/Levels/Level1.json", c.level1);
    auto r = RunGetaway(data, {"--run-for", "5", "--trace"}, "",
                        {{"GETAWAY_CONTENT_DIR", content.string()}});
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_NE(r.err.find(c.line), std::string::npos) << r.err;
    const size_t line = r.err.find(c.line),
                 loading = r.err.find("event Events.Progression.LoadLevel");
    if (c.atStart)
        EXPECT_LT(line, loading) << r.err;
    else
        EXPECT_GT(line, loading) << r.err;
    EXPECT_EQ(r.err.find(" level Levels/"), std::string::npos) << "nothing was built";
    for (auto& l : Lines(r.err)) EXPECT_LE(l.size(), 600u) << "an error line quotes too much";
}

const BrokenLevel CASES[] = {
    {"Malformed",
     {"malformed", "walk"},
     "",
     "[error] content error: content/Resources/Levels/Level1.json: malformed JSON: ",
     true},
    {"MissingTemplate",
     {"walk", ""},
     "",
     "[error] content error: content/Resources/Levels/Level2.json: template not found",
     true},
    {"ChildrenNestedTooDeep",
     {"walk"},
     WalkWith(Nested(15000)),
     "content/Resources/Levels/Level1.json: malformed JSON: nested deeper than 64 levels",
     true},
    {"NoCar",
     {"no_car"},
     "",
     "[error] Level Levels/Level1 could not be built: it lacks the Level component's car",
     false},
    {"UnknownPoliceType",
     {"walk"},
     WalkWith(R"({"name": "Cop", "components": [{"type": "PoliceController", "policeType": 99}]})"),
     "object Walk/Pickups/Cop: field PoliceController.policeType: unknown value 99",
     false},
    {"UnknownMesh",
     {"walk"},
     WalkWith(R"({"name": "Odd", "components": [{"type": "MeshRenderer", "mesh": "teapot"}]})"),
     "object Walk/Pickups/Odd: field MeshRenderer.mesh: no mesh named \"teapot\" is registered",
     false},
    {"UnknownSprite",
     {"walk"},
     WalkWith(R"({"name": "Odd", "components": [{"type": "SpriteRenderer", "sprite": "blob"}]})"),
     "object Walk/Pickups/Odd: field SpriteRenderer.sprite: unknown sprite \"blob\"",
     false},
    {"UnknownAnimator",
     {"walk"},
     WalkWith(R"({"name": "Odd", "components": [{"type": "Animator", "controller": "dancer"}]})"),
     "object Walk/Pickups/Odd: field Animator.controller: unknown animator controller \"dancer\"",
     false},
    {"UnknownEmitter",
     {"walk"},
     WalkWith(R"({"name": "Odd", "components": [{"type": "ParticleEmitter", "kind": "smoke"}]})"),
     "object Walk/Pickups/Odd: field ParticleEmitter.kind: unknown particle kind \"smoke\"",
     false},
    {"UnknownSetting",
     {"walk", "walk"},
     WalkWithLevelField(R"("setting": "marsh")"),
     "[error] content error: content/Resources/Levels/Level1.json: object Walk: field "
     "Level.setting: unknown setting \"marsh\" (content/Config/LevelSettings.json names "
     "downtown-day, suburb-dusk, harbour-night, rain)",
     true},
    {"SettingNotAName",
     {"walk"},
     WalkWithLevelField(R"("setting": 5)"),
     "content/Resources/Levels/Level1.json: object Walk: field Level.setting: expected a string",
     true},
};

INSTANTIATE_TEST_SUITE_P(Cases, BrokenLevels, ::testing::ValuesIn(CASES),
                         [](const auto& info) { return std::string(info.param.what); });

}  // namespace
