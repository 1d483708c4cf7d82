/*
 * Reads JSON text in one forward pass by recursive descent, building the library's document type
 * directly. Value looks at the next byte and hands over to the routine for that kind of value;
 * Object and Array call Value again for their contents. They all share one cursor, which is not
 * moved back on failure: a false from any of them travels up to FastReadJson, which drops the
 * partly built document and returns nullopt. No reason is kept, since the caller has the library
 * read the text again.
 */
#include "engine/content/JsonFastRead.h"

#include <charconv>
#include <cstdint>

namespace engine {

namespace {
using nlohmann::json;

class Reader {
public:
    explicit Reader(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {}

    // The whole text must be one value: in "1 2" the cursor stops at the 2, short of the end, and
    // the read fails. Empty text fails in Value.
    bool Document(json& out) {
        SkipSpace();
        if (!Value(out)) return false;
        SkipSpace();
        return p_ == end_;
    }

private:
    const char* p_;
    const char* end_;
    // Deeper than this is the library's (and ParseJson refuses far less deep input first).
    static constexpr int MAX_DEPTH = 256;
    int depth_ = 0;

    void SkipSpace() {
        while (p_ != end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
    }

    // The length is compared first so the view cannot run past the end. What follows the word is
    // left to the caller: "truex" passes here and fails at the x.
    bool Literal(std::string_view word) {
        if (static_cast<size_t>(end_ - p_) < word.size() ||
            std::string_view(p_, word.size()) != word)
            return false;
        p_ += word.size();
        return true;
    }

    bool Value(json& out) {
        if (p_ == end_) return false;
        switch (*p_) {
            case '{':
            case '[': {
                // Bounds the recursion, and with it the stack used. The early return leaves the
                // count raised, which does no harm because a failure ends the whole read.
                if (++depth_ > MAX_DEPTH) return false;
                const bool read = *p_ == '{' ? Object(out) : Array(out);
                --depth_;
                return read;
            }
            case '"': {
                std::string s;
                if (!String(s)) return false;
                out = std::move(s);
                return true;
            }
            case 't':
                out = true;
                return Literal("true");
            case 'f':
                out = false;
                return Literal("false");
            case 'n':
                out = nullptr;
                return Literal("null");
            default:
                return Number(out);
        }
    }

    bool Object(json& out) {
        ++p_;  // {
        out = json::object();
        auto& members = *out.get_ptr<json::object_t*>();
        SkipSpace();
        if (p_ != end_ && *p_ == '}') {
            ++p_;
            return true;
        }
        std::string key;
        for (;;) {
            // A key is required on each turn, so the trailing comma in {"a":1,} fails here on the
            // closing brace. `key` is reused between members; String clears it first.
            if (p_ == end_ || *p_ != '"' || !String(key)) return false;
            SkipSpace();
            if (p_ == end_ || *p_ != ':') return false;
            ++p_;
            SkipSpace();
            // The library keeps the last of repeated keys.
            json& slot = members[key];
            slot = json();
            if (!Value(slot)) return false;
            SkipSpace();
            if (p_ == end_) return false;
            if (*p_ == '}') {
                ++p_;
                return true;
            }
            if (*p_ != ',') return false;
            ++p_;
            SkipSpace();
        }
    }

    bool Array(json& out) {
        ++p_;  // [
        out = json::array();
        auto& items = *out.get_ptr<json::array_t*>();
        SkipSpace();
        if (p_ != end_ && *p_ == ']') {
            ++p_;
            return true;
        }
        // Most arrays are a position, a rotation, a scale or a colour: one allocation.
        items.reserve(4);
        for (;;) {
            items.emplace_back();
            // The reference from back() stays valid during the call because nested values grow
            // their own containers, not `items`. After a trailing comma, Value meets the ']' and
            // fails in Number.
            if (!Value(items.back())) return false;
            SkipSpace();
            if (p_ == end_) return false;
            if (*p_ == ']') {
                ++p_;
                return true;
            }
            if (*p_ != ',') return false;
            ++p_;
            SkipSpace();
        }
    }

    // Length of the well-formed UTF-8 sequence at `s` (lead byte >= 0x80), or 0.
    static size_t Utf8Length(const unsigned char* s, const unsigned char* end) {
        auto cont = [&](size_t i, unsigned char lo = 0x80, unsigned char hi = 0xBF) {
            return s + i < end && s[i] >= lo && s[i] <= hi;
        };
        const unsigned char c = s[0];
        if (c >= 0xC2 && c <= 0xDF) return cont(1) ? 2 : 0;
        if (c == 0xE0) return cont(1, 0xA0) && cont(2) ? 3 : 0;
        if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF) return cont(1) && cont(2) ? 3 : 0;
        if (c == 0xED) return cont(1, 0x80, 0x9F) && cont(2) ? 3 : 0;
        if (c == 0xF0) return cont(1, 0x90) && cont(2) && cont(3) ? 4 : 0;
        if (c >= 0xF1 && c <= 0xF3) return cont(1) && cont(2) && cont(3) ? 4 : 0;
        if (c == 0xF4) return cont(1, 0x80, 0x8F) && cont(2) && cont(3) ? 4 : 0;
        return 0;
    }

    // Expects the cursor on the opening quote and leaves it after the closing one. Unescaped
    // stretches are copied whole from `run`: for ab\ncd, "ab" is appended at the backslash, then a
    // newline, then "cd" at the closing quote.
    bool String(std::string& out) {
        ++p_;  // "
        out.clear();
        const char* run = p_;
        for (;;) {
            if (p_ == end_) return false;
            const auto c = static_cast<unsigned char>(*p_);
            if (c == '"') break;
            if (c < 0x20) return false;
            if (c == '\\') {
                out.append(run, p_);
                if (++p_ == end_) return false;
                switch (*p_) {
                    case '"':
                        out += '"';
                        break;
                    case '\\':
                        out += '\\';
                        break;
                    case '/':
                        out += '/';
                        break;
                    case 'b':
                        out += '\b';
                        break;
                    case 'f':
                        out += '\f';
                        break;
                    case 'n':
                        out += '\n';
                        break;
                    case 'r':
                        out += '\r';
                        break;
                    case 't':
                        out += '\t';
                        break;
                    default:
                        return false;  // \u and anything else: the library's
                }
                // The next stretch starts after the escape letter, so neither it nor the backslash
                // is copied.
                run = ++p_;
                continue;
            }
            if (c >= 0x80) {
                const size_t n = Utf8Length(reinterpret_cast<const unsigned char*>(p_),
                                            reinterpret_cast<const unsigned char*>(end_));
                if (n == 0) return false;
                p_ += n;
                continue;
            }
            ++p_;
        }
        out.append(run, p_);
        ++p_;  // "
        return true;
    }

    static bool Digit(char c) { return c >= '0' && c <= '9'; }

    bool Number(json& out) {
        // The grammar checked here; the conversion is from_chars, which rounds as the
        // library's strtod does.
        const char* begin = p_;
        const bool negative = p_ != end_ && *p_ == '-';
        if (negative) ++p_;
        if (p_ == end_ || !Digit(*p_)) return false;
        // A leading zero stands alone: in 012 the number ends after the 0, and the caller fails on
        // the 1 that is left.
        if (*p_ == '0')
            ++p_;
        else
            while (p_ != end_ && Digit(*p_)) ++p_;
        // A fraction or an exponent makes the value a double even when it is whole, so 1e2 is not
        // an integer to FieldReader's integer conversions.
        bool real = false;
        if (p_ != end_ && *p_ == '.') {
            real = true;
            ++p_;
            if (p_ == end_ || !Digit(*p_)) return false;
            while (p_ != end_ && Digit(*p_)) ++p_;
        }
        if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
            real = true;
            ++p_;
            if (p_ != end_ && (*p_ == '+' || *p_ == '-')) ++p_;
            if (p_ == end_ || !Digit(*p_)) return false;
            while (p_ != end_ && Digit(*p_)) ++p_;
        }
        if (real) {
            double d = 0;
            auto [at, ec] = std::from_chars(begin, p_, d);
            // Out-of-range values such as 1e999 set `ec`. The end must also match, so the
            // conversion has used exactly the characters the grammar accepted.
            if (ec != std::errc() || at != p_) return false;
            out = d;
        } else if (negative) {
            std::int64_t i = 0;
            auto [at, ec] = std::from_chars(begin, p_, i);
            if (ec != std::errc() || at != p_) return false;
            out = i;
        } else {
            // Integers without a minus sign are stored unsigned and those with one signed, as the
            // library does. 18446744073709551616, one past the unsigned maximum, gives up here,
            // and the library then reads it as a double.
            std::uint64_t u = 0;
            auto [at, ec] = std::from_chars(begin, p_, u);
            if (ec != std::errc() || at != p_) return false;
            out = u;
        }
        return true;
    }
};
}  // namespace

std::optional<nlohmann::json> FastReadJson(std::string_view text) {
    json out;
    if (!Reader(text).Document(out)) return std::nullopt;
    return out;
}

}  // namespace engine
