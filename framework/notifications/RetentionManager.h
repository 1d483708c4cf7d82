#pragma once

#include <cstdint>

#include "engine/core/Component.h"
#include "engine/routine/Routine.h"
#include "engine/time/LocalDateTime.h"

// Counts the consecutive calendar days on which the game was running. Kept in
// "retention.bin".
class RetentionManager : public engine::Component {
public:
    static inline RetentionManager* instance = nullptr;
    static constexpr int32_t SAVE_FILE_VERSION = 0;
    static constexpr const char* SAVE_FILE_NAME = "retention.bin";
    static constexpr float DAY_CHECK_INTERVAL = 5.0f;  // seconds of game time

    void OnCreated() override;
    void OnFirstRun() override;
    void OnDestroyed() override;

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
