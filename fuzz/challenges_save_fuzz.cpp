// Feeds arbitrary bytes to the reader of "challenges.bin" (after its version word). Checks:
// no crash or over-read, and records the writer's layout gives (a count of 15, the pairs, the
// played flag) come back as they were written.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "OwnDataFolder.h"
#include "framework/core/Internal/GameSave.h"
#include "framework/progression/ChallengesManager.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    QuietLogAndOwnDataFolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    GameSave r(GameSave::Type::READ, -1);
    r.LoadBytes(std::vector<uint8_t>(data, data + size));
    if (r.GetVersion() == 0) return 0;  // the loader starts afresh without reading
    const size_t before = r.Remaining();
    const ChallengesManager::SavedChallenges read = ChallengesManager::ReadRecords(r);
    if (r.Remaining() > before) std::abort();

    // What was read, written the way the game writes it, reads back the same.
    GameSave w(GameSave::Type::WRITE, 1);
    w.WriteInt(ChallengesManager::CHALLENGE_COUNT);
    for (size_t k = 0; k < read.finished.size(); ++k) {
        w.WriteBool(read.finished[k]);
        w.WriteBool(read.unlocked[k]);
    }
    w.WriteBool(read.played);
    GameSave again(GameSave::Type::READ, -1);
    again.LoadBytes(w.GetData());
    const ChallengesManager::SavedChallenges back = ChallengesManager::ReadRecords(again);
    if (back.finished != read.finished || back.unlocked != read.unlocked ||
        back.played != read.played || again.Remaining() != 0)
        std::abort();
    return 0;
}
