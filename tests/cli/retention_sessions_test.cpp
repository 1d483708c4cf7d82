// Sessions ("session.bin", the session analytics) and consecutive days ("retention.bin").
#include <gtest/gtest.h>

#include "cli/NotificationRun.h"

using namespace notifycli;

namespace {

int32_t SessionsOnDisk(const TempDir& data) {
    return IntRecordAt(data, "session.bin", 4);
}

// retention.bin: version, first time, start of the run, day count.
int32_t DaysOnDisk(const TempDir& data) {
    return IntRecordAt(data, "retention.bin", 4 + 8 + 8);
}

TEST(Sessions, ABreakOfNinetySecondsStartsANewSessionEightyNineDoesNot) {
    struct Case {
        const char* fps;
        const char* script;
        int sessions;
    };
    const Case cases[] = {
        // Two frames a second (the first game scene starts at about 19 s): each frame's time
        // is capped at a third of a second, and the break is still measured on the real clock.
        {"2", "40 pause\n+89 resume\n", 1},
        {"2", "40 pause\n+90 resume\n", 2},
        // Frame steps that binary fractions cannot hold exactly: 90 s is still 90 s.
        {"60", "40 pause\n+90 resume\n", 2},
        {"60", "40 pause\n+89.9 resume\n", 1},
        {"30", "40 pause\n+90 resume\n", 2},
        {"7", "40 pause\n+90 resume\n", 2},
        {"144", "40 pause\n+90 resume\n", 2},
        // Gone before the first game scene: no session to come back to.
        {"2", "0.2 pause\n+100 resume\n", 1},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(std::string(c.script) + " at " + c.fps + " fps");
        TempDir data;
        auto r = Game(data, "2026-01-05T10:00:00", {"--fps", c.fps, "--run-for", "140"}, c.script);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(SessionsOnDisk(data), c.sessions);
        auto events = DesignEvents(data);
        EXPECT_EQ(Count(events, "Session:Start:01"), 1);
        EXPECT_EQ(Count(events, "Session:Start:02"), c.sessions == 2 ? 1 : 0);
        EXPECT_EQ(Count(events, "Session:Hour:10"), c.sessions);
        // The scheduler records when each session began.
        EXPECT_EQ(ReadNotificationsFile(data).sessionStarts.size(), size_t(c.sessions));
    }
}

TEST(Sessions, NumbersAreSentWithTwoDigitsBelowAHundred) {
    struct Case {
        int32_t stored;
        const char* start;  // empty: none
        const char* level;
    };
    const Case cases[] = {{6, "Session:Start:07", "Session:Level:07"},
                          {99, "", ""},
                          {9, "Session:Start:10", "Session:Level:10"}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.stored);
        TempDir data;
        std::string file(8, '\0');
        for (int i = 0; i < 4; ++i) file[4 + i] = char((c.stored >> (8 * i)) & 0xFF);
        testsupport::WriteText(data / "Saves/session.bin", file);
        auto r = Game(data, "2026-01-05T21:30:00", {"--run-for", "5"}, "4 tap 540 960\n");
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(SessionsOnDisk(data), c.stored + 1);
        auto events = DesignEvents(data);
        EXPECT_EQ(Count(events, "Session:Hour:21"), 1);
        int starts = 0, levels = 0;
        for (auto& e : events) {
            starts += e.rfind("Session:Start:", 0) == 0;
            levels += e.rfind("Session:Level:", 0) == 0;
        }
        EXPECT_EQ(starts, *c.start ? 1 : 0);
        EXPECT_EQ(levels, *c.level ? 1 : 0);
        if (*c.start) {
            EXPECT_EQ(Count(events, c.start), 1);
        }
        if (*c.level) {
            EXPECT_EQ(Count(events, c.level), 1);
        }
    }
}

TEST(Retention, ConsecutiveDaysCountOnTheCalendarAndFallBackAfterAGap) {
    struct Case {
        std::vector<const char*> launches;
        int days;
    };
    const Case cases[] = {
        {{"2026-01-31T10:00:00", "2026-02-01T09:00:00"}, 2},
        {{"2026-12-31T22:00:00", "2027-01-01T08:00:00", "2027-01-02T23:30:00"}, 3},
        {{"2026-01-31T10:00:00", "2026-02-01T09:00:00", "2026-02-03T12:00:00"}, 1},
        {{"2026-01-05T10:00:00", "2026-01-05T20:00:00"}, 1},
        // Whole calendar dates, not the day of the month: a month later is a missed day.
        {{"2026-03-05T10:00:00", "2026-04-05T10:00:00"}, 1},
        {{"2026-03-05T10:00:00", "2026-04-05T10:00:00", "2026-04-06T10:00:00"}, 2},
        {{"2026-03-05T10:00:00", "2026-04-06T10:00:00"}, 1},
        {{"2026-03-04T10:00:00", "2026-03-05T10:00:00", "2026-04-05T10:00:00"}, 1},
        {{"2026-03-05T10:00:00", "2027-03-06T10:00:00"}, 1},
        // The clock set back a day starts again.
        {{"2026-03-05T10:00:00", "2026-03-04T10:00:00"}, 1},
        // Across the spring daylight-saving change.
        {{"2026-03-28T23:30:00", "2026-03-29T00:30:00", "2026-03-30T10:00:00"}, 3},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.launches.back());
        TempDir data;
        for (const char* at : c.launches) ASSERT_EQ(Game(data, at, {"--run-for", "2"}).exitCode, 0);
        EXPECT_EQ(DaysOnDisk(data), c.days);
    }
}

TEST(Retention, AGameLeftRunningPastMidnightAddsTheDayWithinFiveSeconds) {
    TempDir data;
    ASSERT_EQ(Game(data, "2026-01-31T23:59:50", {"--run-for", "9"}).exitCode, 0);
    EXPECT_EQ(DaysOnDisk(data), 1);
    TempDir late;
    ASSERT_EQ(Game(late, "2026-01-31T23:59:50", {"--run-for", "17"}).exitCode, 0);
    EXPECT_EQ(DaysOnDisk(late), 2);
}

}  // namespace
