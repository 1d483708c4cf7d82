/*
 * Maps an ad zone id to its kind by scanning a fixed table with exact, case-sensitive comparison,
 * so "Banner" is not found while "banner" is.
 */
#include "framework/ads/AdCatalogue.h"

namespace AdCatalogue {
bool Find(const std::string& id, Kind& kind) {
    static const struct {
        const char* id;
        Kind kind;
    } zones[] = {
        {"interstitial", Kind::INTERSTITIAL},
        {"interstitial-video", Kind::INTERSTITIAL},
        {"banner", Kind::BANNER},
        {"skip-level", Kind::REWARDED},
        {"bonus-level", Kind::REWARDED},
        {"unlock-challenge", Kind::REWARDED},
        {"challenge-second-chance", Kind::REWARDED},
        {"second-chance", Kind::REWARDED},
        {"roulette", Kind::REWARDED},
        {"chest-room-extra-keys", Kind::REWARDED},
        {"skins-menu-extra-gems", Kind::REWARDED},
    };
    for (auto& z : zones)
        if (id == z.id) {
            kind = z.kind;
            return true;
        }
    // `kind` keeps the caller's value here, so it may be read only after a true result.
    return false;
}
}  // namespace AdCatalogue
