#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace engine {

// Deeper than any file of ours needs; deeper input is refused before the JSON library, whose
// writing and copying recurse, ever sees it.
constexpr int MAX_JSON_DEPTH = 64;
// Error lines quote at most this much of the input.
constexpr size_t MAX_ECHOED_BYTES = 200;

// Every JSON read of outside bytes goes through here: settings, content, --config values,
// network answers. On failure: nullopt and `error` ("nested deeper than 64 levels at byte N",
// or the parser's reason), quoting at most MAX_ECHOED_BYTES of the input.
std::optional<nlohmann::json> ParseJson(std::string_view text, std::string& error,
                                        int maxDepth = MAX_JSON_DEPTH);

// At most `max` bytes of `text` with control characters escaped (\n, \t, \xNN), and "..."
// when cut.
std::string Excerpt(std::string_view text, size_t max = MAX_ECHOED_BYTES);

}  // namespace engine
