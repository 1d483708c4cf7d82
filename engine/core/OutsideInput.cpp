/*
 * Reads numbers from text strictly, and quotes values for error lines. Each number passes a check
 * of its shape, then std::from_chars, then the range; `out` is written only after all three. The
 * int and float forms go through the wider types.
 */
#include "engine/core/OutsideInput.h"

#include <charconv>
#include <cmath>

#include "engine/content/JsonParse.h"

namespace engine {

namespace {
bool Digits(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}
// The shape alone: [-]D+ or, with `fraction`, [-]D+[.D+].
bool Decimal(std::string_view s, bool fraction) {
    // Only one sign is removed, so "--3" leaves "-3", which Digits refuses.
    if (!s.empty() && s[0] == '-') s.remove_prefix(1);
    const auto dot = s.find('.');
    if (dot == std::string_view::npos) return Digits(s);
    // Both halves need a digit: "5." and ".5" each leave an empty half and are refused.
    return fraction && Digits(s.substr(0, dot)) && Digits(s.substr(dot + 1));
}
}  // namespace

bool ReadNumber(std::string_view text, long long low, long long high, long long& out) {
    if (!Decimal(text, false)) return false;
    long long v = 0;
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // A well-shaped number of 30 digits still fails here, as from_chars reports it out of range.
    if (ec != std::errc() || p != text.data() + text.size() || v < low || v > high) return false;
    out = v;
    return true;
}

bool ReadNumber(std::string_view text, int low, int high, int& out) {
    long long v = 0;
    if (!ReadNumber(text, static_cast<long long>(low), static_cast<long long>(high), v))
        return false;
    // Cannot lose digits: the range was checked in long long against int bounds, so 2147483648 was
    // already refused.
    out = static_cast<int>(v);
    return true;
}

bool ReadNumber(std::string_view text, double low, double high, double& out) {
    if (!Decimal(text, true)) return false;
    double v = 0;
    auto [p, ec] =
        std::from_chars(text.data(), text.data() + text.size(), v, std::chars_format::fixed);
    if (ec != std::errc() || p != text.data() + text.size() || !std::isfinite(v) || v < low ||
        v > high)
        return false;
    out = v;
    return true;
}

bool ReadNumber(std::string_view text, float low, float high, float& out) {
    double v = 0;
    if (!ReadNumber(text, static_cast<double>(low), static_cast<double>(high), v)) return false;
    out = static_cast<float>(v);
    return true;
}

std::string Quote(std::string_view value) {
    // Appended rather than concatenated: GCC 12 misreads the inlined insertion at -O3 and warns.
    const std::string excerpt = Excerpt(value);
    std::string quoted;
    quoted.reserve(excerpt.size() + 2);
    quoted += '"';
    quoted += excerpt;
    quoted += '"';
    return quoted;
}

}  // namespace engine
