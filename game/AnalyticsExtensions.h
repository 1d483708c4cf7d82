#pragma once

#include <cstdint>
#include <string>

#include "framework/core/Analytics.h"

// Names the level that progression events carry, and reports level start, win and fail
// to the publisher's event endpoint.
class AnalyticsExtensions : public AnalyticsExtensionsBase {
public:
    static constexpr const char* PUBLISHER_EVENT = "ga_progression";

    void OnFirstRun() override;
    std::string GetCurrentLevelId() override;
    // "Level_0007"; "Level_9999+" from 10000 on.
    static std::string GetLevelId(const std::string& levelType, int32_t levelNum);
};
