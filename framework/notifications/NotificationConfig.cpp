/*
 * Proposes moments at which a local notification may fire, tests them against limits and policies,
 * and builds the texts from configured templates. A context's GetData asks its GetDateTime for a
 * candidate, then passes it to AreLimitsViolated and ArePoliciesViolated together with the dates
 * already taken; a mixed context tries its children in order until one succeeds. Day arithmetic
 * rests on GetNotifDayStart, so days here run from 23:00 to 23:00. Texts go through
 * ReplaceExpressions and GetEmoji, with random picks at each step. The user hot spot and the
 * content order also depend on the NotificationManager instance, and the limit row on the
 * MessageManager; each has a fallback when its instance is null.
 */
#include "framework/notifications/NotificationConfig.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "framework/core/App.h"
#include "framework/core/EventManager.h"
#include "framework/core/Utils/DRandom.h"
#include "framework/notifications/NotificationManager.h"

using Utils::DRandom;
using DateTime = NotificationConfig::DateTime;

namespace {

// The position in this list is the Feel value, so the order must match the enum. Read and
// ReplaceExpressions both loop up to Feel::NONE and index it directly.
const char* const FEEL_NAMES[] = {"ALL",        "JOYFUL",    "COOL",        "ACHIEVEMENT",
                                  "PRIZE",      "SAD",       "COMPETITIVE", "HUNGRY",
                                  "FRUSTRATED", "SURPRISED", "NONE"};
const char* const EXPRESSION_NAMES[] = {"NAME", "LEVEL", "NEIGHBORS"};
const char* const WEEKDAY_NAMES[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

// Comparing lengths first rules out prefix matches, so "names" does not match "NAME". The casts
// are needed because toupper is undefined for negative char values, which bytes of UTF-8 text can
// be.
bool EqualsIgnoreCase(const std::string& a, const char* b) {
    size_t n = std::char_traits<char>::length(b);
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) !=
            std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Hours from a to b, as a fraction.
double HoursBetween(DateTime a, DateTime b) {
    // Both sides become double before the division, so 90 minutes gives 1.5 and not 1. The result
    // is negative when b lies before a.
    return static_cast<double>(b.ticks - a.ticks) / static_cast<double>(DateTime::TICKS_PER_HOUR);
}

// Both ends are excluded, so a date exactly on the border of a window counts neither for that
// window nor for its neighbour.
bool StrictlyBetween(DateTime t, DateTime lo, DateTime hi) {
    return lo < t && t < hi;
}

int CountBetween(const std::vector<DateTime>& dates, DateTime lo, DateTime hi) {
    return static_cast<int>(std::count_if(dates.begin(), dates.end(),
                                          [&](DateTime d) { return StrictlyBetween(d, lo, hi); }));
}

// The weekday a configured one stands for in this build's market.
int LocalisedWeekday(int d) {
    auto store = App::GetTargetStore();
    // Adding 5 modulo 7 moves the day back by two: Saturday 6 becomes 4 (Thursday), Sunday 0
    // becomes 5 (Friday) and Friday 5 becomes 3 (Wednesday). Other stores keep the configured day.
    if (store == App::Store::CAFE_BAZAAR || store == App::Store::MYKET) return (d + 5) % 7;
    return d;
}

// The one-letter helpers keep the table in GetStandardContexts readable. This one fixes the day
// offset at 0, so the argument is the plain number of hours from now.
std::shared_ptr<NotificationConfig::StandardContext> R(int h) {
    return std::make_shared<NotificationConfig::Reminder>(0, h);
}
std::shared_ptr<NotificationConfig::StandardContext> D(int d, int h) {
    return std::make_shared<NotificationConfig::DailyHotSpot>(d, h);
}
std::shared_ptr<NotificationConfig::StandardContext> W(int w, int dow, int h) {
    return std::make_shared<NotificationConfig::WeeklyHotSpot>(w, dow, h);
}
std::shared_ptr<NotificationConfig::StandardContext> U(int d) {
    return std::make_shared<NotificationConfig::UserHotSpot>(d);
}
std::shared_ptr<NotificationConfig::StandardContext> M(
    std::vector<std::shared_ptr<NotificationConfig::StandardContext>> c) {
    return std::make_shared<NotificationConfig::Mixed>(std::move(c));
}

constexpr int SUN = 0, FRI = 5, SAT = 6;

}  // namespace

const std::array<uint32_t, 10> NotificationConfig::NOTIF_COLOR_PALETTE = {
    0xF94144, 0xF3722C, 0xF8961E, 0xF9844A, 0xF9C74F,
    0x90BE6D, 0x43AA8B, 0x4D908E, 0x577590, 0x277DA1};

// GetLimitIndex selects the row, and each row is {per day, per week}. Both numbers stay equal or
// grow from row to row, so a higher level never lowers a limit.
const std::array<NotificationConfig::Limit, 8> NotificationConfig::LIMIT_TABLE = {
    {{1, 5}, {2, 8}, {3, 12}, {4, 16}, {5, 16}, {5, 18}, {6, 20}, {6, 24}}};

const std::vector<std::string>& NotificationConfig::Emojis(Feel feel) {
    // The outer position is the Feel value, so the sets must stay in enum order. There is no set
    // for NONE: its value 10 equals the number of sets and falls through to the empty list below.
    static const std::vector<std::vector<std::string>> sets = {
        /* ALL */ {"😂",    "🤣",   "😃",    "😀",    "😄",    "😁",      "🙃", "😌",    "☺️",
                   "😊",    "😉",      "🤠", "😜",    "😋",    "😝",      "😛",    "🤪", "😍",
                   "😘",    "🥰",   "😻",    "🤩", "🤗", "😎",      "🥳", "🥺", "😞",
                   "😩",    "😖",      "😢",    "😥",    "😭",    "☹️", "🙁", "😟",    "🤔",
                   "😬",    "😏",      "😑",    "😐",    "😶",    "🙄",   "😒",    "🤨", "🤐",
                   "🧐", "🤢",   "🥶", "🤮", "🥴", "😷",      "😤",    "😬",    "🤕",
                   "😖",    "😡",      "😠",    "😱",    "😨",    "😰",      "😳",    "😵",    "😮",
                   "😯",    "😲",      "😧",    "🤯", "😺",    "😸",      "😹",    "😿",    "😼",
                   "😾",    "🙀",      "💞",    "💕",    "💓",    "💘",      "💖",    "💗",    "❤️",
                   "💛",    "🧡",   "💚",    "💙",    "💔",    "🕺",   "💃",    "🎉",    "🎈",
                   "🎄",    "🎃",      "🌹",    "🎀",    "💯",    "⚽",      "🏀",    "🏅", "🥇",
                   "🎖", "👑",      "🏆",    "✨",    "🎁",    "💥",      "💣",    "🔥",    "🐽",
                   "🦄", "🐘",      "🐨",    "🦞", "🦖", "🐙",      "🐊",    "🦁", "👽",
                   "👻",    "🐞",      "🌞",    "🌙",    "💩",    "🤡",   "🙈",    "👿",    "😈",
                   "💀",    "☠️", "👺",    "👹",    "🍃",    "🍂",      "🌧", "🌱",    "💧",
                   "🌵",    "🕸",   "🎮",    "🎯",    "🚀",    "💰",      "🔱",    "❌",    "❗",
                   "⏰",    "🧠",   "👁", "🎸",    "🥁", "🎲",      "🗡", "🧨", "👀"},
        /* JOYFUL */ {"😄", "😇", "😍", "🥰", "😛", "🤗", "😬", "😻"},
        /* COOL */ {"🤠", "😎", "👻", "😏", "🤩", "😉", "😈"},
        /* ACHIEVEMENT */ {"🔥", "🎖", "🏆", "⭐️", "🏅", "👑", "💯", "👏"},
        /* PRIZE */ {"🎁", "🎈", "🎉", "💰", "🤑", "💵", "🥳"},
        /* SAD */ {"🥺", "😩", "😵", "😟", "😢"},
        /* COMPETITIVE */ {"💪", "✌️", "🔥", "💯", "🏆", "😡", "😠"},
        /* HUNGRY */ {"😛", "😋", "🤤"},
        /* FRUSTRATED */ {"😥", "🤕", "🤯", "😡", "👿", "☠️", "😤", "😫"},
        /* SURPRISED */ {"🤨", "😳", "🤯", "😱", "😨", "🤐", "😲"},
    };
    // The function returns a reference, so the empty result has to be a static object that
    // outlives the call.
    static const std::vector<std::string> none;
    auto i = static_cast<size_t>(feel);
    return i < sets.size() ? sets[i] : none;
}

const std::vector<std::string>& NotificationConfig::Args(Expression e) {
    // Indexed by the Expression value, in the same way as the emoji sets. The numbers are kept as
    // text because they are pasted into the message unchanged.
    static const std::vector<std::vector<std::string>> args = {
        /* NAME */ {"James",     "John",    "Robert",  "Michael", "William",  "David",    "Richard",
                    "Joseph",    "Thomas",  "Charles", "Mary",    "Patricia", "Jennifer", "Linda",
                    "Elizabeth", "Barbara", "Susan",   "Jessica", "Sarah",    "Karen"},
        /* LEVEL */ {"100", "200", "500", "1000", "2000", "5000"},
        /* NEIGHBORS */ {"5", "6", "7", "8", "9", "10", "11", "12", "13", "14", "15"},
    };
    static const std::vector<std::string> none;
    auto i = static_cast<size_t>(e);
    return i < args.size() ? args[i] : none;
}

const std::vector<std::shared_ptr<NotificationConfig::StandardContext>>&
NotificationConfig::GetStandardContexts() {
    // Built on the first call and shared afterwards. The entries store only offsets, weekdays and
    // hours and work out their dates anew on each request, so the table does not go stale while
    // the game runs. Inside a mixed entry the order is the order of preference.
    static const std::vector<std::shared_ptr<StandardContext>> contexts = {
        D(1, 21),                               // 0
        W(0, SAT, 21),                          // 1
        M({U(0), R(6), R(4), R(2)}),            // 2
        D(2, 21),                               // 3
        W(0, SUN, 14),                          // 4
        M({D(0, 21), R(6), R(4), R(2)}),        // 5
        M({U(1), D(1, 14)}),                    // 6
        M({D(0, 14), R(6), R(4), R(2), R(1)}),  // 7
        M({U(2), D(2, 14)}),                    // 8
        W(0, SUN, 21),                          // 9
        D(3, 21),                               // 10
        D(5, 21),                               // 11
        M({R(6), R(4), R(2), R(1)}),            // 12
        W(0, SAT, 14),                          // 13
        M({R(6), R(4), R(2), R(1)}),            // 14
        M({U(3), D(3, 14)}),                    // 15
        M({U(5), D(5, 14)}),                    // 16
        R(6),                                   // 17
        R(4),                                   // 18
        R(2),                                   // 19
        R(1),                                   // 20
        R(8),                                   // 21
        R(10),                                  // 22
        R(12),                                  // 23
        R(3),                                   // 24
        R(5),                                   // 25
        W(0, FRI, 21),                          // 26
        W(1, SAT, 21),                          // 27
        W(1, SUN, 21),                          // 28
        W(1, SAT, 14),                          // 29
        W(1, SUN, 14),                          // 30
        W(2, SAT, 21),                          // 31
        W(3, SAT, 21),                          // 32
        W(4, SAT, 21),                          // 33
        W(5, SAT, 21),                          // 34
        W(6, SAT, 21),                          // 35
        W(7, SAT, 21),                          // 36
        W(8, SAT, 21),                          // 37
        W(9, SAT, 21),                          // 38
        W(10, SAT, 21),                         // 39
        W(12, SAT, 21),                         // 40
        W(14, SAT, 21),                         // 41
        W(16, SAT, 21),                         // 42
        W(18, SAT, 21),                         // 43
        W(20, SAT, 21),                         // 44
        W(22, SAT, 21),                         // 45
        W(24, SAT, 21),                         // 46
    };
    return contexts;
}

// --- time rules ---

DateTime NotificationConfig::GetCurrentDateTime() {
    // The rules in this file read the clock through this one function. Each call reads it again,
    // so "now" can move slightly between the steps of a single GetData.
    return DateTime::Now();
}

DateTime NotificationConfig::GetNotifDayStart(DateTime t) {
    // Half-open days [23:00, 23:00): a time of exactly 23:00 starts the next notification day
    // (and so lies inside its night) instead of falling between two days.
    DateTime s = t.Date().AddHours(DAY_OFFSET_HOURS);
    // Tuesday 14:00 gives s = Monday 23:00, which is returned. Tuesday 23:30 is past s plus one
    // day, so the result is Tuesday 23:00.
    if (t < s.AddDays(1)) return s;
    return s.AddDays(1);
}

bool NotificationConfig::IsNight(DateTime t) {
    DateTime s = GetNotifDayStart(t);
    // The night opens the notification day, so one range from its start covers both sides of
    // midnight: 23:00 is night, 09:59 is night and 10:00 is not.
    return s <= t && t < s.AddHours(NIGHT_DURATION_HOURS);
}

DateTime NotificationConfig::DelayOnNightTime(DateTime t) {
    if (!IsNight(t)) return t;
    // Night times move to the end of the night plus a random 0 to 3599 seconds, so they land from
    // 10:00 up to just before 11:00 rather than all at the same moment.
    return GetNotifDayStart(t).AddHours(NIGHT_DURATION_HOURS).AddSeconds(DRandom::Index(3600));
}

bool NotificationConfig::AreLimitsViolated(Limit limit, const std::vector<DateTime>& dates,
                                           DateTime t) {
    DateTime now = GetCurrentDateTime();
    DateTime today = GetNotifDayStart(now);
    double d = limit.day;
    // Only a candidate in the current notification day gets a reduced daily limit, in proportion
    // to the hours left. With a limit of 4 at 16:30, 6.5 hours remain and 4 * 6.5 / 13 gives 2.
    // With a limit of 1 at 17:00 the share is 0.46, which rounds to 0 and rejects every candidate
    // for today.
    if (StrictlyBetween(t, today, today.AddDays(1))) {
        double h = HoursBetween(now, today.AddDays(1));
        // The default rounding mode rounds halves to even. Started at night the day has more
        // hours left than it has outside the night; the row's own limit still holds.
        d = std::min(d, std::nearbyint(limit.day * h / DAY_HOURS_OUTSIDE_NIGHT));
    }
    DateTime start = GetNotifDayStart(t);
    if (CountBetween(dates, start, start.AddDays(1)) >= d) return true;
    // Weeks are 7-day windows counted from the start of the current notification day, not calendar
    // weeks. A candidate 9 days ahead has floor(9 / 7) = 1 and is counted in the window from day 7
    // to day 14.
    double days = HoursBetween(today, t) / 24.0;
    DateTime weekStart = today.AddDays(7 * std::floor(days / 7));
    return CountBetween(dates, weekStart, weekStart.AddDays(7)) >= limit.week;
}

bool NotificationConfig::ArePoliciesViolated(const std::vector<DateTime>& dates, DateTime t) {
    // The window is open at both ends, so another notification 58 minutes away blocks this one,
    // while one exactly 59 minutes away does not.
    if (CountBetween(dates, t.AddMinutes(-NOTIF_MARGIN_MINUTES),
                     t.AddMinutes(NOTIF_MARGIN_MINUTES)) > 0)
        return true;
    if (IsNight(t)) return true;
    // A candidate must be at least 30 minutes ahead; exactly 30 minutes passes. This also rejects
    // times in the past.
    return GetCurrentDateTime().AddMinutes(START_MARGIN_MINUTES) > t;
}

// --- contexts ---

bool NotificationConfig::StandardContext::GetData(DateTime& dateTime, std::string& contextId,
                                                  Limit limit,
                                                  const std::vector<DateTime>& dates) const {
    // GetDateTime fills a local variable, and the output parameters are written only after every
    // test has passed. A failed attempt therefore leaves the caller's values untouched, which
    // Mixed relies on when it moves on to the next child.
    DateTime t = GetCurrentDateTime();
    if (!GetDateTime(t)) return false;
    if (AreLimitsViolated(limit, dates, t) || ArePoliciesViolated(dates, t)) return false;
    dateTime = t;
    contextId = GetContextId();
    return true;
}

bool NotificationConfig::Mixed::GetData(DateTime& dateTime, std::string& contextId, Limit limit,
                                        const std::vector<DateTime>& dates) const {
    // The first child that passes wins, so later ones are fallbacks. For reminders of 6, 4 and 2
    // hours asked at 20:00, the first two give 02:00 and 00:00 and fail as night; the third gives
    // 22:00 and is taken if the limits allow it.
    for (auto& c : contexts)
        if (c->GetData(dateTime, contextId, limit, dates)) return true;
    return false;
}

bool NotificationConfig::Reminder::GetDateTime(DateTime& dateTime) const {
    // An exact offset from now with no random spread. It may well fall in the night or too close
    // to another notification; GetData rejects it then.
    dateTime = GetCurrentDateTime().AddDays(day).AddHours(hour);
    return true;
}

std::string NotificationConfig::Reminder::GetContextId() const {
    return "Reminder_" + std::to_string(day) + "d" + std::to_string(hour) + "h";
}

bool NotificationConfig::DailyHotSpot::GetDateTime(DateTime& dateTime) const {
    DateTime now = GetCurrentDateTime();
    // The day start plus one hour is midnight of the calendar day that the notification day is
    // named after. At 23:30 on Monday that is already Tuesday, so day 0 with hour 21 means Tuesday
    // 21:00.
    DateTime spot = GetNotifDayStart(now).AddHours(1).AddDays(day).AddHours(hour);
    // The centre of the hot spot must be at least two hours away. As the random time can start one
    // hour before the centre, the earliest result is still an hour ahead.
    if (spot < now.AddHours(HOTSPOT_MARGIN_HOURS)) return false;
    // Spreads the time evenly over the two hours around the centre: a spot at 21:00 yields a time
    // from 20:00 up to just before 22:00.
    dateTime = spot.AddHours(-HOTSPOT_DURATION_HOURS / 2)
                   .AddSeconds(DRandom::Index(static_cast<int>(HOTSPOT_DURATION_HOURS * 3600)));
    return true;
}

std::string NotificationConfig::DailyHotSpot::GetContextId() const {
    return "DailyHotSpot_d" + std::to_string(day) + "h" + std::to_string(hour);
}

bool NotificationConfig::WeeklyHotSpot::GetDateTime(DateTime& dateTime) const {
    DateTime date = GetNotifDayStart(GetCurrentDateTime()).AddHours(1).Date();
    int c = date.DayOfWeek();
    int target = LocalisedWeekday(dayOfWeek);
    // The result is 1 to 7 days, never 0: on a Saturday, target Saturday gives 7 and target Sunday
    // gives 0 + 7 - 6 = 1. The spot thus always lies on a later day, and no margin test like the
    // daily one is needed.
    int ahead = c < target ? target - c : target + 7 - c;
    DateTime spot = date.AddHours(hour).AddDays(ahead + week * 7);
    dateTime = spot.AddHours(-HOTSPOT_DURATION_HOURS / 2)
                   .AddSeconds(DRandom::Index(static_cast<int>(HOTSPOT_DURATION_HOURS * 3600)));
    return true;
}

std::string NotificationConfig::WeeklyHotSpot::GetContextId() const {
    // The id carries the weekday after localisation, so the same table entry has different ids in
    // different stores.
    return "WeeklyHotSpot_w" + std::to_string(week) + "h" + std::to_string(hour) +
           WEEKDAY_NAMES[LocalisedWeekday(dayOfWeek)];
}

bool NotificationConfig::UserHotSpot::GetDateTime(DateTime& dateTime) const {
    constexpr int BUCKETS = 24 / USER_HOTSPOT_BUCKET_SIZE;
    std::array<int, BUCKETS> counts{};
    if (NotificationManager::instance)
        for (DateTime s : NotificationManager::instance->GetSessionStarts()) {
            // The extra hour shifts the count to start at 23:00, like the notification day. A
            // session at 14:00 gives 15 and bucket 5, which covers 14:00 to 17:00; one at 23:30
            // gives 24.5, wraps to 0.5 and lands in bucket 0.
            double hours = HoursBetween(s.Date(), s) + 1;
            if (hours >= 24) hours -= 24;
            int b = std::clamp(static_cast<int>(std::floor(hours / USER_HOTSPOT_BUCKET_SIZE)), 0,
                               BUCKETS - 1);
            ++counts[b];
        }
    int best = *std::max_element(counts.begin(), counts.end());
    // At least two sessions in the fullest bucket are needed before it counts as a habit. With no
    // manager or no sessions the best count is 0, so this test also covers the empty case.
    if (best < USER_HOTSPOT_MIN_BUCKET_COUNT_POSSIBLE) return false;
    DateTime now = GetCurrentDateTime();
    DateTime base = GetNotifDayStart(now).AddDays(day);
    std::vector<int> top;
    for (int b = 0; b < BUCKETS; ++b) {
        if (counts[b] != best) continue;
        // A tied bucket that begins less than two hours from now makes the whole context fail,
        // even if another tied bucket is later. Past this loop the list holds at least one bucket,
        // so the random index below has a valid range.
        if (base.AddHours(USER_HOTSPOT_BUCKET_SIZE * b) < now.AddHours(HOTSPOT_MARGIN_HOURS))
            return false;
        top.push_back(b);
    }
    int b = top[DRandom::Index(static_cast<int>(top.size()))];
    dateTime = base.AddHours(USER_HOTSPOT_BUCKET_SIZE * b)
                   .AddSeconds(DRandom::Index(USER_HOTSPOT_BUCKET_SIZE * 3600));
    return true;
}

std::string NotificationConfig::UserHotSpot::GetContextId() const {
    return "UserHotSpot_d" + std::to_string(day);
}

// --- limits and contents ---

int32_t NotificationConfig::GetLimitIndex() const {
    int32_t level = MessageManager::instance ? MessageManager::instance->AskInt("CommonLevel") : 0;
    int32_t i = 0;
    const int32_t last = static_cast<int32_t>(LIMIT_TABLE.size()) - 1;
    // Counts the thresholds the level has reached. With thresholds 10, 20 and 30, level 20 gives
    // index 2 and the row {3, 12}. The loop stops at the last row, so surplus thresholds have no
    // effect, and it depends on the ascending order that Read enforces.
    while (i < static_cast<int32_t>(levelThresholds.size()) && i < last &&
           level >= levelThresholds[i])
        ++i;
    return i;
}

NotificationConfig::Limit NotificationConfig::GetLimit() const {
    return LIMIT_TABLE[GetLimitIndex()];
}

std::vector<NotificationConfig::StandardContent> NotificationConfig::GetStandardContents() const {
    std::vector<StandardContent> out = standardContents;
    // Indexes are set before the shuffle, so a content id names the position in the configured
    // list and not in the shuffled one. Moving an entry in the asset therefore changes its id.
    for (size_t i = 0; i < out.size(); ++i) out[i].SetIndex(static_cast<int32_t>(i));
    int32_t seed =
        NotificationManager::instance ? NotificationManager::instance->GetContentSeed() : 0;
    DRandom::Shuffle(out, seed);
    return out;
}

std::string NotificationConfig::GetEmoji(Feel feel) {
    const auto& set = Emojis(feel);
    if (set.empty()) return "";
    return set[DRandom::Index(static_cast<int>(set.size()))];
}

std::string NotificationConfig::ReplaceExpressions(const std::string& raw) {
    std::string out;
    size_t i = 0;
    while (i < raw.size()) {
        size_t open = raw.find('{', i);
        size_t close = open == std::string::npos ? open : raw.find('}', open + 1);
        // Without a complete pair of braces the loop ends, and the rest of the text, including a
        // lone opening brace, is copied unchanged after the loop.
        if (close == std::string::npos) break;
        out.append(raw, i, open - i);
        std::string word = raw.substr(open + 1, close - open - 1);
        bool done = false;
        // Feels are tried before expressions, ignoring case. "Hi {name}!" copies "Hi ", adds a
        // random name and then copies "!". A word found in neither list adds nothing, so it
        // disappears together with its braces.
        for (int f = 0; f <= static_cast<int>(Feel::NONE) && !done; ++f)
            if (EqualsIgnoreCase(word, FEEL_NAMES[f])) {
                out += GetEmoji(static_cast<Feel>(f));
                done = true;
            }
        for (int e = 0; e <= static_cast<int>(Expression::NEIGHBORS) && !done; ++e)
            if (EqualsIgnoreCase(word, EXPRESSION_NAMES[e])) {
                const auto& values = Args(static_cast<Expression>(e));
                if (!values.empty()) out += values[DRandom::Index(static_cast<int>(values.size()))];
                done = true;
            }
        i = close + 1;
    }
    out.append(raw, i, std::string::npos);
    return out;
}

namespace {
std::string Built(const std::string& raw, NotificationConfig::Feel feel, int minCount,
                  int maxCount) {
    std::string s = NotificationConfig::ReplaceExpressions(raw) + " ";
    // The upper bound is excluded, so a title gets one or two emojis and a text one to three, each
    // drawn separately and possibly repeated. For Feel::NONE each draw is empty, and only the
    // trailing space remains.
    int count = DRandom::Range(minCount, maxCount);
    for (int k = 0; k < count; ++k) s += NotificationConfig::GetEmoji(feel);
    return s;
}
}  // namespace

NotificationConfig::Content::Content(std::string contentId, const std::string& rawTitle,
                                     const std::string& rawText, Feel feel)
    : id(std::move(contentId)) {
    title = Built(rawTitle, feel, TITLE_EMOJI_COUNT_MIN, TITLE_EMOJI_COUNT_MAX);
    text = Built(rawText, feel, TEXT_EMOJI_COUNT_MIN, TEXT_EMOJI_COUNT_MAX);
    color = NOTIF_COLOR_PALETTE[DRandom::Index(static_cast<int>(NOTIF_COLOR_PALETTE.size()))];
}

// --- configuration asset ---

void NotificationConfig::Read(engine::FieldReader& r) {
    r.Optional("enabled", enabled);
    r.Optional("requestAuthorizationOnAppLaunch", requestAuthorizationOnAppLaunch);
    r.Optional("levelThresholds", levelThresholds);
    // Equal neighbours are accepted; a level that reaches them then skips a row of the limit
    // table.
    for (size_t i = 1; i < levelThresholds.size(); ++i)
        if (levelThresholds[i] < levelThresholds[i - 1])
            r.Fail("levelThresholds", "must be ascending");
    // Clearing first keeps a second read from appending to the old list. When the field is absent,
    // the list stays empty.
    standardContents.clear();
    if (!r.Has("standardContents")) return;
    const engine::Json& list = r.Raw("standardContents");
    if (!list.is_array()) r.Fail("standardContents", "expected an array");
    for (size_t i = 0; i < list.size(); ++i) {
        const engine::Json& e = list[i];
        std::string where = "item " + std::to_string(i) + ": ";
        if (!e.is_object()) r.Fail("standardContents", where + "expected an object");
        StandardContent c;
        for (const char* key : {"title", "text"}) {
            auto it = e.find(key);
            if (it == e.end() || !it->is_string())
                r.Fail("standardContents", where + "\"" + key + "\" is missing or not text");
            (std::string(key) == "title" ? c.title : c.text) = it->get<std::string>();
        }
        auto feel = e.find("feel");
        if (feel != e.end()) {
            bool found = false;
            // Accepts the exact upper-case name or its number, so "SAD" and 5 mean the same but
            // "sad" fails, unlike in the placeholders of a text. An entry without the field keeps
            // the default ALL.
            for (int f = 0; f <= static_cast<int>(Feel::NONE); ++f)
                if ((feel->is_string() && feel->get<std::string>() == FEEL_NAMES[f]) ||
                    (feel->is_number_integer() && feel->get<int>() == f)) {
                    c.feel = static_cast<Feel>(f);
                    found = true;
                }
            if (!found) r.Fail("standardContents", where + "unknown feel " + feel->dump());
        }
        standardContents.push_back(std::move(c));
    }
}

NotificationConfig NotificationConfig::LoadAsset(const std::string& name) {
    return engine::Assets::LoadAs<NotificationConfig>(name);
}
