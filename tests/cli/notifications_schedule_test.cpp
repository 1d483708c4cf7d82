// The standard notifications a fresh install schedules, seen through getaway-notify and
// "notifications.bin": night window, lead, spacing, daily and weekly limits, texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

#include "cli/NotificationRun.h"
#include "engine/time/LocalDateTime.h"

using namespace notifycli;
using engine::LocalDateTime;

namespace {

LocalDateTime At(const std::string& s) {
    LocalDateTime t;
    EXPECT_TRUE(LocalDateTime::Parse(s, t)) << s;
    return t;
}

double Hours(LocalDateTime a, LocalDateTime b) {
    return double(b.ticks - a.ticks) / double(LocalDateTime::TICKS_PER_HOUR);
}

// 23:00 of the day before, or of the same day from 23:00 on.
LocalDateTime DayStart(LocalDateTime t) {
    LocalDateTime s = t.Date().AddHours(-1);
    return t < s.AddDays(1) ? s : s.AddDays(1);
}

// A piece of a configured text: literal text, one of a list of values, or a run of emojis.
struct Piece {
    std::string literal;
    std::vector<std::string> values;
    bool emojis = false;
};

// Matches `s` from `at` against pieces[i...], trying every way a value or emoji run may end.
bool MatchFrom(const std::string& s, size_t at, const std::vector<Piece>& pieces, size_t i) {
    if (i == pieces.size()) return at == s.size();
    const Piece& p = pieces[i];
    if (p.emojis) {
        size_t end = at;
        while (end < s.size() && static_cast<unsigned char>(s[end]) >= 0x80) {
            ++end;
            if (MatchFrom(s, end, pieces, i + 1)) return true;
        }
        return false;
    }
    if (!p.values.empty()) {
        for (auto& v : p.values)
            if (s.compare(at, v.size(), v) == 0 && MatchFrom(s, at + v.size(), pieces, i + 1))
                return true;
        return false;
    }
    return s.compare(at, p.literal.size(), p.literal) == 0 &&
           MatchFrom(s, at + p.literal.size(), pieces, i + 1);
}

// A configured text as pieces: expressions filled in, then a space and the emojis.
std::vector<Piece> Pattern(const std::string& raw, bool emojis) {
    static const std::map<std::string, std::vector<std::string>> args = {
        {"NAME", {"James",     "John",    "Robert",  "Michael", "William",  "David",    "Richard",
                  "Joseph",    "Thomas",  "Charles", "Mary",    "Patricia", "Jennifer", "Linda",
                  "Elizabeth", "Barbara", "Susan",   "Jessica", "Sarah",    "Karen"}},
        {"LEVEL", {"100", "200", "500", "1000", "2000", "5000"}},
        {"NEIGHBORS", {"5", "6", "7", "8", "9", "10", "11", "12", "13", "14", "15"}}};
    std::vector<Piece> p;
    size_t i = 0;
    for (size_t open; (open = raw.find('{', i)) != std::string::npos;) {
        size_t close = raw.find('}', open);
        p.push_back({raw.substr(i, open - i), {}, false});
        std::string word = raw.substr(open + 1, close - open - 1);
        std::transform(word.begin(), word.end(), word.begin(), ::toupper);
        if (args.count(word))
            p.push_back({"", args.at(word), false});
        else if (word != "NONE")
            p.push_back({"", {}, true});
        i = close + 1;
    }
    p.push_back({raw.substr(i) + " ", {}, false});
    if (emojis) p.push_back({"", {}, true});
    return p;
}

bool Matches(const std::string& s, const std::vector<Piece>& pattern) {
    return MatchFrom(s, 0, pattern, 0);
}

// The numbers of a context id of the form prefix + number + separator + number ...
bool Numbers(const std::string& id, const char* format, int& a, int& b, char* day = nullptr) {
    char tail = 0;
    if (day) return std::sscanf(id.c_str(), format, &a, &b, day, &tail) == 3;
    return std::sscanf(id.c_str(), format, &a, &b, &tail) == 2;
}

struct ContentText {
    std::vector<Piece> title, text;
};

std::vector<ContentText> ConfiguredContents() {
    auto j = nlohmann::json::parse(
        testsupport::ReadText(std::string(GETAWAY_CONTENT) + "/Config/NotificationConfig.json"));
    std::vector<ContentText> out;
    for (auto& c : j["standardContents"]) {
        bool emojis = c.value("feel", "ALL") != "NONE";
        out.push_back({Pattern(c["title"], emojis), Pattern(c["text"], emojis)});
    }
    return out;
}

struct Scheduled {
    Listed listed;
    SavedNotification saved;
    LocalDateTime at;
};

// Every scheduled notification, listed and saved, earliest first.
std::vector<Scheduled> Schedule(const TempDir& data, NotificationsFile& file) {
    file = ReadNotificationsFile(data);
    EXPECT_TRUE(file.ok);
    auto listed = List(data);
    std::vector<Scheduled> out;
    for (auto& l : listed) {
        auto it = std::find_if(file.notifications.begin(), file.notifications.end(),
                               [&](auto& s) { return s.id == l.id; });
        EXPECT_NE(it, file.notifications.end()) << "listed but not saved: " << l.id;
        if (it == file.notifications.end()) continue;
        out.push_back({l, *it, At(l.fire)});
    }
    EXPECT_EQ(out.size(), file.notifications.size()) << "saved but not listed";
    return out;
}

TEST(NotificationSchedule, AFreshInstallGetsASetThatKeepsEveryRule) {
    BerlinTime zone;
    struct Case {
        const char* start;
        int day, week;  // the limit row in use
        std::vector<std::string> args;
        int seed = 5;
    };
    // Thresholds of 0 put a new player on the last row of the limit table.
    const std::vector<std::string> lastRow = {"--config",
                                              "NotificationConfig.levelThresholds=[0,0,0,0,0,0,0]"};
    const Case cases[] = {
        {"2026-01-05T10:00:00", 1, 5, {}},  // a Monday morning
        {"2026-01-31T20:30:00", 1, 5, {}},  // a month end, late in the evening
        {"2026-12-31T22:00:00", 1, 5, {}},  // a year end, too late for today
        {"2026-03-28T12:00:00", 1, 5, {}},  // the day before the spring daylight-saving change
        {"2026-10-24T23:30:00", 1, 5, {}},  // in the night before the autumn change
        {"2026-11-01T00:30:00", 1, 5, {}},  // past midnight: 22.5 hours left of the day
        // Reminders on the half hour against hot spots on random minutes.
        {"2026-01-05T10:30:00", 6, 24, lastRow, 5},
        {"2026-01-05T10:30:00", 6, 24, lastRow, 6},
        {"2026-01-05T10:30:00", 6, 24, lastRow, 7},
        {"2026-01-05T10:30:00", 6, 24, lastRow, 8},
        {"2026-03-28T16:00:00", 6, 24, lastRow},
        // Late at night: the reminders of the next morning meet the end of the night.
        {"2026-10-24T23:30:00", 6, 24, lastRow},
    };
    const auto contents = ConfiguredContents();
    for (const Case& c : cases) {
        const std::string start = c.start;
        SCOPED_TRACE(start + (c.args.empty() ? "" : " last limit row") + " seed " +
                     std::to_string(c.seed));
        TempDir data;
        std::vector<std::string> args = {"--run-for", "2", "--seed", std::to_string(c.seed)};
        args.insert(args.end(), c.args.begin(), c.args.end());
        auto r = Game(data, start, args);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        NotificationsFile file;
        auto set = Schedule(data, file);
        ASSERT_GE(set.size(), 5u);
        const LocalDateTime now = At(start), today = DayStart(now);

        std::map<int64_t, int> perDay, perWeek;
        for (size_t i = 0; i < set.size(); ++i) {
            const auto& s = set[i];
            SCOPED_TRACE(s.listed.fire + " " + s.saved.contextId);
            EXPECT_EQ(s.saved.type, 0);
            EXPECT_EQ(s.listed.state, "scheduled");
            // The saved local date names the instant the service fires at.
            EXPECT_EQ(LocalDateTime::FromBinary(s.saved.dateTime), s.at);
            EXPECT_LT(s.saved.dateTime, 0) << "marked as local time";
            EXPECT_EQ(LocalDateTime::FromEpoch(InstantOf(s.saved.dateTime)).Format(),
                      s.listed.fire);
            // Never in the night, never sooner than 30 minutes from now.
            EXPECT_GE(s.at.Hour(), 10);
            EXPECT_LT(s.at.Hour(), 23);
            EXPECT_GE(s.at, now.AddMinutes(30));
            if (i > 0) {
                EXPECT_GE(Hours(set[i - 1].at, s.at), 59.0 / 60);
            }
            ++perDay[(DayStart(s.at).ticks - today.ticks) / LocalDateTime::TICKS_PER_DAY];
            ++perWeek[int64_t(std::floor(Hours(today, s.at) / 24 / 7))];

            // Where the context says it goes.
            const std::string& ctx = s.saved.contextId;
            const double hourOfDay = Hours(s.at.Date(), s.at);
            int a = 0, b = 0;
            char day[4] = {};
            if (Numbers(ctx, "Reminder_%dd%dh%c", a, b)) {
                EXPECT_EQ(a, 0);
                EXPECT_EQ(s.at, now.AddHours(b));
            } else if (Numbers(ctx, "DailyHotSpot_d%dh%d%c", a, b)) {
                EXPECT_EQ(s.at.Date(), today.AddHours(1).Date().AddDays(a));
                EXPECT_GE(hourOfDay, b - 1);
                EXPECT_LT(hourOfDay, b + 1);
            } else if (Numbers(ctx, "WeeklyHotSpot_w%dh%d%3[A-Za-z]%c", a, b, day)) {
                const std::string days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
                EXPECT_EQ(days[s.at.DayOfWeek()], day);
                EXPECT_GE(hourOfDay, b - 1);
                EXPECT_LT(hourOfDay, b + 1);
                EXPECT_GT(s.at.Date(), today.AddHours(1).Date());
            } else {
                ADD_FAILURE() << "unexpected context " << ctx;
            }

            // The configured texts, filled in.
            int content = std::stoi(s.saved.contentId);
            ASSERT_GE(content, 0);
            ASSERT_LT(content, int(contents.size()));
            EXPECT_TRUE(Matches(s.listed.title, contents[content].title)) << s.listed.title;
            EXPECT_TRUE(Matches(s.listed.text, contents[content].text)) << s.listed.text;
        }
        // The daily limit, with today's share scaled by the hours left outside the night but
        // never above the row's own limit (a start at night has more than 13 hours left).
        const int todayLimit =
            std::min(c.day, int(std::nearbyint(c.day * Hours(now, today.AddDays(1)) / 13)));
        for (auto [day, n] : perDay) EXPECT_LE(n, day == 0 ? todayLimit : c.day) << "day " << day;
        for (auto [week, n] : perWeek) EXPECT_LE(n, c.week) << "week " << week;
        if (c.day > 1) {
            // Several a day: the spacing rule is what keeps them apart.
            int most = 0;
            for (auto& day : perDay) most = std::max(most, day.second);
            EXPECT_GT(most, 1);
        }
        // Contents go round the shuffled list by date: ten different, then again.
        for (size_t k = 0; k < set.size(); ++k)
            for (size_t k2 = k + 1; k2 < set.size(); ++k2)
                EXPECT_EQ(set[k].saved.contentId == set[k2].saved.contentId, (k2 - k) % 10 == 0)
                    << k << " " << k2;
    }
}

TEST(NotificationSchedule, TheSameSeedAndClockScheduleTheSameTexts) {
    TempDir a, b;
    ASSERT_EQ(Game(a, "2026-01-05T10:00:00", {"--run-for", "2", "--seed", "9"}).exitCode, 0);
    ASSERT_EQ(Game(b, "2026-01-05T10:00:00", {"--run-for", "2", "--seed", "9"}).exitCode, 0);
    auto la = Notify(a, {"list"}).out, lb = Notify(b, {"list"}).out;
    EXPECT_FALSE(la.empty());
    EXPECT_EQ(la, lb);
}

}  // namespace
