#pragma once

#include <string>

// Every ad zone id the game knows, with its kind.
namespace AdCatalogue {
enum class Kind { INTERSTITIAL, BANNER, REWARDED };
// False when `id` names no zone; `kind` is set otherwise.
bool Find(const std::string& id, Kind& kind);
}  // namespace AdCatalogue
