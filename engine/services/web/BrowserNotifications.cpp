/*
 * Delivers scheduled notifications while a browser page runs. The page's timer enters through the
 * exported poll function, which finds the service through one shared pointer. A poll loads the
 * store, takes out what is due, saves the store, and only then shows and records each
 * notification. Permission for showing them is requested from the page separately, at the end of
 * each poll.
 */
#include "engine/services/web/BrowserNotifications.h"

#include <emscripten/emscripten.h>

#include "engine/log/Log.h"
#include "engine/services/Platform.h"
#include "engine/time/Time.h"
#include "engine/time/WallClock.h"

extern "C" {
void engine_web_notify_start();
void engine_web_notify_stop();
int engine_web_notify_show(int id, const char* title, const char* text, char* why, int whySize);
void engine_web_notify_close_all();
void engine_web_notify_want_permission(int wanted);
}

namespace engine {

namespace {
constexpr int WHY_SIZE = 160;
}  // namespace

BrowserNotificationService::BrowserNotificationService(std::filesystem::path dataDir,
                                                       int32_t respondedId)
    : StoreNotificationService(std::move(dataDir), respondedId) {
    current_ = this;
    engine_web_notify_start();
}

BrowserNotificationService::~BrowserNotificationService() {
    Stop();
}

void BrowserNotificationService::Stop() {
    engine_web_notify_stop();
    // Cleared only when it still points here, so stopping an older service leaves a newer one's
    // pointer alone.
    if (current_ == this) current_ = nullptr;
}

void BrowserNotificationService::CancelAll() {
    StoreNotificationService::CancelAll();
    engine_web_notify_close_all();
}

void BrowserNotificationService::Poll() {
    // True for a service's first poll only; what is due then counts as having come due before the
    // page was open.
    const bool late = firstPoll_;
    firstPoll_ = false;
    std::vector<LocalNotification> due;
    bool pending = false;
    {
        NotificationStoreData d = Load(DataDir());
        due = d.DeliverDue(WallClock::Now());
        for (const auto& n : d.notifications) pending = pending || !n.delivered;
        std::string why;
        // A failed save is only logged; the notifications taken out are still delivered below.
        if (!due.empty() && !Save(DataDir(), d, why))
            Log::Error("Notification service: the delivered notifications could not be stored: " +
                       why);
    }
    // What piled up while the page was closed: one notification is enough to bring the
    // player back (the latest); the others are delivered without being shown.
    for (size_t i = 0; i < due.size(); ++i) {
        // With three due at the first poll, only i = 2 is shown (2 + 1 == 3); on later polls all
        // three are.
        Deliver(due[i], !late || i + 1 == due.size(), late);
        NotifyReceived(due[i]);
    }
    engine_web_notify_want_permission(
        pending && Time::RealTimeSinceStartup() >= ASK_AFTER_SECONDS ? 1 : 0);
}

void BrowserNotificationService::Deliver(const LocalNotification& n, bool show, bool late) {
    // This text stays when `show` is false, because the && below then skips the browser call that
    // is handed the buffer.
    char why[WHY_SIZE] = "a later one was shown in its place";
    const bool shown =
        show && engine_web_notify_show(n.id, n.title.c_str(), n.text.c_str(), why, WHY_SIZE) != 0;
    nlohmann::json fields = {{"id", n.id},     {"channel", n.channel},   {"title", n.title},
                             {"text", n.text}, {"fireTime", n.fireTime}, {"shownInBrowser", shown},
                             {"late", late}};
    if (!shown) fields["notShownBecause"] = why;
    Platform::Get().Record("deliverNotification", fields);
}

}  // namespace engine

// The page's timer: about once a second, also while the page is in the background (where
// frames stop).
extern "C" EMSCRIPTEN_KEEPALIVE void engine_web_notifications_poll() {
    // The timer may tick when no service is current, for example after Stop.
    if (auto* s = engine::BrowserNotificationService::Current()) s->Poll();
}

// The player answered the browser's question: "granted", "denied" or "default".
extern "C" EMSCRIPTEN_KEEPALIVE void engine_web_notification_permission(const char* answer) {
    engine::Platform::Get().Record("notificationPermission", {{"answer", answer}});
}
