// Timing rules and texts of the local notifications, on a fixed wall clock.
#include <gtest/gtest.h>

#include <algorithm>

#include "framework/core/App.h"
#include "framework/core/Utils/DRandom.h"
#include "framework/notifications/NotificationManager.h"
#include "support/KernelFixture.h"
#include "tests/unit/notifications/NotificationFixture.h"

using notiftest::At;
using notiftest::CountEmojis;
using notiftest::SetNow;
using Config = NotificationConfig;

namespace {

class NotificationRules : public testsupport::KernelTest {
protected:
    void SetUp() override {
        KernelTest::SetUp();
        Utils::DRandom::SetSeed(11);
    }
    void TearDown() override {
        App::currentConfig = AppConfig{};
        KernelTest::TearDown();
    }
    notiftest::ZoneGuard zone{"Europe/Berlin"};
};

TEST_F(NotificationRules, NotificationDaysStartAt23AndTheirNightsEndAt10) {
    struct Case {
        const char* t;
        const char* dayStart;
        bool night;
    };
    const Case cases[] = {
        {"2026-01-05T22:59:59", "2026-01-04T23:00:00", false},
        // Exactly 23:00 opens the next day, inside its night.
        {"2026-01-05T23:00:00", "2026-01-05T23:00:00", true},
        {"2026-01-06T09:59:59", "2026-01-05T23:00:00", true},
        {"2026-01-06T10:00:00", "2026-01-05T23:00:00", false},
        {"2027-01-01T00:30:00", "2026-12-31T23:00:00", true},
        {"2026-03-01T00:00:00", "2026-02-28T23:00:00", true},
        // The night of the spring daylight-saving change is still 23:00 to 10:00 on the clock.
        {"2026-03-29T09:30:00", "2026-03-28T23:00:00", true},
        {"2026-03-29T10:30:00", "2026-03-28T23:00:00", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        EXPECT_EQ(Config::GetNotifDayStart(At(c.t)).Format(), c.dayStart);
        EXPECT_EQ(Config::IsNight(At(c.t)), c.night);
    }
}

TEST_F(NotificationRules, NightTimesMoveToTheFirstHourAfterTheNight) {
    for (const char* t : {"2026-01-06T02:00:00", "2026-01-05T23:00:00", "2026-01-06T09:59:00"}) {
        SCOPED_TRACE(t);
        for (int i = 0; i < 20; ++i) {
            auto moved = Config::DelayOnNightTime(At(t));
            EXPECT_GE(moved, At("2026-01-06T10:00:00"));
            EXPECT_LT(moved, At("2026-01-06T11:00:00"));
        }
    }
    EXPECT_EQ(Config::DelayOnNightTime(At("2026-01-06T12:00:00")), At("2026-01-06T12:00:00"));
}

// How many notifications the day holding `t` may take under `limit`, as the rule answers.
int Allowed(Config::Limit limit, const char* t) {
    std::vector<engine::LocalDateTime> dates;
    while (dates.size() < 50 && !Config::AreLimitsViolated(limit, dates, At(t)))
        dates.push_back(At(t));
    return static_cast<int>(dates.size());
}

TEST_F(NotificationRules, TheDailyLimitScalesWithTheHoursLeftTodayUpToTheRowsLimit) {
    struct Case {
        const char* now;
        int day;        // the row's daily limit
        const char* t;  // a time in the day asked about
        int allowed;
    };
    const Case cases[] = {
        // At 23:30 the new day has 23.5 hours left of its 13 outside the night: the scaled
        // figure (1.8, rounded to 2) is capped at the row's own 1.
        {"2026-01-05T23:30:00", 1, "2026-01-06T15:00:00", 1},
        {"2026-01-05T23:30:00", 6, "2026-01-06T15:00:00", 6},
        // The next day keeps the plain limit.
        {"2026-01-05T23:30:00", 1, "2026-01-07T15:00:00", 1},
        // 6.5 hours left: half the limit, halves rounded to even.
        {"2026-01-06T16:30:00", 4, "2026-01-06T18:00:00", 2},
        {"2026-01-06T16:30:00", 1, "2026-01-06T18:00:00", 0},
        // Two hours left: nothing more today.
        {"2026-01-05T21:00:00", 1, "2026-01-05T22:30:00", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.now) + " limit " + std::to_string(c.day) + " for " + c.t);
        SetNow(c.now);
        EXPECT_EQ(Allowed({c.day, 50}, c.t), c.allowed);
    }
}

TEST_F(NotificationRules, TheWeeklyLimitCountsSevenDayWindowsFromToday) {
    SetNow("2026-01-05T10:00:00");
    const Config::Limit limit{6, 5};
    std::vector<engine::LocalDateTime> five;
    for (int d = 0; d < 5; ++d) five.push_back(At("2026-01-06T12:00:00").AddDays(d));
    // Same window (2026-01-04T23:00 to 2026-01-11T23:00): full.
    EXPECT_TRUE(Config::AreLimitsViolated(limit, five, At("2026-01-11T20:00:00")));
    // The next window starts empty.
    EXPECT_FALSE(Config::AreLimitsViolated(limit, five, At("2026-01-12T12:00:00")));
}

TEST_F(NotificationRules, PoliciesKeepSpacingNightAndLead) {
    SetNow("2026-01-05T10:00:00");
    const auto t = At("2026-01-05T15:00:00");
    EXPECT_FALSE(Config::ArePoliciesViolated({}, t));
    EXPECT_TRUE(Config::ArePoliciesViolated({t.AddMinutes(58)}, t));
    EXPECT_TRUE(Config::ArePoliciesViolated({t.AddMinutes(-58)}, t));
    EXPECT_FALSE(Config::ArePoliciesViolated({t.AddMinutes(59)}, t));
    EXPECT_TRUE(Config::ArePoliciesViolated({}, At("2026-01-05T10:29:59")));
    EXPECT_FALSE(Config::ArePoliciesViolated({}, At("2026-01-05T10:30:00")));
    EXPECT_TRUE(Config::ArePoliciesViolated({}, At("2026-01-05T23:00:00")));
}

TEST_F(NotificationRules, HotSpotsFallInTheirWindows) {
    engine::LocalDateTime t;
    Config::DailyHotSpot evening(0, 21);
    SetNow("2026-01-05T19:30:00");
    EXPECT_FALSE(evening.GetDateTime(t));
    SetNow("2026-01-05T18:00:00");
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(evening.GetDateTime(t));
        EXPECT_GE(t, At("2026-01-05T20:00:00"));
        EXPECT_LT(t, At("2026-01-05T22:00:00"));
    }
    // Asked on a Saturday, the Saturday spot is the next week's.
    Config::WeeklyHotSpot saturday(0, 6, 21);
    SetNow("2026-01-10T12:00:00");
    ASSERT_TRUE(saturday.GetDateTime(t));
    EXPECT_GE(t, At("2026-01-17T20:00:00"));
    EXPECT_LT(t, At("2026-01-17T22:00:00"));
    EXPECT_EQ(saturday.GetContextId(), "WeeklyHotSpot_w0h21Sat");
    // At 23:30 on Friday the notification day is already Saturday's.
    SetNow("2026-01-09T23:30:00");
    ASSERT_TRUE(saturday.GetDateTime(t));
    EXPECT_EQ(t.Day(), 17);
    // Across the autumn change the spot stays at 21:00 on the clock.
    Config::WeeklyHotSpot sunday(1, 0, 21);
    SetNow("2026-10-20T12:00:00");
    ASSERT_TRUE(sunday.GetDateTime(t));
    EXPECT_GE(t, At("2026-11-01T20:00:00"));
    EXPECT_LT(t, At("2026-11-01T22:00:00"));
}

