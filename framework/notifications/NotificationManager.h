#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "framework/core/Internal/GameSave.h"
#include "framework/core/SingleInstance.h"
#include "framework/notifications/NotificationConfig.h"

// Keeps the player's local notifications scheduled with the phone's notification service:
// at every launch it reports which earlier ones were delivered and which one opened the
// game, removes the delivered ones and schedules a fresh standard set. Kept in
// "notifications.bin".
class NotificationManager : public SingleInstance<NotificationManager> {
public:
    using DateTime = engine::LocalDateTime;

    static constexpr int32_t SAVE_FILE_VERSION = 1;
    static constexpr const char* SAVE_FILE_NAME = "notifications.bin";
    static constexpr const char* CHANNEL_ID = "default";
    // Ids are drawn from [0, this).
    static constexpr int32_t MAX_ID = 2147483647;

    enum class Type : int32_t { STANDARD = 0, CUSTOM = 1 };

    struct Notification {
        Type type = Type::STANDARD;
        int32_t id = 0;
        DateTime dateTime;
        std::string contextId;
        std::string contentId;
    };

    struct NotificationSave {
        bool authorizationRequested = true;
        bool authorizationFirstTimeAnalyticsSent = false;
        bool authorized = false;
        std::vector<Notification> notifications;
        std::vector<DateTime> sessionStarts;
        int32_t contentIndex = 0;
        int32_t contentSeed = 0;
    };

    // The thin binding to the phone's local notification service.
    struct Internal {
        static void Init();
        static int32_t Schedule(DateTime dateTime, const std::string& title,
                                const std::string& text, uint32_t color);
        static int32_t GetRespondedId();
        static void CancelScheduled(int32_t id);
        static void CancelAllScheduled();
        static void CancelAllReceived();
        static void CancelAll();
        static bool IsAuthorized() { return true; }
    };

    void Read(engine::FieldReader& r) override;
    void OnFirstRun() override;

    // Loading-queue step.
    void Init();

    // The settings menu, 0.2 s after the player toggled notifications.
    void OnPreferenceChanged();
    void Schedule(const std::string& uniqueId, DateTime dateTime, const std::string& title,
                  const std::string& text, NotificationConfig::Feel feel);
    void Cancel(const std::string& uniqueId);
    const std::vector<DateTime>& GetSessionStarts() const { return save.sessionStarts; }
    int32_t GetContentSeed() const { return save.contentSeed; }
    // Delivered notifications leave the list (also called when one arrives while running).
    void CancelReceived();

    static std::string TypeName(Type t) { return t == Type::STANDARD ? "STANDARD" : "CUSTOM"; }

    // Asset name of the configuration (content/Config/<asset>.json).
    std::string configAsset = "NotificationConfig";
    NotificationConfig config;
    NotificationSave save;
    bool customUpdatedJustNow = false;
    bool authorizedJustNow = false;
    int32_t lastLimitIndex = 0;

    // Writes every record of `s`; reads them back from a loaded file (false, with `out`
    // untouched, when the file cannot be read as a whole).
    static void Write(GameSave& w, const NotificationSave& s);
    static bool Read(GameSave& r, NotificationSave& out);

private:
    void Load();
    void InitFirstTime();
    void Save();
    void InitAuthorization();
    void InitData();
    void ReScheduleStandards();
    void OnInit();
    void OnSessionStart();
    // Cancels and removes every pending entry of `type` (and `contextId` when not empty);
    // answers whether one existed.
    bool CancelPending(Type type, const std::string& contextId);
};

// The analytics events of the notifications.
struct NotificationAnalytics {
    static void OnAuthorized();
    static void OnDeclined();
    static void OnDeclinedLater();
    static void OnAuthorizedLater();
    static void OnReceived(const std::string& contextId, const std::string& contentId);
    static void OnResponded(const std::string& contextId, const std::string& contentId);
};
