// Feeds arbitrary bytes to the reader of the desktop notification store (the file that
// getaway-notify and the game share). Checks: no crash, an accepted store is within the
// entry limits, and a store that was read writes out to bytes that read back to the same
// store.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/log/Log.h"
#include "engine/services/LocalNotifications.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::Log::SetStderrEnabled(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    engine::NotificationStoreData store;
    std::string error;
    if (!engine::NotificationStoreData::Parse(bytes, store, error)) {
        if (error.empty()) std::abort();  // a refusal always says why
        return 0;
    }
    if (store.notifications.size() > engine::NotificationStoreData::MAX_NOTIFICATIONS ||
        store.channels.size() > engine::NotificationStoreData::MAX_CHANNELS)
        std::abort();
    const std::string written = store.Serialize();
    engine::NotificationStoreData again;
    if (!engine::NotificationStoreData::Parse(written, again, error)) std::abort();
    if (again.Serialize() != written) std::abort();
    // Delivering never loses or invents a notification.
    const size_t count = again.notifications.size();
    again.DeliverDue(static_cast<long long>(size) * 1000);
    if (again.notifications.size() != count) std::abort();
    return 0;
}