TEST_F(NotificationRules, StoresWithAPersianWeekMoveWeeklySpots) {
    App::currentConfig->targetStore = AppConfig::StoreKind::CAFE_BAZAAR;
    Config::WeeklyHotSpot saturday(0, 6, 21);
    EXPECT_EQ(saturday.GetContextId(), "WeeklyHotSpot_w0h21Thu");
    SetNow("2026-01-05T12:00:00");  // a Monday
    engine::LocalDateTime t;
    ASSERT_TRUE(saturday.GetDateTime(t));
    EXPECT_EQ(t.DayOfWeek(), 4);
    EXPECT_EQ(t.Day(), 8);
}

TEST_F(NotificationRules, UserHotSpotsNeedTwoStartsInOneBucket) {
    auto* manager = managers->AddComponent<NotificationManager>();
    Config::UserHotSpot today(0);
    Config::Mixed mixed(
        {std::make_shared<Config::UserHotSpot>(0), std::make_shared<Config::Reminder>(0, 6)});
    SetNow("2026-01-05T10:00:00");
    engine::LocalDateTime t;
    std::string id;
    manager->save.sessionStarts = {At("2026-01-01T08:00:00"), At("2026-01-02T13:00:00"),
                                   At("2026-01-03T19:00:00")};
    EXPECT_FALSE(today.GetDateTime(t));
    ASSERT_TRUE(mixed.GetData(t, id, {1, 5}, {}));
    EXPECT_EQ(id, "Reminder_0d6h");
    EXPECT_EQ(t, At("2026-01-05T16:00:00"));
    // Two starts between 17:00 and 20:00 make that window the player's own.
    manager->save.sessionStarts.push_back(At("2026-01-04T18:10:00"));
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(mixed.GetData(t, id, {1, 5}, {}));
        EXPECT_EQ(id, "UserHotSpot_d0");
        EXPECT_GE(t, At("2026-01-05T17:00:00"));
        EXPECT_LT(t, At("2026-01-05T20:00:00"));
    }
    // Too close to now: the hot spot fails and the reminder stands in.
    SetNow("2026-01-05T16:00:00");
    ASSERT_TRUE(mixed.GetData(t, id, {1, 5}, {}));
    EXPECT_EQ(id, "Reminder_0d6h");
}

