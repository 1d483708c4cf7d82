/*
 * Checks that a text is well-formed JSON without building values, and can note where the members
 * of a root object lie. ScanJson keeps the open containers in a string instead of recursing, so
 * nesting uses no call stack. Scanner does the work within one value: Scalar picks a reader by the
 * first character, and that reader moves `p` just past what it accepted. After a failure `p` may
 * stand anywhere, so each false ends the whole scan.
 */
#include "engine/content/JsonScan.h"

#include <cstdint>
#include <string>

namespace engine {

namespace {

// Plain pointers, not string_view calls: debug builds check every level file at each start.
struct Scanner {
    const char* p;
    const char* end;

    // A NUL stands for the end: a raw NUL is wrong everywhere in JSON, so it never passes.
    unsigned char Peek() const { return p < end ? static_cast<unsigned char>(*p) : 0; }
    void Space() {
        while (p < end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r')) ++p;
    }
    // Does not look at what follows: "truex" passes here and fails in ScanJson, which finds
    // neither a comma, a closer nor the end.
    bool Word(const char* w) {
        for (; *w; ++w, ++p)
            if (p >= end || *p != *w) return false;
        return true;
    }
    // Each digit shifts the value by four bits: 00e9 goes 0, 0, 14, 14 * 16 + 9 = 233.
    bool Hex4(uint32_t& v) {
        v = 0;
        for (int k = 0; k < 4; ++k) {
            const unsigned char c = Peek();
            v <<= 4;
            if (c >= '0' && c <= '9')
                v |= c - '0';
            else if (c >= 'a' && c <= 'f')
                v |= c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                v |= c - 'A' + 10;
            else
                return false;
            ++p;
        }
        return true;
    }
    bool Continuation(unsigned char lo = 0x80, unsigned char hi = 0xBF) {
        const unsigned char c = Peek();
        if (c < lo || c > hi) return false;
        ++p;
        return true;
    }
    // One UTF-8 sequence of two to four bytes: no overlong forms, no surrogates, at most
    // U+10FFFF.
    bool Utf8() {
        const unsigned char c = Peek();
        ++p;
        // C0 and C1 are left out, since they could only spell values below 0x80 in two bytes.
        if (c >= 0xC2 && c <= 0xDF) return Continuation();
        // E0 A0 80 is U+0800, the first value that needs three bytes; a lower second byte would be
        // overlong.
        if (c == 0xE0) return Continuation(0xA0) && Continuation();
        // ED A0 80 would be U+D800, the first surrogate, so the second byte ends at 9F.
        if (c == 0xED) return Continuation(0x80, 0x9F) && Continuation();
        if (c >= 0xE1 && c <= 0xEF) return Continuation() && Continuation();
        // F0 90 80 80 is U+10000, the first value that needs four bytes.
        if (c == 0xF0) return Continuation(0x90) && Continuation() && Continuation();
        if (c >= 0xF1 && c <= 0xF3) return Continuation() && Continuation() && Continuation();
        // F4 8F BF BF is U+10FFFF, the last code point.
        if (c == 0xF4) return Continuation(0x80, 0x8F) && Continuation() && Continuation();
        return false;
    }
    bool Escape() {
        const unsigned char c = Peek();
        ++p;
        switch (c) {
            case '"':
            case '\\':
            case '/':
            case 'b':
            case 'f':
            case 'n':
            case 'r':
            case 't':
                return true;
            case 'u': {
                uint32_t v = 0;
                if (!Hex4(v)) return false;
                if (v >= 0xDC00 && v <= 0xDFFF) return false;  // a low half alone
                if (v < 0xD800 || v > 0xDBFF) return true;
                // A high half needs its low half next.
                if (!Word("\\u") || !Hex4(v)) return false;
                return v >= 0xDC00 && v <= 0xDFFF;
            }
            default:
                return false;
        }
    }
    // At the opening quote.
    bool String() {
        ++p;
        for (;;) {
            // Runs over plain ASCII in one tight loop; quotes, escapes, control characters and
            // multi-byte sequences drop out to the cases below.
            while (p < end && static_cast<unsigned char>(*p) >= 0x20 &&
                   static_cast<unsigned char>(*p) < 0x80 && *p != '"' && *p != '\\')
                ++p;
            if (p >= end) return false;
            const unsigned char c = static_cast<unsigned char>(*p);
            if (c == '"') {
                ++p;
                return true;
            }
            if (c == '\\') {
                ++p;
                if (!Escape()) return false;
            } else if (c < 0x20 || !Utf8()) {
                return false;
            }
        }
    }
    bool Digits() {
        const char* start = p;
        while (p < end && *p >= '0' && *p <= '9') ++p;
        // At least one digit is required, which refuses "1.", "1e" and a lone "-".
        return p > start;
    }
    bool Number() {
        if (p < end && *p == '-') ++p;
        // A leading zero stands alone: for "01" the scan stops before the 1, and the caller
        // refuses what is left over.
        if (p < end && *p == '0')
            ++p;
        else if (!Digits())
            return false;
        if (p < end && *p == '.') {
            ++p;
            if (!Digits()) return false;
        }
        if (p < end && (*p == 'e' || *p == 'E')) {
            ++p;
            if (p < end && (*p == '+' || *p == '-')) ++p;
            if (!Digits()) return false;
        }
        return true;
    }
    bool Scalar() {
        switch (Peek()) {
            case '"':
                return String();
            case 't':
                return Word("true");
            case 'f':
                return Word("false");
            case 'n':
                return Word("null");
            // Everything else is tried as a number, so a stray character or the end of the text
            // fails there.
            default:
                return Number();
        }
    }
};

}  // namespace

// `rootMembers` is cleared first, stays empty when the root is no object, and may hold a partial
// list after a false return. Repeated keys each get an entry, in text order. The names are views
// into `text`, which must outlive them.
bool ScanJson(std::string_view text, int maxDepth, std::vector<JsonMember>* rootMembers) {
    const char* const base = text.data();
    Scanner s{base, base + text.size()};
    auto at = [&]() { return static_cast<size_t>(s.p - base); };
    std::string open;  // the containers we are inside, '{' or '['
    if (rootMembers) rootMembers->clear();
    // In an object: a key, its colon, and then its value.
    auto key = [&]() {
        if (s.Peek() != '"') return false;
        const char* name = s.p + 1;
        if (!s.String()) return false;
        // The key as written between its quotes, with escapes left undecoded.
        const std::string_view written(name, static_cast<size_t>(s.p - 1 - name));
        s.Space();
        if (s.Peek() != ':') return false;
        ++s.p;
        s.Space();
        // Both offsets start at the value; the end is filled in when the value is over. In {"a":
        // 1} the entry begins as 6, 6 and ends as 6, 7.
        if (rootMembers && open.size() == 1) rootMembers->push_back({written, at(), at()});
        return true;
    };
    s.Space();
    for (;;) {
        // A value starts here.
        const unsigned char c = s.Peek();
        if (c == '{' || c == '[') {
            // Tested before the push, so maxDepth containers may be open at once and one more is
            // refused.
            if (static_cast<int>(open.size()) >= maxDepth) return false;
            open.push_back(static_cast<char>(c));
            ++s.p;
            s.Space();
            const char close = c == '{' ? '}' : ']';
            if (s.Peek() != close) {
                if (c == '{' && !key()) return false;
                // Goes back to read the first value inside; for an object, key() has already moved
                // to it.
                continue;
            }
            ++s.p;
            open.pop_back();
        } else if (!s.Scalar()) {
            return false;
        }
        // A value ended: close what it ends, then a comma leads to the next one.
        for (;;) {
            // Taken before the spaces are skipped, so blanks after a value stay outside it. A
            // nested container gets here again once it is closed and popped, which puts its end
            // after its closing bracket.
            if (rootMembers && open.size() == 1 && open[0] == '{') rootMembers->back().end = at();
            s.Space();
            // Compares pointers because Peek gives 0 both at the end and for a raw NUL, and
            // trailing text must fail.
            if (open.empty()) return s.p == s.end;
            const char close = open.back() == '{' ? '}' : ']';
            if (s.Peek() == close) {
                ++s.p;
                open.pop_back();
                continue;
            }
            if (s.Peek() != ',') return false;
            ++s.p;
            s.Space();
            if (open.back() == '{' && !key()) return false;
            // A value has to follow the comma, so "[1,]" fails at the bracket in Scalar, and
            // {"a":1,} has already failed in key().
            break;
        }
    }
}

}  // namespace engine
