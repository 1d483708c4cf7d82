/*
 * Reads the numbers of the level schedule from an asset and refuses values the schedule cannot
 * work with. Progression gets the asset name from its own content fields, then loads that asset
 * into `config` on its first run, so its Read has to come first.
 */
#include "framework/progression/ProgressionConfig.h"

#include <algorithm>

bool ProgressionConfig::IsUnique(int32_t levelNumber) const {
    return std::find(uniqueLevels.begin(), uniqueLevels.end(), levelNumber) != uniqueLevels.end();
}

void ProgressionConfig::Read(engine::FieldReader& r) {
    r.Optional("commonLevelCount", commonLevelCount);
    r.Optional("bonusLevelCount", bonusLevelCount);
    r.Optional("uniqueLevels", uniqueLevels);
    r.Optional("minLevelsPerBonus", minLevelsPerBonus);
    r.Optional("maxLevelsPerBonus", maxLevelsPerBonus);
    // The checks start once all fields are read, because some compare two fields and an absent
    // field is checked with its default.
    if (commonLevelCount < 1) r.Fail("commonLevelCount", "needs at least one level");
    if (bonusLevelCount < 0) r.Fail("bonusLevelCount", "cannot be negative");
    // The schedule holds a list as long as the count; the spacing is drawn with one added.
    const auto atMost = [&r](const char* field, int32_t value, int32_t limit) {
        if (value > limit)
            r.Fail(field, std::to_string(value) + " is above the limit of " + std::to_string(limit));
    };
    atMost("commonLevelCount", commonLevelCount, MAX_LEVEL_COUNT);
    atMost("bonusLevelCount", bonusLevelCount, MAX_LEVEL_COUNT);
    atMost("minLevelsPerBonus", minLevelsPerBonus, MAX_LEVELS_PER_BONUS);
    atMost("maxLevelsPerBonus", maxLevelsPerBonus, MAX_LEVELS_PER_BONUS);
    std::vector<int32_t> seen;
    for (int32_t n : uniqueLevels) {
        if (n < 1 || n > commonLevelCount)
            r.Fail("uniqueLevels", "level " + std::to_string(n) + " is not between 1 and " +
                                       std::to_string(commonLevelCount));
        // Repeats are dropped and the first order kept, so the size test below counts distinct
        // levels: with 3 common levels, {1, 2, 2} becomes {1, 2} and passes, while three entries
        // would be refused.
        if (std::find(seen.begin(), seen.end(), n) == seen.end()) seen.push_back(n);
    }
    uniqueLevels = seen;
    // Levels beyond the last template are replayed from the repeatable ones.
    if (static_cast<int32_t>(uniqueLevels.size()) >= commonLevelCount)
        r.Fail("uniqueLevels", "at least one level must be repeatable");
    if (minLevelsPerBonus < 0) r.Fail("minLevelsPerBonus", "cannot be negative");
    // Equal bounds pass and give a fixed spacing. As the minimum is not negative, neither is the
    // maximum.
    if (maxLevelsPerBonus < minLevelsPerBonus)
        r.Fail("maxLevelsPerBonus", "is below minLevelsPerBonus");
}

ProgressionConfig ProgressionConfig::LoadAsset(const std::string& name) {
    return engine::Assets::LoadAs<ProgressionConfig>(name);
}

void Progression::Read(engine::FieldReader& r) {
    r.Optional("asset", asset);
}

void Progression::OnFirstRun() {
    try {
        // When loading throws, nothing is assigned and `config` keeps its defaults.
        config = ProgressionConfig::LoadAsset(asset);
    } catch (const engine::ContentError& e) {
        // Without its schedule the game cannot choose a level.
        engine::ReportFatalContentError(e.Line());
    }
}
