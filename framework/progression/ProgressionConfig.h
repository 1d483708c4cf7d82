#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/content/Content.h"
#include "engine/core/Component.h"
#include "framework/core/SingleInstance.h"

// The numbers that drive the level schedule, authored with the game.
struct ProgressionConfig {
    // Far above any game's content; a count is checked against the templates at start.
    static constexpr int32_t MAX_LEVEL_COUNT = 10000;
    static constexpr int32_t MAX_LEVELS_PER_BONUS = 1000;

    int32_t commonLevelCount = 1;
    int32_t bonusLevelCount = 0;
    // 1-based common levels played once only (the tutorial).
    std::vector<int32_t> uniqueLevels;
    int32_t minLevelsPerBonus = 1;
    int32_t maxLevelsPerBonus = 1;

    int32_t CommonLevelCount() const { return commonLevelCount; }
    int32_t BonusLevelCount() const { return bonusLevelCount; }
    const std::vector<int32_t>& UniqueLevels() const { return uniqueLevels; }
    int32_t MinLevelsPerBonus() const { return minLevelsPerBonus; }
    int32_t MaxLevelsPerBonus() const { return maxLevelsPerBonus; }
    bool IsUnique(int32_t levelNumber) const;

    // Throws engine::ContentError naming the field when a value cannot work: no common
    // level, every level unique, a unique level outside 1..commonLevelCount, negative
    // counts, counts above their limits, or a spacing range that is empty.
    void Read(engine::FieldReader& r);
    static ProgressionConfig LoadAsset(const std::string& name);
};

// Holds the configuration in use; the level schedule reads it through `instance`.
class Progression : public SingleInstance<Progression> {
public:
    void Read(engine::FieldReader& r) override;
    void OnFirstRun() override;

    // Asset name (content/Config/<asset>.json).
    std::string asset = "ProgressionConfig";
    ProgressionConfig config;
};
