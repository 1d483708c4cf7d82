/*
 * Converts local dates and times between ticks, calendar fields, text, epoch seconds and a 64-bit
 * binary form. Calendar work goes through day numbers counted from 1970-01-01 and uses no time
 * zone. FromEpoch() and ToEpoch() ask the C library for the zone, and the binary form and
 * ExistsLocally() build on them. Epoch seconds carry no fraction, so the binary form adds it back
 * itself.
 */
#include "engine/time/LocalDateTime.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "engine/time/WallClock.h"

namespace engine {

namespace {

constexpr int64_t UNIX_EPOCH_TICKS = 621'355'968'000'000'000LL;  // 1970-01-01 00:00
// A binary value holds ticks in the low 62 bits and the kind mark in the top two; MAX_TICKS is
// below 2^62, so dates fit.
constexpr int64_t TICKS_MASK = 0x3FFF'FFFF'FFFF'FFFFLL;
constexpr uint64_t KIND_MASK = 0xC000'0000'0000'0000ULL;
constexpr uint64_t KIND_UTC = 0x4000'0000'0000'0000ULL;
constexpr uint64_t KIND_LOCAL = 0x8000'0000'0000'0000ULL;
constexpr int64_t TICKS_CEILING = 0x4000'0000'0000'0000LL;

// Days since 1970-01-01 of a proleptic Gregorian date.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    // January and February count as the last months of the year before, which puts the leap day at
    // the end of the counted year.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Months run from March as 0, and the formula gives the days before each: 0 for March, 31 for
    // April, 61 for May. For 1970-01-01 doy is 306, and the result comes to 719468 - 719468 = 0.
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// Undoes DaysFromCivil with the same March-based years. m must be set before y, which goes up by
// one for January and February.
void CivilFromDays(int64_t z, int& y, int& m, int& d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(static_cast<int64_t>(yoe) + era * 400 + (m <= 2));
}

int64_t Clamp(int64_t t) {
    return t < 0 ? 0 : t > LocalDateTime::MAX_TICKS ? LocalDateTime::MAX_TICKS : t;
}

// Rounds down where C++ division rounds towards zero: second -1 falls on day -1 at 23:59:59, not
// on day 0.
int64_t FloorDiv(int64_t a, int64_t b) {
    int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

}  // namespace

LocalDateTime LocalDateTime::FromCivil(int year, int month, int day, int hour, int minute,
                                       int second) {
    int64_t days = DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
    int64_t secs = days * 86400 + hour * 3600LL + minute * 60LL + second;
    return {Clamp(UNIX_EPOCH_TICKS + secs * TICKS_PER_SECOND)};
}

LocalDateTime LocalDateTime::FromEpoch(long long epochSeconds) {
    std::time_t t = static_cast<std::time_t>(epochSeconds);
    std::tm tm{};
    if (!localtime_r(&t, &tm)) return {0};
    return FromCivil(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min,
                     tm.tm_sec);
}

LocalDateTime LocalDateTime::Now() {
    return FromEpoch(WallClock::Now());
}

bool LocalDateTime::Parse(const std::string& text, LocalDateTime& out) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    char tail = 0;
    // Digits exactly where the form has them: sscanf alone would take spaces and signs.
    static constexpr char FORM[] = "dddd-dd-ddTdd:dd:dd";
    if (text.size() != 19) return false;
    for (size_t i = 0; i < 19; ++i)
        if (FORM[i] == 'd' ? !std::isdigit(static_cast<unsigned char>(text[i]))
                           : text[i] != FORM[i])
            return false;
    if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &s, &tail) !=
        6)
        return false;
    if (y < 1 || y > 9999 || mo < 1 || mo > 12 || d < 1 || h > 23 || h < 0 || mi < 0 || mi > 59 ||
        s < 0 || s > 59)
        return false;
    // FromCivil rolls an impossible day into the next month, so 2023-02-29 reads back as day 1 and
    // is refused, leaving out untouched.
    LocalDateTime v = FromCivil(y, mo, d, h, mi, s);
    if (v.ToCivil().day != d) return false;  // 31 April and the like
    out = v;
    return true;
}

