#pragma once

#include <cstdint>

#include "engine/core/Component.h"
#include "engine/routine/Routine.h"
#include "engine/time/LocalDateTime.h"
#include "framework/core/SingleInstance.h"

// Counts the consecutive calendar days on which the game was running. Kept in
// "retention.bin".
class RetentionManager : public SingleInstance<RetentionManager> {
public:
    static constexpr int32_t SAVE_FILE_VERSION = 0;
    static constexpr const char* SAVE_FILE_NAME = "retention.bin";
    static constexpr float DAY_CHECK_INTERVAL = 5.0f;  // seconds of game time

    void OnFirstRun() override;

    // Loading-queue step: loads the file and starts the day routine.
    void Init();
    int32_t GetConsecutiveDayCount() const { return consecutiveDayCount; }
    // One look at today's date against the run of days.
    void CheckDay();

    engine::LocalDateTime firstTime;
    engine::LocalDateTime consecutiveStartTime;
    int32_t consecutiveDayCount = 1;

private:
    void Load();
    void Save();
    engine::Routine DayRoutine();
};
