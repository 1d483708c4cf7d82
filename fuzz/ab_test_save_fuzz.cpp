// Feeds arbitrary bytes to the test.bin reader. Checks: no crash or over-read, keys are
// unique and not empty, and writing what was read as version 1 and reading it back gives
// the same entries in the same order.
#include <cstdint>
#include <cstdlib>
#include <set>
#include <vector>

#include "engine/log/Log.h"
#include "framework/core/AbTest.h"
#include "framework/core/Internal/GameSave.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::Log::SetStderrEnabled(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    GameSave r(GameSave::Type::READ, -1);
    r.LoadBytes(std::vector<uint8_t>(data, data + size));
    AbTest::SavedValues values = AbTest::ReadSave(r);
    std::set<std::string> keys;
    for (auto& [key, value] : values)
        if (key.empty() || !keys.insert(key).second) std::abort();

    GameSave w(GameSave::Type::WRITE, AbTest::SAVE_FILE_VERSION);
    w.WriteInt(static_cast<int32_t>(values.size()));
    for (auto& [key, value] : values) {
        w.WriteString(key);
        w.WriteString(value.variant);
        w.WriteBool(value.newUser);
    }
    GameSave again(GameSave::Type::READ, -1);
    again.LoadBytes(w.GetData());
    AbTest::SavedValues back = AbTest::ReadSave(again);
    if (back.size() != values.size()) std::abort();
    for (size_t i = 0; i < back.size(); ++i)
        if (back[i].first != values[i].first ||
            back[i].second.variant != values[i].second.variant ||
            back[i].second.newUser != values[i].second.newUser)
            std::abort();
    return 0;
}
