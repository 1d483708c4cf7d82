/*
 * Counts play sessions and reports them to analytics. The first Core Init event and a return from
 * a long enough pause both lead to StartSession, which counts, saves and raises SessionStart; the
 * manager's own listener to that event sends the hour and the number. StartSession writes whatever
 * sessionNum holds, so Init must have read the file before the first session, or the stored count
 * would be lost.
 */
#include "framework/notifications/SessionManager.h"

#include <cstdio>

#include "engine/services/Platform.h"
#include "engine/time/LocalDateTime.h"
#include "engine/time/Time.h"
#include "framework/core/Analytics.h"
#include "framework/core/EventManager.h"
#include "framework/core/Internal/GameSave.h"
#include "framework/core/ResourceManager.h"
#include "framework/notifications/SaveAside.h"

std::string SessionAnalytics::TwoDigits(int32_t n) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d", static_cast<int>(n));
    return buf;
}

void SessionAnalytics::OnSessionTime(int hour) {
    Analytics::SendCustomEvent("Session", "Hour", TwoDigits(hour), 1);
}

// Sessions from 100 on send nothing, so labels stay at two digits: 7 is sent as "07", 99 as "99".
void SessionAnalytics::OnSessionStart(int32_t sessionNum) {
    if (sessionNum < 100) Analytics::SendCustomEvent("Session", "Start", TwoDigits(sessionNum), 1);
}

void SessionAnalytics::OnSessionLevel(int32_t sessionNum) {
    if (sessionNum < 100) Analytics::SendCustomEvent("Session", "Level", TwoDigits(sessionNum), 1);
}

void SessionManager::OnDestroyed() {
    // The platform knows this listener by its id alone, so it has to be removed by hand; 0 means
    // none is registered.
    if (pauseListener_) engine::Platform::Get().RemovePauseListener(pauseListener_);
    pauseListener_ = 0;
}

void SessionManager::OnFirstRun() {
    engine::Ref<SessionManager> self(this);
    ResourceManager::instance->AddToLoadingQueue(
        [self] {
            if (self) self->Init();
        },
        "SessionManager");
    EventManager::instance->AddListener<Events::Core::Init>(this, [this] { OnInit(); });
    EventManager::instance->AddListener<Events::Progression::Start>(
        this, [this] { SessionAnalytics::OnSessionLevel(sessionNum); });
    EventManager::instance->AddListener<Events::Core::SessionStart>(this,
                                                                    [this] { OnSessionStart(); });
    pauseListener_ = engine::Platform::Get().AddPauseListener([self](bool p) {
        if (self) self->OnPause(p);
    });
}

void SessionManager::Init() {
    if (GameSave::Exists(SAVE_FILE_NAME)) {
        GameSave r(GameSave::Type::READ, -1);
        r.Load(SAVE_FILE_NAME);
        if (r.HasReader() && r.GetVersion() == SAVE_FILE_VERSION && r.Remaining() >= 4) {
            sessionNum = r.ReadInt(0);
            return;
        }
        // Must come before Save below, which writes to the same name.
        SaveAside::KeepAside(SAVE_FILE_NAME);
    }
    sessionNum = 0;
    Save();
}

void SessionManager::Save() {
    GameSave w(GameSave::Type::WRITE, SAVE_FILE_VERSION);
    w.WriteInt(sessionNum);
    w.Save(SAVE_FILE_NAME);
}

void SessionManager::StartSession() {
    // Stops at the largest value, since signed overflow is undefined.
    if (sessionNum < INT32_MAX) ++sessionNum;
    Save();
    EventManager::instance->Call<Events::Core::SessionStart>();
}

void SessionManager::OnInit() {
    // Later Init events in the same process do not count as sessions.
    if (firstSessionSent) return;
    firstSessionSent = true;
    StartSession();
}

void SessionManager::OnPause(bool pausedNow) {
    if (pausedNow) {
        // A pause before the first session is not recorded, so the return from it cannot start one
        // early.
        if (!firstSessionSent) return;
        paused = true;
        pauseTime = engine::Time::RealTimeSinceStartup();
        return;
    }
    if (!paused) return;
    paused = false;
    // The clock's seconds are sums of frame steps (1/60 is not exact in binary), so a break
    // of exactly 90 s may measure a hair short; the same tolerance as script times.
    constexpr double TOLERANCE = 1e-6;
    if (engine::Time::RealTimeSinceStartup() - pauseTime + TOLERANCE >= NEW_SESSION_PAUSE_THRESHOLD)
        StartSession();
}

void SessionManager::OnSessionStart() {
    SessionAnalytics::OnSessionTime(engine::LocalDateTime::Now().Hour());
    SessionAnalytics::OnSessionStart(sessionNum);
}
