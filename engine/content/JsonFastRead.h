#pragma once

#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

namespace engine {

// A reader of plain JSON (the shape of every content file) that builds the same document as
// the JSON library's parser, several times faster. It gives up (nullopt) on anything it does
// not read exactly as the library does: any error, a \u escape, a BOM, a number out of range,
// nesting deeper than 256;
// ParseJson then lets the library read the text and word the error.
std::optional<nlohmann::json> FastReadJson(std::string_view text);

}  // namespace engine
