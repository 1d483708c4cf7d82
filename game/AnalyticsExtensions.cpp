/*
 * Turns level start, fail and win events into semicolon-separated strings for the publisher. The
 * level id inside each is built when the event arrives, so it reflects the LevelManager's state at
 * that moment.
 */
#include "game/AnalyticsExtensions.h"

#include <cstdio>

#include "framework/core/EventManager.h"
#include "framework/progression/LevelManager.h"

using namespace Events::Progression;

std::string AnalyticsExtensions::GetLevelId(const std::string& levelType, int32_t levelNum) {
    // The format below pads to four digits but does not cut, so 10000 would print five. Larger
    // levels share one id instead.
    if (levelNum >= 10000) return levelType + "_9999+";
    char digits[16];
    std::snprintf(digits, sizeof digits, "%04d", static_cast<int>(levelNum));
    return levelType + "_" + digits;
}

std::string AnalyticsExtensions::GetCurrentLevelId() {
    const LevelManager* levels = LevelManager::instance;
    // A bonus level takes precedence over an active challenge.
    const char* type = levels && levels->bonusActivated       ? "Bonus"
                       : LevelManager::IsAnyChallengeActive() ? "Challenge"
                                                              : "Level";
    return GetLevelId(type, levels ? levels->commonLevelNumber : 1);
}

void AnalyticsExtensions::OnFirstRun() {
    auto* bus = EventManager::instance;
    bus->AddListener<Start>(this, [this] {
        CalvaronApiAnalytics::NewEvent(PUBLISHER_EVENT, "Start;" + GetCurrentLevelId() + ";");
    });
    bus->AddListener<Fail>(this, [this] {
        // Level 7 sends "Fail;Level_0007;;-1", with an empty field after the id.
        CalvaronApiAnalytics::NewEvent(PUBLISHER_EVENT,
                                       "Fail;" + GetCurrentLevelId() + ";" + ";" + "-1");
    });
    bus->AddListener<Win>(this, [this] {
        CalvaronApiAnalytics::NewEvent(PUBLISHER_EVENT,
                                       "Complete;" + GetCurrentLevelId() + ";" + ";" + "-1");
    });
}