LocalDateTime::Civil LocalDateTime::ToCivil() const {
    int64_t secs = FloorDiv(ticks - UNIX_EPOCH_TICKS, TICKS_PER_SECOND);
    int64_t days = FloorDiv(secs, 86400);
    int64_t rem = secs - days * 86400;
    Civil c;
    CivilFromDays(days, c.year, c.month, c.day);
    c.hour = static_cast<int>(rem / 3600);
    c.minute = static_cast<int>(rem / 60 % 60);
    c.second = static_cast<int>(rem % 60);
    // 1970-01-01 was a Thursday.
    c.dayOfWeek = static_cast<int>(((days % 7) + 11) % 7);
    return c;
}

long long LocalDateTime::ToEpoch() const {
    Civil c = ToCivil();
    std::tm tm{};
    tm.tm_year = c.year - 1900;
    tm.tm_mon = c.month - 1;
    tm.tm_mday = c.day;
    tm.tm_hour = c.hour;
    tm.tm_min = c.minute;
    tm.tm_sec = c.second;
    tm.tm_isdst = -1;
    return static_cast<long long>(std::mktime(&tm));
}

bool LocalDateTime::ExistsLocally() const {
    // ToEpoch moves a skipped time, so it comes back different. The fraction is cut off first
    // because epoch seconds have none.
    return FromEpoch(ToEpoch()).ticks == ticks - ticks % TICKS_PER_SECOND;
}

std::string LocalDateTime::Format() const {
    Civil c = ToCivil();
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", c.year, c.month, c.day, c.hour,
                  c.minute, c.second);
    return buf;
}

LocalDateTime LocalDateTime::Date() const {
    return {ticks - (ticks % TICKS_PER_DAY)};
}

LocalDateTime LocalDateTime::AddSeconds(double s) const {
    double delta = std::round(s * static_cast<double>(TICKS_PER_SECOND));
    // The limits are tested before the cast, since a double beyond int64_t has no defined
    // conversion; after them, adding two values up to MAX_TICKS can't overflow.
    if (delta > static_cast<double>(MAX_TICKS)) return {MAX_TICKS};
    if (delta < -static_cast<double>(MAX_TICKS)) return {0};
    return {Clamp(ticks + static_cast<int64_t>(delta))};
}

int64_t LocalDateTime::ToBinary() const {
    int64_t subSecond = ticks % TICKS_PER_SECOND;
    int64_t utc = UNIX_EPOCH_TICKS + static_cast<int64_t>(ToEpoch()) * TICKS_PER_SECOND + subSecond;
    // Midnight on 0001-01-01 in a zone two hours ahead of UTC gives -72,000,000,000; adding 2^62
    // keeps it within the 62 bits.
    if (utc < 0) utc += TICKS_CEILING;
    return static_cast<int64_t>(static_cast<uint64_t>(utc & TICKS_MASK) | KIND_LOCAL);
}

LocalDateTime LocalDateTime::FromBinary(int64_t data) {
    uint64_t kind = static_cast<uint64_t>(data) & KIND_MASK;
    int64_t t = data & TICKS_MASK;
    if (kind == KIND_LOCAL || kind == KIND_UTC) {
        // Ticks within a day of 2^62 lie far above MAX_TICKS, so they are taken as negative values
        // wrapped by ToBinary and turned back.
        if (kind == KIND_LOCAL && t > TICKS_CEILING - TICKS_PER_DAY) t -= TICKS_CEILING;
        int64_t secs = FloorDiv(t - UNIX_EPOCH_TICKS, TICKS_PER_SECOND);
        int64_t sub = t - UNIX_EPOCH_TICKS - secs * TICKS_PER_SECOND;
        return {Clamp(FromEpoch(secs).ticks + sub)};
    }
    return {Clamp(t)};
}

}  // namespace engine
