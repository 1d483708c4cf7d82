// Feeds arbitrary bytes to the reader of "notifications.bin". Checks: no crash or hang on
// any count, and a file that was read writes out to bytes that read back to the same bytes.

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "OwnDataFolder.h"
#include "framework/notifications/NotificationManager.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    QuietLogAndOwnDataFolder();
    // One zone without daylight-saving changes, so dates convert the same way both ways.
    setenv("TZ", "UTC", 1);
    tzset();
    return 0;
}

namespace {
std::vector<uint8_t> Written(const NotificationManager::NotificationSave& s) {
    GameSave w(GameSave::Type::WRITE, NotificationManager::SAVE_FILE_VERSION);
    NotificationManager::Write(w, s);
    return w.GetData();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    GameSave r(GameSave::Type::READ, -1);
    r.LoadBytes(std::vector<uint8_t>(data, data + size));
    NotificationManager::NotificationSave s;
    if (!NotificationManager::Read(r, s)) return 0;
    const auto once = Written(s);
    GameSave again(GameSave::Type::READ, -1);
    again.LoadBytes(once);
    NotificationManager::NotificationSave s2;
    if (!NotificationManager::Read(again, s2)) std::abort();
    if (Written(s2) != once) std::abort();
    return 0;
}