TEST_F(NotificationRules, TheLimitRowFollowsTheCommonLevel) {
    int level = 1;
    queries->Listen("CommonLevel", [&level] { return level; });
    Config config;
    config.levelThresholds = {10, 25, 50, 80, 120, 170, 230, 300, 400};
    const std::pair<int, int> cases[] = {{1, 0},  {9, 0},   {10, 1},  {24, 1},
                                         {25, 2}, {229, 6}, {230, 7}, {100000, 7}};
    for (auto [lvl, index] : cases) {
        level = lvl;
        EXPECT_EQ(config.GetLimitIndex(), index) << "level " << lvl;
    }
    level = 25;
    EXPECT_EQ(config.GetLimit().day, 3);
    EXPECT_EQ(config.GetLimit().week, 12);
}

TEST_F(NotificationRules, TextsFillInExpressionsAndEndWithEmojisOfTheirFeel) {
    const auto& names = Config::Args(Config::Expression::NAME);
    for (int i = 0; i < 30; ++i) {
        Config::Content c("3", "{name} is back", "Hi {NAME}!", Config::Feel::JOYFUL);
        EXPECT_EQ(c.id, "3");
        const std::string tail = " is back ";
        auto cut = c.title.find(tail);
        ASSERT_NE(cut, std::string::npos) << c.title;
        EXPECT_NE(std::find(names.begin(), names.end(), c.title.substr(0, cut)), names.end());
        int titleEmojis =
            CountEmojis(c.title.substr(cut + tail.size()), Config::Emojis(Config::Feel::JOYFUL));
        EXPECT_TRUE(titleEmojis == 1 || titleEmojis == 2) << c.title;
        ASSERT_EQ(c.text.rfind("Hi ", 0), 0u);
        auto bang = c.text.find("! ");
        ASSERT_NE(bang, std::string::npos);
        EXPECT_NE(std::find(names.begin(), names.end(), c.text.substr(3, bang - 3)), names.end());
        int textEmojis = CountEmojis(c.text.substr(bang + 2), Config::Emojis(Config::Feel::JOYFUL));
        EXPECT_GE(textEmojis, 1);
        EXPECT_LE(textEmojis, 3);
        EXPECT_NE(std::find(Config::NOTIF_COLOR_PALETTE.begin(), Config::NOTIF_COLOR_PALETTE.end(),
                            c.color),
                  Config::NOTIF_COLOR_PALETTE.end());
    }
    // Unknown words and names written with spaces go with their braces; NONE adds no emoji.
    Config::Content plain("x", "a{unknown}b{ name }c{none}{", "{", Config::Feel::NONE);
    EXPECT_EQ(plain.title, "abc{ ");
    EXPECT_EQ(plain.text, "{ ");
    // A feel word gives one emoji of that feel; level and neighbors give their numbers.
    EXPECT_EQ(
        CountEmojis(Config::ReplaceExpressions("{Cool}{cool}"), Config::Emojis(Config::Feel::COOL)),
        2);
    const auto& neighbors = Config::Args(Config::Expression::NEIGHBORS);
    EXPECT_NE(
        std::find(neighbors.begin(), neighbors.end(), Config::ReplaceExpressions("{neighbors}")),
        neighbors.end());
    EXPECT_EQ(Config::Emojis(Config::Feel::ALL).size(), 153u);
}

TEST_F(NotificationRules, DatesKeepTheirWallClockInTheSaveFormat) {
    // Local dates are stored as their UTC ticks with the top bit set and read back unchanged,
    // on both sides of the daylight-saving changes.
    for (const char* t : {"2026-01-05T10:00:00", "2026-03-29T03:30:00", "2026-07-01T21:15:07",
                          "2026-10-25T04:00:00", "0001-01-01T00:30:00"}) {
        SCOPED_TRACE(t);
        auto binary = At(t).ToBinary();
        EXPECT_LT(binary, 0);  // the local mark
        EXPECT_EQ(engine::LocalDateTime::FromBinary(binary).Format(), t);
    }
    // 2026-01-05T10:00 in Berlin is 09:00 UTC.
    const int64_t utcTicks = At("2026-01-05T09:00:00").ticks;
    EXPECT_EQ(At("2026-01-05T10:00:00").ToBinary(),
              static_cast<int64_t>(static_cast<uint64_t>(utcTicks) | (1ULL << 63)));
    // Plain ticks carry no zone and come back as they are.
    EXPECT_EQ(engine::LocalDateTime::FromBinary(utcTicks).ticks, utcTicks);
}

}  // namespace
