#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {

// One notification as the phone's local notification service keeps it.
struct LocalNotification {
    int32_t id = 0;
    std::string channel;
    std::string title;
    std::string text;
    uint32_t color = 0;  // 0xRRGGBB accent colour
    std::string smallIcon;
    std::string largeIcon;
    long long fireTime = 0;  // seconds since the epoch
    bool delivered = false;  // in the notification list, no longer pending
};

struct NotificationChannel {
    std::string id;
    std::string name;
    std::string description;
    std::string importance;  // "high", "default", "low"
};

// The phone's local notification service. It outlives the game process: what was scheduled
// stays scheduled after the game ends, and is delivered at its time by the service.
class LocalNotificationService {
public:
    virtual ~LocalNotificationService() = default;

    // The service in use; a RecordingNotificationService until one is installed.
    static LocalNotificationService& Get();
    static void Install(std::unique_ptr<LocalNotificationService> service);

    virtual void RegisterChannel(const NotificationChannel& channel) = 0;
    // Schedules (or replaces) the notification with that id.
    virtual void Schedule(const LocalNotification& n) = 0;
    virtual void CancelScheduled(int32_t id) = 0;
    virtual void CancelAllScheduled() = 0;
    // Removes the delivered notifications from the notification list.
    virtual void CancelAllReceived() = 0;
    virtual void CancelAll() = 0;
    // The notification through which the game was opened, or -1.
    virtual int32_t GetRespondedId() = 0;
    virtual std::vector<LocalNotification> List() = 0;

    // Calls between BeginBatch and EndBatch may reach the phone together (the desktop store
    // is written once, at the end). Batches nest.
    virtual void BeginBatch() {}
    virtual void EndBatch() {}

    // Called when a notification is delivered while the game runs.
    void SetReceivedListener(std::function<void(const LocalNotification&)> l) {
        receivedListener_ = std::move(l);
    }

protected:
    void NotifyReceived(const LocalNotification& n) {
        if (receivedListener_) receivedListener_(n);
    }

private:
    std::function<void(const LocalNotification&)> receivedListener_;
};

// Keeps everything in memory and records every call by name, for unit tests.
class RecordingNotificationService : public LocalNotificationService {
public:
    void RegisterChannel(const NotificationChannel& channel) override;
    void Schedule(const LocalNotification& n) override;
    void CancelScheduled(int32_t id) override;
    void CancelAllScheduled() override;
    void CancelAllReceived() override;
    void CancelAll() override;
    int32_t GetRespondedId() override { return respondedId; }
    std::vector<LocalNotification> List() override { return notifications; }

    // Marks as delivered what is due at `epochSeconds`, telling the received listener.
    void DeliverDue(long long epochSeconds);

    std::vector<std::string> calls;
    std::vector<NotificationChannel> channels;
    std::vector<LocalNotification> notifications;
    int32_t respondedId = -1;
};

// The store of the desktop service: every channel and notification, in one JSON file.
struct NotificationStoreData {
    static constexpr int VERSION = 1;
    // Far above what a game schedules (a phone allows a few hundred alarms per app); a store
    // beyond them is refused as unreadable, so a start never reads more than this.
    static constexpr size_t MAX_NOTIFICATIONS = 1000;
    static constexpr size_t MAX_CHANNELS = 64;
    static constexpr size_t MAX_STORE_BYTES = 4u << 20;
    std::vector<NotificationChannel> channels;
    std::vector<LocalNotification> notifications;

    // Reads the store's bytes; false with the reason when they are not a valid store.
    static bool Parse(const std::string& bytes, NotificationStoreData& out, std::string& error);
    std::string Serialize() const;
    // Delivers what is due at `epochSeconds`; answers the newly delivered, earliest first.
    std::vector<LocalNotification> DeliverDue(long long epochSeconds);
};

// The desktop's own notification service: a store file in the data folder that the game
// and the getaway-notify tool share, replaced atomically on every change. A store that
// cannot be read (or is over the limits above) is kept aside (".unreadable") and replaced by
// an empty one; a notification beyond MAX_NOTIFICATIONS is not scheduled (logged).
class StoreNotificationService : public LocalNotificationService {
public:
    static constexpr const char* FILE_NAME = "local-notifications.json";

    // `respondedId`: the notification the game was opened from (the tool's `open`), or -1.
    StoreNotificationService(std::filesystem::path dataDir, int32_t respondedId);

    void RegisterChannel(const NotificationChannel& channel) override;
    void Schedule(const LocalNotification& n) override;
    void CancelScheduled(int32_t id) override;
    void CancelAllScheduled() override;
    void CancelAllReceived() override;
    void CancelAll() override;
    int32_t GetRespondedId() override { return respondedId_; }
    std::vector<LocalNotification> List() override;
    void BeginBatch() override;
    void EndBatch() override;

    // Loads the store; a missing file is an empty store. `refused`: the file was there but
    // could not be used (kept aside, said on one error line).
    static NotificationStoreData Load(const std::filesystem::path& dataDir,
                                      bool* refused = nullptr);
    // False with the reason when the file could not be replaced.
    static bool Save(const std::filesystem::path& dataDir, const NotificationStoreData& data,
                     std::string& error);

protected:
    const std::filesystem::path& DataDir() const { return dataDir_; }

private:
    void Change(const char* call, const std::function<void(NotificationStoreData&)>& edit);
    void Flush();
    std::filesystem::path dataDir_;
    int32_t respondedId_;
    int batchDepth_ = 0;
    std::optional<NotificationStoreData> pending_;  // changes of the open batch
};

// Groups the service calls of one scope into one batch.
class NotificationBatch {
public:
    explicit NotificationBatch(LocalNotificationService& s) : service_(s) { service_.BeginBatch(); }
    ~NotificationBatch() { service_.EndBatch(); }
    NotificationBatch(const NotificationBatch&) = delete;
    NotificationBatch& operator=(const NotificationBatch&) = delete;

private:
    LocalNotificationService& service_;
};

}  // namespace engine
