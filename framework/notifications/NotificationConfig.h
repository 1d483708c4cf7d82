#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/content/Content.h"
#include "engine/time/LocalDateTime.h"

// The rules of the local notifications: when one may fire (standard contexts, daily and
// weekly limits that grow with the player's level, spacing and night policies) and what it
// says (configured texts filled in with random emojis, names and numbers). All dates are
// local wall-clock date-times.
class NotificationConfig {
public:
    using DateTime = engine::LocalDateTime;

    enum class Feel : int32_t {
        ALL = 0,
        JOYFUL = 1,
        COOL = 2,
        ACHIEVEMENT = 3,
        PRIZE = 4,
        SAD = 5,
        COMPETITIVE = 6,
        HUNGRY = 7,
        FRUSTRATED = 8,
        SURPRISED = 9,
        NONE = 10
    };
    enum class Expression : int32_t { NAME = 0, LEVEL = 1, NEIGHBORS = 2 };

    // A notification day starts at 23:00 of the previous calendar day.
    static constexpr double DAY_OFFSET_HOURS = -1;
    // The night: the first 11 hours of a notification day (23:00 to 10:00).
    static constexpr double NIGHT_DURATION_HOURS = 11;
    static constexpr double NIGHT_DELAYED_DURATION_HOURS = 1;
    static constexpr double NOTIF_MARGIN_MINUTES = 59;
    static constexpr double START_MARGIN_MINUTES = 30;
    static constexpr int TITLE_EMOJI_COUNT_MIN = 1, TITLE_EMOJI_COUNT_MAX = 3;  // max excluded
    static constexpr int TEXT_EMOJI_COUNT_MIN = 1, TEXT_EMOJI_COUNT_MAX = 4;
    static constexpr double HOTSPOT_DURATION_HOURS = 2;
    static constexpr double HOTSPOT_MARGIN_HOURS = 2;
    static constexpr int USER_HOTSPOT_BUCKET_SIZE = 3;
    static constexpr int USER_HOTSPOT_MIN_BUCKET_COUNT_POSSIBLE = 2;
    // The hours of a notification day outside the night.
    static constexpr double DAY_HOURS_OUTSIDE_NIGHT = 13;

    // A chosen slot for one notification.
    struct Context {
        std::string id;
        DateTime dateTime;
    };

    struct Limit {
        int32_t day = 0;   // most per notification day
        int32_t week = 0;  // most per 7-day window
    };

    struct StandardContent {
        std::string title;
        std::string text;
        Feel feel = Feel::ALL;
        void SetIndex(int32_t i) { index = i; }
        std::string GetContentId() const { return std::to_string(index); }
        int32_t index = 0;
    };

    // A finished notification text.
    struct Content {
        Content(std::string id, const std::string& rawTitle, const std::string& rawText, Feel feel);
        std::string id;
        std::string title;
        std::string text;
        uint32_t color = 0;  // 0xRRGGBB
    };

    class StandardContext {
    public:
        virtual ~StandardContext() = default;
        // A date from now that passes the limits and policies against `dates`.
        virtual bool GetData(DateTime& dateTime, std::string& contextId, Limit limit,
                             const std::vector<DateTime>& dates) const;
        virtual bool GetDateTime(DateTime& dateTime) const = 0;
        virtual std::string GetContextId() const = 0;
    };

    class Reminder : public StandardContext {
    public:
        Reminder(int d, int h) : day(d), hour(h) {}
        bool GetDateTime(DateTime& dateTime) const override;
        std::string GetContextId() const override;
        int day, hour;
    };

    class DailyHotSpot : public StandardContext {
    public:
        DailyHotSpot(int d, int h) : day(d), hour(h) {}
        bool GetDateTime(DateTime& dateTime) const override;
        std::string GetContextId() const override;
        int day, hour;
    };

    class WeeklyHotSpot : public StandardContext {
    public:
        WeeklyHotSpot(int w, int dow, int h) : week(w), dayOfWeek(dow), hour(h) {}
        bool GetDateTime(DateTime& dateTime) const override;
        std::string GetContextId() const override;
        int week, dayOfWeek, hour;  // Sunday 0 ... Saturday 6
    };

    class UserHotSpot : public StandardContext {
    public:
        explicit UserHotSpot(int d) : day(d) {}
        bool GetDateTime(DateTime& dateTime) const override;
        std::string GetContextId() const override;
        int day;
    };

    class Mixed : public StandardContext {
    public:
        explicit Mixed(std::vector<std::shared_ptr<StandardContext>> c) : contexts(std::move(c)) {}
        bool GetData(DateTime& dateTime, std::string& contextId, Limit limit,
                     const std::vector<DateTime>& dates) const override;
        bool GetDateTime(DateTime&) const override { return false; }
        std::string GetContextId() const override { return ""; }
        std::vector<std::shared_ptr<StandardContext>> contexts;
    };

    bool enabled = true;
    bool requestAuthorizationOnAppLaunch = true;
    std::vector<int32_t> levelThresholds;
    std::vector<StandardContent> standardContents;

    bool IsEnabled() const { return enabled; }
    bool GetRequestAuthorizationOnAppLaunch() const { return requestAuthorizationOnAppLaunch; }

    // Asks the "CommonLevel" query.
    int32_t GetLimitIndex() const;
    Limit GetLimit() const;
    static const std::vector<std::shared_ptr<StandardContext>>& GetStandardContexts();
    // The configured contents with their indexes, in the installation's shuffled order.
    std::vector<StandardContent> GetStandardContents() const;
    int32_t GetStandardContentsLength() const {
        return static_cast<int32_t>(standardContents.size());
    }

    static DateTime GetCurrentDateTime();
    static DateTime GetNotifDayStart(DateTime t);
    static bool IsNight(DateTime t);
    static DateTime DelayOnNightTime(DateTime t);
    static bool AreLimitsViolated(Limit limit, const std::vector<DateTime>& dates, DateTime t);
    static bool ArePoliciesViolated(const std::vector<DateTime>& dates, DateTime t);
    // The expressions of a raw text replaced, without the trailing emojis.
    static std::string ReplaceExpressions(const std::string& raw);
    // One random emoji of the feel; empty for a feel without emojis.
    static std::string GetEmoji(Feel feel);

    static const std::array<uint32_t, 10> NOTIF_COLOR_PALETTE;
    static const std::array<Limit, 8> LIMIT_TABLE;
    static const std::vector<std::string>& Emojis(Feel feel);
    static const std::vector<std::string>& Args(Expression e);

    // Throws engine::ContentError naming the field for thresholds out of order or contents
    // with an unknown feel.
    void Read(engine::FieldReader& r);
    static NotificationConfig LoadAsset(const std::string& name);
};
