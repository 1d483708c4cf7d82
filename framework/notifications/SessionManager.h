#pragma once

#include <cstdint>
#include <string>

#include "engine/core/Component.h"
#include "framework/core/SingleInstance.h"

// Numbers the player's sessions: the first game scene of a process starts one, and coming
// back after 90 s or more in the background starts another. Raises
// Events.Core.SessionStart for each. Kept in "session.bin".
class SessionManager : public SingleInstance<SessionManager> {
public:
    static constexpr double NEW_SESSION_PAUSE_THRESHOLD = 90.0;
    static constexpr int32_t SAVE_FILE_VERSION = 0;
    static constexpr const char* SAVE_FILE_NAME = "session.bin";

    void OnFirstRun() override;
    void OnDestroyed() override;

    // Loading-queue step.
    void Init();
    // The application goes to the background (true) or comes back (false).
    void OnPause(bool pausedNow);

    bool paused = false;
    // Uncapped real seconds since start-up when the application went to the background, so
    // capped frames never shorten the break.
    double pauseTime = 0;
    bool firstSessionSent = false;
    int32_t sessionNum = 0;

private:
    void Save();
    void StartSession();
    void OnInit();
    void OnSessionStart();
    int pauseListener_ = 0;
};

// The analytics events of the sessions.
struct SessionAnalytics {
    static void OnSessionTime(int hour);
    static void OnSessionStart(int32_t sessionNum);
    static void OnSessionLevel(int32_t sessionNum);
    // At least two digits, zero-padded.
    static std::string TwoDigits(int32_t n);
};
