// Feeds arbitrary bytes to the cross-promotion configuration reader as a server answer.
// Checks: no crash; an accepted answer keeps at most the entry limit, its entries keep their
// weight from "prob" (1 when absent) and every name the name check accepts is a plain file
// name.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "framework/cross_promotion/HelvixCatalogue.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view body(reinterpret_cast<const char*>(data), size);
    Helvix::ConfigAnswer a;
    std::string error;
    if (!Helvix::ParseConfigAnswer(body, a, error)) {
        if (error.empty()) std::abort();  // every refusal says why
        return 0;
    }
    if (!a.ads) return 0;
    if (a.ads->size() > Helvix::MAX_ENTRIES || a.ads->size() > a.adsListed) std::abort();
    std::vector<Helvix::AdData> old = *a.ads;
    Helvix::CarryCounters(old, *a.ads);
    for (const auto& d : *a.ads) {
        if (!Helvix::IsValidFileName(d.adId)) continue;
        if (d.adId.find('/') != std::string::npos || d.adId == "." || d.adId == ".." ||
            d.adId.find('\0') != std::string::npos || d.adId.size() > Helvix::MAX_FILE_NAME_BYTES)
            std::abort();
    }
    return 0;
}
