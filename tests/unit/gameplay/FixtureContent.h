#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/BuildPaths.h"

namespace gameplaytest {

#if defined(GETAWAY_CONTENT)
inline const char* kShippedContent = GETAWAY_CONTENT;
#else
inline const char* kShippedContent = GETAWAY_SOURCE_CONTENT_DIR;
#endif

inline std::filesystem::path ShippedContent() {
    return kShippedContent;
}

inline std::filesystem::path FixtureLevels() {
    return ShippedContent().parent_path() / "tests/fixtures/levels";
}

// A copy of the shipped content whose levels are the named test levels, in order:
// levels[0] becomes Levels/Level1. Each name is a file of tests/fixtures/levels without
// ".json", or empty for a level number that has no template at all. The schedule plays
// them once each, with no bonus levels.
inline std::filesystem::path MakeFixtureContent(const std::filesystem::path& dir,
                                                const std::vector<std::string>& levels) {
    namespace fs = std::filesystem;
    const fs::path content = dir / "content";
    fs::create_directories(content / "Resources");
    for (const auto& entry : fs::directory_iterator(ShippedContent())) {
        if (entry.path().filename() == "Resources") continue;
        fs::copy(entry.path(), content / entry.path().filename(), fs::copy_options::recursive);
    }
    for (const auto& entry : fs::directory_iterator(ShippedContent() / "Resources")) {
        if (entry.path().filename() == "Levels") continue;
        fs::copy(entry.path(), content / "Resources" / entry.path().filename(),
                 fs::copy_options::recursive);
    }
    fs::copy(FixtureLevels().parent_path() / "parts", content / "Resources/TestParts",
             fs::copy_options::recursive);
    fs::create_directories(content / "Resources/Levels");
    for (size_t i = 0; i < levels.size(); ++i)
        if (!levels[i].empty())
            fs::copy_file(
                FixtureLevels() / (levels[i] + ".json"),
                content / "Resources/Levels" / ("Level" + std::to_string(i + 1) + ".json"));
    std::ofstream(content / "Config/ProgressionConfig.json", std::ios::trunc)
        << "{\"commonLevelCount\": " << levels.size()
        << ", \"bonusLevelCount\": 0, \"uniqueLevels\": [], \"minLevelsPerBonus\": 1, "
           "\"maxLevelsPerBonus\": 1}\n";
    return content;
}

}  // namespace gameplaytest
