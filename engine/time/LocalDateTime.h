#pragma once

#include <cstdint>
#include <string>

namespace engine {

// A local wall-clock date and time without a zone, in 100-nanosecond ticks since
// 0001-01-01 00:00. Adding hours or days moves the wall clock, so "tomorrow at 21:00" stays
// 21:00 across a change of daylight-saving time; the C library's zone (TZ) applies only when
// converting to and from instants.
struct LocalDateTime {
    static constexpr int64_t TICKS_PER_SECOND = 10'000'000;
    static constexpr int64_t TICKS_PER_MINUTE = 60 * TICKS_PER_SECOND;
    static constexpr int64_t TICKS_PER_HOUR = 60 * TICKS_PER_MINUTE;
    static constexpr int64_t TICKS_PER_DAY = 24 * TICKS_PER_HOUR;
    // Years 1 to 9999.
    static constexpr int64_t MAX_TICKS = 3'155'378'975'999'999'999LL;

    int64_t ticks = 0;

    struct Civil {
        int year = 1, month = 1, day = 1, hour = 0, minute = 0, second = 0;
        int dayOfWeek = 1;  // Sunday 0 ... Saturday 6
    };

    static LocalDateTime FromCivil(int year, int month, int day, int hour = 0, int minute = 0,
                                   int second = 0);
    // The local wall-clock value of an instant (seconds since the epoch).
    static LocalDateTime FromEpoch(long long epochSeconds);
    // The current local date and time of the wall clock (--clock fakes it).
    static LocalDateTime Now();
    // "YYYY-MM-DDTHH:MM:SS"; false when malformed.
    static bool Parse(const std::string& text, LocalDateTime& out);
    // False for a wall-clock value the local zone skips (in the hour lost when daylight-saving
    // time begins); error lines then say so in these words after the value.
    bool ExistsLocally() const;
    static constexpr const char* SKIPPED_TEXT =
        "does not exist in local time (the clocks skip it when daylight-saving time begins)";

    Civil ToCivil() const;
    // The instant this wall-clock value names in the local zone (a value in a gap left by a
    // daylight-saving change is moved forward by the C library).
    long long ToEpoch() const;
    std::string Format() const;
    // Midnight of the same calendar date.
    LocalDateTime Date() const;
    int Hour() const { return ToCivil().hour; }
    int Day() const { return ToCivil().day; }
    int DayOfWeek() const { return ToCivil().dayOfWeek; }

    LocalDateTime AddSeconds(double s) const;
    LocalDateTime AddMinutes(double m) const { return AddSeconds(m * 60); }
    LocalDateTime AddHours(double h) const { return AddSeconds(h * 3600); }
    LocalDateTime AddDays(double d) const { return AddSeconds(d * 86400); }

    // The 64-bit form of a date marked as local time: its UTC equivalent in ticks with the
    // top bit set. FromBinary reads both that form and plain ticks (no zone mark).
    int64_t ToBinary() const;
    static LocalDateTime FromBinary(int64_t data);

    friend bool operator==(LocalDateTime a, LocalDateTime b) { return a.ticks == b.ticks; }
    friend auto operator<=>(LocalDateTime a, LocalDateTime b) { return a.ticks <=> b.ticks; }
};

}  // namespace engine
