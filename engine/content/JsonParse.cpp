#include "engine/content/JsonParse.h"

#include <cstdio>

#include "engine/content/JsonFastRead.h"

namespace engine {

namespace {
// Byte offset where the nesting first exceeds `maxDepth`, or npos. Brackets inside strings
// do not count.
size_t TooDeepAt(std::string_view text, int maxDepth) {
    // With maxDepth 1, "[[1]]" is refused at byte 1, where depth becomes 2. Bracket kinds are not
    // matched here, as the parser does that.
    int depth = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (inString) {
            // Skips the escaped character, so that \" does not end the string.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > maxDepth) return i;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return std::string_view::npos;
}
}  // namespace

// `max` counts input bytes; the result can be longer, since byte 0x01 becomes the four characters
// \x01.
std::string Excerpt(std::string_view text, size_t max) {
    std::string out;
    size_t n = text.size() < max ? text.size() : max;
    for (size_t i = 0; i < n; ++i) {
        // Unsigned, because where char is signed, UTF-8 bytes from 0x80 up would be negative and
        // be escaped as control characters.
        auto c = static_cast<unsigned char>(text[i]);
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c < 0x20 || c == 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    if (n < text.size()) out += "...";
    return out;
}

std::optional<nlohmann::json> ParseJson(std::string_view text, std::string& error, int maxDepth) {
    if (size_t at = TooDeepAt(text, maxDepth); at != std::string_view::npos) {
        error = "nested deeper than " + std::to_string(maxDepth) + " levels at byte " +
                std::to_string(at);
        return std::nullopt;
    }
    // Content files are plain JSON; the library reads the rest and words every error.
    if (auto fast = FastReadJson(text)) return fast;
    try {
        return nlohmann::json::parse(text.begin(), text.end());
    } catch (const nlohmann::json::exception& e) {
        // The parser's message quotes the token it stopped at, which may be any length.
        error = Excerpt(e.what());
        return std::nullopt;
    }
}

}  // namespace engine
