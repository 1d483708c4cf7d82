/*
 * Lets tests start the game or the notification tool on a temporary data directory and then read
 * the results. Game and Notify run the programs with the same time zone; List turns the tool's
 * output into records. The save files are decoded by Bytes, a cursor whose first failed read marks
 * it bad for good, so callers can read a whole layout and ask Ok once at the end.
 */
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/GameRun.h"
#include "support/NotificationStoreText.h"

// Runs of the game and of getaway-notify in Berlin's time zone, and readers of what they
// leave behind: the tool's list, "notifications.bin", "session.bin", "retention.bin".
namespace notifycli {

using testsupport::ProcessResult;
using testsupport::TempDir;

inline const std::vector<std::pair<std::string, std::string>> ZONE = {{"TZ", "Europe/Berlin"}};

// The test's own local time in the same zone, for reading dates back.
class BerlinTime {
public:
    // Changes the zone of the whole test process, so local dates are read in it only while this
    // object lives. The tzset call makes the C library take up the new value.
    BerlinTime() {
        setenv("TZ", "Europe/Berlin", 1);
        tzset();
    }
    ~BerlinTime() {
        unsetenv("TZ");
        tzset();
    }
};

inline ProcessResult Game(const TempDir& data, const std::string& clock,
                          std::vector<std::string> args = {}, const std::string& script = "") {
    // The clock goes in front of the caller's arguments, which keep their own order.
    args.insert(args.begin(), {"--clock", clock});
    return testsupport::RunGetaway(data, args, script, ZONE);
}

inline ProcessResult Notify(const TempDir& data, std::vector<std::string> args) {
    testsupport::ProcessOptions o;
    o.args = {"--data-dir", data.Path().string(), "--no-desktop"};
    o.args.insert(o.args.end(), args.begin(), args.end());
    o.env = ZONE;
    o.timeoutSeconds = 120;
    return testsupport::Run(GETAWAY_NOTIFY_BIN, o);
}

struct Listed {
    int64_t id = 0;
    std::string fire, state, title, text;
};

// Splits each line at its tabs; the piece after the last tab is added after the loop. Four tabs
// give five fields, and an empty field is kept, so the columns do not shift.
inline std::vector<Listed> ParseList(const std::string& out) {
    std::vector<Listed> list;
    for (auto& line : testsupport::Lines(out)) {
        std::vector<std::string> f;
        size_t start = 0;
        for (size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
            f.push_back(line.substr(start, tab - start));
        f.push_back(line.substr(start));
        EXPECT_EQ(f.size(), 5u) << line;
        // EXPECT_EQ only records the failure and goes on, so the line has to be skipped before
        // f[4] is touched.
        if (f.size() != 5) continue;
        list.push_back({std::stoll(f[0]), f[1], f[2], f[3], f[4]});
    }
    return list;
}

inline std::vector<Listed> List(const TempDir& data) {
    auto r = Notify(data, {"list"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return ParseList(r.out);
}

// Little-endian records as the save files hold them.
class Bytes {
public:
    explicit Bytes(std::string b) : b_(std::move(b)) {}
    bool Ok() const { return ok_; }
    size_t Left() const { return b_.size() - pos_; }
    // Reads n bytes, at most 8, lowest first: 2A 01 00 00 gives 0x12A, which is 298. Too few bytes
    // left returns 0 and moves to the end, so the reads that follow fail too instead of picking up
    // misplaced data.
    uint64_t Fixed(int n) {
        if (Left() < static_cast<size_t>(n)) {
            ok_ = false;
            pos_ = b_.size();
            return 0;
        }
        uint64_t v = 0;
        // The cast to uint8_t comes first because a char may be signed; a byte of 0x80 or more
        // would otherwise fill the upper bits with ones.
        for (int i = 0; i < n; ++i) v |= uint64_t(uint8_t(b_[pos_ + i])) << (8 * i);
        pos_ += n;
        return v;
    }
    void Skip(size_t n) {
        if (Left() < n) ok_ = false;
        pos_ = std::min(pos_ + n, b_.size());
    }
    int32_t Int() { return static_cast<int32_t>(Fixed(4)); }
    int64_t Long() { return static_cast<int64_t>(Fixed(8)); }
    bool Bool() { return Fixed(1) != 0; }
    // The length comes in groups of 7 bits, lowest first, with the high bit set while more follow.
    // AC 02 gives 44 + (2 << 7) = 300. A length beyond the remaining bytes yields an empty text
    // and marks the reader bad.
    std::string Text() {
        uint64_t len = 0;
        for (int shift = 0;; shift += 7) {
            uint64_t b = Fixed(1);
            len |= (b & 0x7F) << shift;
            if (!(b & 0x80) || !ok_) break;
        }
        if (Left() < len) {
            ok_ = false;
            return "";
        }
        std::string s = b_.substr(pos_, len);
        pos_ += len;
        return s;
    }

private:
    std::string b_;
    size_t pos_ = 0;
    bool ok_ = true;
};

struct SavedNotification {
    int32_t type = 0, id = 0;
    int64_t dateTime = 0;  // the stored 64-bit form
    std::string contextId, contentId;
};

struct NotificationsFile {
    int32_t version = -1;
    bool requested = false, firstSent = false, authorized = false;
    std::vector<SavedNotification> notifications;
    std::vector<int64_t> sessionStarts;
    int32_t contentIndex = 0, contentSeed = 0;
    bool ok = false;
};

// The order of the reads is the file's layout, since each one moves the cursor; a field added to
// the format has to be read at its own place.
inline NotificationsFile ReadNotificationsFile(const TempDir& data) {
    Bytes b(testsupport::ReadText(data / "Saves" / "notifications.bin"));
    NotificationsFile f;
    f.version = b.Int();
    f.requested = b.Bool();
    f.firstSent = b.Bool();
    f.authorized = b.Bool();
    // The count is read once, when the loop starts. Testing Ok as well ends the loop early on a
    // cut file, whatever count it claims.
    for (int32_t i = 0, n = b.Int(); i < n && b.Ok(); ++i) {
        SavedNotification s;
        s.type = b.Int();
        s.id = b.Int();
        s.dateTime = b.Long();
        s.contextId = b.Text();
        s.contentId = b.Text();
        f.notifications.push_back(s);
    }
    for (int32_t i = 0, n = b.Int(); i < n && b.Ok(); ++i) f.sessionStarts.push_back(b.Long());
    f.contentIndex = b.Int();
    f.contentSeed = b.Int();
    // Bytes left over count as a failure too, so a layout that has grown is noticed.
    f.ok = b.Ok() && b.Left() == 0;
    return f;
}

// The instant (seconds since the epoch) of a stored local date: UTC ticks with the top bit.
inline int64_t InstantOf(int64_t stored) {
    // The mask keeps the low 62 bits, the ticks of 100 ns counted from year 1. Taking off the
    // ticks up to 1970 and dividing by ten million leaves seconds: 621355968600000000 gives 60.
    const int64_t ticks = stored & 0x3FFFFFFFFFFFFFFFLL;
    return (ticks - 621355968000000000LL) / 10000000LL;
}

// Gives -1 when the file ends before the four bytes; a stored -1 looks the same to the caller.
inline int32_t IntRecordAt(const TempDir& data, const char* file, size_t offset) {
    Bytes b(testsupport::ReadText(data / "Saves" / file));
    b.Skip(offset);
    int32_t v = b.Int();
    return b.Ok() ? v : -1;
}

// Blank lines are skipped; a line that is not valid JSON throws and so fails the test.
inline std::vector<nlohmann::json> JsonLinesOf(const std::filesystem::path& p) {
    std::vector<nlohmann::json> out;
    for (auto& l : testsupport::Lines(testsupport::ReadText(p)))
        if (!l.empty()) out.push_back(nlohmann::json::parse(l));
    return out;
}

// Design event ids sent, in order.
inline std::vector<std::string> DesignEvents(const TempDir& data) {
    std::vector<std::string> out;
    for (auto& j : JsonLinesOf(data / "analytics.jsonl"))
        if (j.value("kind", "") == "design") out.push_back(j.value("id", ""));
    return out;
}

inline int Count(const std::vector<std::string>& v, const std::string& s) {
    return static_cast<int>(std::count(v.begin(), v.end(), s));
}

}  // namespace notifycli
