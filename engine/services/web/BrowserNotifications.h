#pragma once

#include <cstdint>
#include <filesystem>

#include "engine/services/LocalNotifications.h"

namespace engine {

// Local notifications in a browser page. The schedule is the desktop's store in the data
// folder (kept in IndexedDB with it), recorded as on the desktop; the page delivers what is
// due while it is open, also in a background tab (a timer, about once a second), through
// the browser's Notification API when the player allowed it, else only recorded. What fell
// due while the page was closed is delivered at the next visit, the latest of it shown.
// Permission is asked at a player's touch or key, once the game has something scheduled and
// has been played for ASK_AFTER_SECONDS (never at load).
class BrowserNotificationService : public StoreNotificationService {
public:
    static constexpr double ASK_AFTER_SECONDS = 60.0;

    BrowserNotificationService(std::filesystem::path dataDir, int32_t respondedId);
    ~BrowserNotificationService() override;

    // Shown notifications are closed too.
    void CancelAll() override;

    // Delivers what is due now (the page's timer calls it).
    void Poll();
    // No more deliveries (the run is over).
    void Stop();
    static BrowserNotificationService* Current() { return current_; }

private:
    void Deliver(const LocalNotification& n, bool show, bool late);

    bool firstPoll_ = true;
    static inline BrowserNotificationService* current_ = nullptr;
};

}  // namespace engine
