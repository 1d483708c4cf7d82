// Feeds arbitrary bytes to the reader of "skins.bin" (after its version word). Checks: no
// crash or over-read, counts from the file never make it read past the data, and records as
// the writer lays them out come back as they were written.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "OwnDataFolder.h"
#include "framework/core/Internal/GameSave.h"
#include "framework/progression/SkinManager.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    QuietLogAndOwnDataFolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    GameSave r(GameSave::Type::READ, -1);
    r.LoadBytes(std::vector<uint8_t>(data, data + size));
    const size_t before = r.Remaining();
    const SkinManager::SavedSkins read = SkinManager::ReadRecords(r);
    if (r.Remaining() > before) std::abort();
    if (read.owned.size() > SkinManager::MAX_RECORDS ||
        read.equipped.size() > SkinManager::MAX_RECORDS)
        std::abort();
    // A file that could not be read whole yields nothing, never half of it.
    if (r.Failed() && (!read.owned.empty() || !read.equipped.empty())) std::abort();

    GameSave w(GameSave::Type::WRITE, SkinManager::SAVE_FILE_VERSION);
    SkinManager::WriteRecords(w, read);
    GameSave again(GameSave::Type::READ, -1);
    again.LoadBytes(w.GetData());
    const SkinManager::SavedSkins back = SkinManager::ReadRecords(again);
    if (back.owned != read.owned || back.equipped != read.equipped || again.Remaining() != 0 ||
        again.Failed())
        std::abort();
    return 0;
}
