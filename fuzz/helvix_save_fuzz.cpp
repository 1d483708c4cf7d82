// Feeds arbitrary bytes to the "helvix.bin" reader. Checks: no crash or endless loop (a
// huge entry count in a short file), no entity tag that could break a request header, and
// what was read writes and reads back the same.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "OwnDataFolder.h"
#include "framework/core/Internal/GameSave.h"
#include "framework/cross_promotion/HelvixCatalogue.h"

namespace {
bool Same(const Helvix::SaveState& a, const Helvix::SaveState& b) {
    if (a.storePath != b.storePath || a.downloadPath != b.downloadPath || a.eTag != b.eTag ||
        a.hasReceivedConfigFromServer != b.hasReceivedConfigFromServer ||
        a.ads.size() != b.ads.size())
        return false;
    for (size_t i = 0; i < a.ads.size(); ++i) {
        const auto &x = a.ads[i], &y = b.ads[i];
        if (x.adId != y.adId || x.probability != y.probability || x.gameName != y.gameName ||
            x.gameId != y.gameId || x.gameStoreSuffix != y.gameStoreSuffix ||
            x.clicked != y.clicked || x.showCount != y.showCount)
            return false;
    }
    return true;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    QuietLogAndOwnDataFolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    GameSave r(GameSave::Type::READ, -1);
    r.LoadBytes(std::vector<uint8_t>(data, data + size));
    Helvix::SaveState s;
    Helvix::ReadSave(r, s);
    if (!Helvix::IsValidEntityTag(s.eTag)) std::abort();
    if (s.ads.size() > size) std::abort();  // entries made up beyond the data
    if (s.ads.size() > Helvix::MAX_ENTRIES) std::abort();
    GameSave w(GameSave::Type::WRITE, 2);
    Helvix::WriteSave(w, s);
    GameSave again(GameSave::Type::READ, -1);
    again.LoadBytes(w.GetData());
    Helvix::SaveState t;
    Helvix::ReadSave(again, t);
    if (!Same(s, t)) std::abort();
    return 0;
}
