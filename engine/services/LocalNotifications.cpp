/*
 * Keeps the list of local notifications and channels, either in memory with a log of calls or in a
 * JSON file in the data directory. Callers reach one service through a slot in the World, filled
 * with the in-memory one when nothing else was installed. The file-backed service turns each call
 * into an edit function: outside a batch the file is loaded, edited and saved again for that call,
 * inside a batch the edits gather in one copy written when the outermost batch ends. Parsing and
 * saving apply the same size limit, and a file that does not parse is set aside rather than used
 * in part.
 */
#include "engine/services/LocalNotifications.h"

#include <algorithm>
#include <cstdio>
#include <system_error>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "engine/content/JsonParse.h"
#include "engine/core/Services.h"
#include "engine/log/Log.h"
#include "engine/services/Platform.h"
#include "engine/storage/BoundedRead.h"
#include "engine/storage/DataPaths.h"
#include "engine/storage/FileWriteWorker.h"

namespace engine {

namespace {

// The service belongs to the World, like the other phone-service stand-ins.
struct ServiceSlot {
    // Empty until Get or Install fills it. The slot owns the service, so installing another one
    // destroys the one before.
    std::unique_ptr<LocalNotificationService> service;
};

// Hands out the pointer by reference so that Get can create the service in place and Install can
// replace it.
std::unique_ptr<LocalNotificationService>& Slot() {
    return WorldServices().Get<ServiceSlot>().service;
}

// The buffer fits exactly '#', six digits and the terminator. The mask keeps the number to six
// digits by dropping the top byte, so 0xFF3366CC becomes "#3366CC" and reading that text back
// gives 0x003366CC.
std::string ColorText(uint32_t c) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%06X", static_cast<unsigned>(c & 0xFFFFFF));
    return buf;
}

// Accepts exactly the form ColorText writes, plus lower-case digits. `out` is written only on
// success.
bool ParseColor(const std::string& s, uint32_t& out) {
    if (s.size() != 7 || s[0] != '#') return false;
    uint32_t v = 0;
    for (size_t i = 1; i < 7; ++i) {
        char c = s[i];
        int d = c >= '0' && c <= '9'   ? c - '0'
                : c >= 'A' && c <= 'F' ? c - 'A' + 10
                : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                       : -1;
        if (d < 0) return false;
        // Each digit shifts the earlier ones up by four bits: for "#00001F" the value goes 0, 0,
        // 0, 0, 1 and then 1 * 16 + 15 = 31.
        v = v * 16 + static_cast<uint32_t>(d);
    }
    out = v;
    return true;
}

// Holds the fields without the icons and the delivered flag; Schedule adds the icons before it
// records the call.
nlohmann::json Describe(const LocalNotification& n) {
    return {{"id", n.id},     {"channel", n.channel},   {"title", n.title},
            {"text", n.text}, {"fireTime", n.fireTime}, {"color", ColorText(n.color)}};
}

// False when `n` is new and the list is already full.
bool Upsert(std::vector<LocalNotification>& list, const LocalNotification& n) {
    // The id is looked up before the limit is tested, so a full list still takes a new version of
    // an entry it holds. The replaced entry keeps its position.
    auto it = std::find_if(list.begin(), list.end(), [&](auto& e) { return e.id == n.id; });
    if (it != list.end()) {
        *it = n;
        return true;
    }
    if (list.size() >= NotificationStoreData::MAX_NOTIFICATIONS) return false;
    list.push_back(n);
    return true;
}

// Leaves a delivered entry with the same id in place, since cancelling concerns only what has not
// fired yet.
void DropScheduled(std::vector<LocalNotification>& list, int32_t id) {
    std::erase_if(list, [id](auto& e) { return e.id == id && !e.delivered; });
}

}  // namespace

// The reference is valid only until the next Install. After Install with a null pointer the next
// call here creates a fresh recording service.
LocalNotificationService& LocalNotificationService::Get() {
    auto& s = Slot();
    if (!s) s = std::make_unique<RecordingNotificationService>();
    return *s;
}

void LocalNotificationService::Install(std::unique_ptr<LocalNotificationService> service) {
    Slot() = std::move(service);
}

// --- recording ---

void RecordingNotificationService::RegisterChannel(const NotificationChannel& channel) {
    // Channels are appended as they come, so registering an id twice leaves two entries here,
    // while the file-backed service replaces the first.
    calls.push_back("RegisterChannel " + channel.id);
    channels.push_back(channel);
}

void RecordingNotificationService::Schedule(const LocalNotification& n) {
    calls.push_back("Schedule " + std::to_string(n.id));
    // The flag is cleared whatever the caller passed, so scheduling an id that was already
    // delivered makes it pending again and it can fire a second time.
    LocalNotification copy = n;
    copy.delivered = false;
    if (!Upsert(notifications, copy)) calls.back() += " refused: full";
}

void RecordingNotificationService::CancelScheduled(int32_t id) {
    calls.push_back("CancelScheduled " + std::to_string(id));
    DropScheduled(notifications, id);
}

void RecordingNotificationService::CancelAllScheduled() {
    calls.push_back("CancelAllScheduled");
    std::erase_if(notifications, [](auto& e) { return !e.delivered; });
}

void RecordingNotificationService::CancelAllReceived() {
    calls.push_back("CancelAllReceived");
    std::erase_if(notifications, [](auto& e) { return e.delivered; });
}

void RecordingNotificationService::CancelAll() {
    calls.push_back("CancelAll");
    notifications.clear();
}

// Goes through a temporary store so that both kinds of service share one rule for what is due. The
// updated list is put back before NotifyReceived is called, so code run from there finds the
// entries already marked delivered, and the loop walks its own copy.
void RecordingNotificationService::DeliverDue(long long epochSeconds) {
    NotificationStoreData d;
    d.notifications = notifications;
    auto delivered = d.DeliverDue(epochSeconds);
    notifications = d.notifications;
    for (auto& n : delivered) NotifyReceived(n);
}

// --- store ---

bool NotificationStoreData::Parse(const std::string& bytes, NotificationStoreData& out,
                                  std::string& error) {
    std::optional<nlohmann::json> parsed = ParseJson(bytes, error);
    if (!parsed) return false;
    const nlohmann::json& j = *parsed;
    if (!j.is_object()) {
        error = "not a JSON object";
        return false;
    }
    // The type is tested before the value is read, because nlohmann's get throws on a value of
    // another type. A version other than the current one is refused, not converted.
    auto version = j.find("version");
    if (version == j.end() || !version->is_number_integer() || version->get<int64_t>() != VERSION) {
        error = "unknown version";
        return false;
    }
    // Everything is gathered in a local store and moved to `out` at the very end, so a failure
    // halfway leaves the caller's data as it was.
    NotificationStoreData d;
    auto text = [&](const nlohmann::json& o, const char* key, std::string& v) {
        auto it = o.find(key);
        if (it == o.end() || !it->is_string()) {
            error = std::string("\"") + key + "\" is missing or not text";
            return false;
        }
        v = it->get<std::string>();
        return true;
    };
    // Channels may be absent, which gives an empty list, but the notifications array further down
    // is required.
    auto channels = j.find("channels");
    if (channels != j.end()) {
        if (!channels->is_array()) {
            error = "\"channels\" is not an array";
            return false;
        }
        if (channels->size() > MAX_CHANNELS) {
            error = "more than " + std::to_string(MAX_CHANNELS) + " channels";
            return false;
        }
        for (auto& c : *channels) {
            if (!c.is_object()) {
                error = "a channel is not an object";
                return false;
            }
            NotificationChannel ch;
            if (!text(c, "id", ch.id) || !text(c, "name", ch.name) ||
                !text(c, "description", ch.description) || !text(c, "importance", ch.importance))
                return false;
            d.channels.push_back(std::move(ch));
        }
    }
    auto list = j.find("notifications");
    if (list == j.end() || !list->is_array()) {
        error = "\"notifications\" is missing or not an array";
        return false;
    }
    // Tested before the reservations below, so the file cannot ask for more room than the limit
    // allows.
    if (list->size() > MAX_NOTIFICATIONS) {
        error = "more than " + std::to_string(MAX_NOTIFICATIONS) + " notifications (" +
                std::to_string(list->size()) + ")";
        return false;
    }
    // A later entry with the same id replaces the earlier one, found by id in one step.
    std::unordered_map<int32_t, size_t> at;
    at.reserve(list->size());
    d.notifications.reserve(list->size());
    for (auto& e : *list) {
        if (!e.is_object()) {
            error = "a notification is not an object";
            return false;
        }
        LocalNotification n;
        auto id = e.find("id");
        auto fire = e.find("fireTime");
        auto delivered = e.find("delivered");
        // The range is checked on the 64-bit value, before the cast to 32 bits could wrap it:
        // 2147483647 passes and 2147483648 is refused.
        if (id == e.end() || !id->is_number_integer() || id->get<int64_t>() < 0 ||
            id->get<int64_t>() > INT32_MAX) {
            error = "a notification id is missing or not a non-negative 32-bit integer";
            return false;
        }
        if (fire == e.end() || !fire->is_number_integer()) {
            error = "a fire time is missing or not an integer";
            return false;
        }
        if (delivered == e.end() || !delivered->is_boolean()) {
            error = "\"delivered\" is missing or not true/false";
            return false;
        }
        std::string color;
        if (!text(e, "channel", n.channel) || !text(e, "title", n.title) ||
            !text(e, "text", n.text) || !text(e, "smallIcon", n.smallIcon) ||
            !text(e, "largeIcon", n.largeIcon) || !text(e, "color", color))
            return false;
        if (!ParseColor(color, n.color)) {
            error = "a colour is not #RRGGBB";
            return false;
        }
        n.id = static_cast<int32_t>(id->get<int64_t>());
        n.fireTime = fire->get<long long>();
        n.delivered = delivered->get<bool>();
        // emplace leaves an existing key alone and returns its index. With ids 5, 7, 5 the third
        // entry finds index 0 and overwrites it, so the result is the third entry followed by 7.
        auto [it, fresh] = at.emplace(n.id, d.notifications.size());
        if (fresh)
            d.notifications.push_back(std::move(n));
        else
            d.notifications[it->second] = std::move(n);
    }
    out = std::move(d);
    return true;
}

std::string NotificationStoreData::Serialize() const {
    nlohmann::json j = {{"version", VERSION}};
    // Set explicitly so that an empty list is written as [] and not as null, which Parse would
    // refuse. The same goes for the notifications below.
    j["channels"] = nlohmann::json::array();
    for (auto& c : channels)
        j["channels"].push_back({{"id", c.id},
                                 {"name", c.name},
                                 {"description", c.description},
                                 {"importance", c.importance}});
    j["notifications"] = nlohmann::json::array();
    for (auto& n : notifications)
        j["notifications"].push_back({{"id", n.id},
                                      {"channel", n.channel},
                                      {"title", n.title},
                                      {"text", n.text},
                                      {"color", ColorText(n.color)},
                                      {"smallIcon", n.smallIcon},
                                      {"largeIcon", n.largeIcon},
                                      {"fireTime", n.fireTime},
                                      {"delivered", n.delivered}});
    // Texts that are not valid UTF-8 are written with replacement characters, never refused.
    return j.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

// Marks the due entries in the store and returns copies of them, already flagged as delivered. A
// fire time equal to `epochSeconds` counts as due, and an entry is returned once unless it is
// scheduled again.
std::vector<LocalNotification> NotificationStoreData::DeliverDue(long long epochSeconds) {
    std::vector<LocalNotification> out;
    for (auto& n : notifications)
        if (!n.delivered && n.fireTime <= epochSeconds) {
            n.delivered = true;
            out.push_back(n);
        }
    // Orders only the returned copies, earliest first. Fire times 30, 10, 10 come out as 10, 10,
    // 30, with the two equal ones in store order.
    std::stable_sort(out.begin(), out.end(),
                     [](auto& a, auto& b) { return a.fireTime < b.fireTime; });
    return out;
}

StoreNotificationService::StoreNotificationService(std::filesystem::path dataDir,
                                                   int32_t respondedId)
    : dataDir_(std::move(dataDir)), respondedId_(respondedId) {}

// A missing file is a normal first run and gives an empty store with `refused` false. A file that
// cannot be read or parsed also gives an empty store, but sets `refused`, which is how a caller
// tells the two apart. Nothing is written here; a new file appears with the next Save.
NotificationStoreData StoreNotificationService::Load(const std::filesystem::path& dataDir,
                                                     bool* refused) {
    if (refused) *refused = false;
    const auto path = dataDir / FILE_NAME;
    NotificationStoreData d;
    std::string bytes, why;
    bool missing = false;
    if (ReadRegularFile(path, NotificationStoreData::MAX_STORE_BYTES, bytes, why, &missing)) {
        // A failed Parse falls through to the set-aside path below with its reason in `why`.
        if (NotificationStoreData::Parse(bytes, d, why)) return d;
    } else if (missing) {
        return d;
    }
    // Kept for a look by hand; the service starts again from an empty store.
    std::string asideWhy;
    const auto aside = KeepAside(path, ".unreadable", asideWhy);
    Log::Error("The notification store " + path.string() + " cannot be read (" + why + "); " +
               (aside.empty() ? "it could not be kept aside (" + asideWhy + ")"
                              : "kept as " + aside.filename().string()) +
               " and replaced by an empty store");
    if (refused) *refused = true;
    return NotificationStoreData{};
}

bool StoreNotificationService::Save(const std::filesystem::path& dataDir,
                                    const NotificationStoreData& data, std::string& error) {
    std::string bytes = data.Serialize();
    // Load reads with the same limit, so a larger file would be set aside at the next start.
    // Refusing it here leaves the previous file in place.
    if (bytes.size() > NotificationStoreData::MAX_STORE_BYTES) {
        error = "the store would be " + std::to_string(bytes.size()) +
                " bytes, over the limit of " + ByteSizeText(NotificationStoreData::MAX_STORE_BYTES);
        return false;
    }
    std::error_code ec;
    std::filesystem::create_directories(dataDir, ec);
    return WriteFileAtomic(dataDir / FILE_NAME, bytes, &error);
}

// The edit runs before this returns and is not kept, which is why the callers' lambdas may capture
// their arguments by reference. Failures to save are logged under the name in `call`; the caller
// gets no result.
void StoreNotificationService::Change(const char* call,
                                      const std::function<void(NotificationStoreData&)>& edit) {
    if (batchDepth_ > 0) {
        // Loaded at the first edit, so a batch without edits never touches the file. Later edits
        // work on this copy, and the whole of it is written at the end, replacing what the file
        // holds by then.
        if (!pending_) pending_ = Load(dataDir_);
        edit(*pending_);
        return;
    }
    NotificationStoreData d = Load(dataDir_);
    edit(d);
    std::string why;
    if (!Save(dataDir_, d, why))
        Log::Error(std::string("Notification service: ") + call + " could not be stored: " + why);
}

void StoreNotificationService::BeginBatch() {
    ++batchDepth_;
}

void StoreNotificationService::EndBatch() {
    // Batches nest: after two BeginBatch calls only the second EndBatch writes. An EndBatch
    // without a matching BeginBatch does nothing.
    if (batchDepth_ > 0 && --batchDepth_ == 0) Flush();
}

void StoreNotificationService::Flush() {
    if (!pending_) return;
    std::string why;
    if (!Save(dataDir_, *pending_, why))
        Log::Error("Notification service: the changes could not be stored: " + why);
    // Dropped whether or not the save worked, so the next call starts again from the file and the
    // edits of a failed save are not retried.
    pending_.reset();
}

void StoreNotificationService::RegisterChannel(const NotificationChannel& channel) {
    // Recorded before the store is touched, so the call is on record even when the store is full.
    // The other calls below keep this order.
    Platform::Get().Record("notificationChannel", {{"id", channel.id},
                                                   {"name", channel.name},
                                                   {"description", channel.description},
                                                   {"importance", channel.importance}});
    Change("RegisterChannel", [&](NotificationStoreData& d) {
        auto it = std::find_if(d.channels.begin(), d.channels.end(),
                               [&](auto& c) { return c.id == channel.id; });
        if (it != d.channels.end())
            *it = channel;
        else if (d.channels.size() < NotificationStoreData::MAX_CHANNELS)
            d.channels.push_back(channel);
        else
            Log::Error("Notification service: channel " + channel.id + " not registered: the " +
                       "store already holds " +
                       std::to_string(NotificationStoreData::MAX_CHANNELS) + " channels");
    });
}

void StoreNotificationService::Schedule(const LocalNotification& n) {
    nlohmann::json fields = Describe(n);
    fields["smallIcon"] = n.smallIcon;
    fields["largeIcon"] = n.largeIcon;
    Platform::Get().Record("scheduleNotification", fields);
    // A refusal for lack of room is only logged, and the store is then saved without the new
    // entry.
    Change("Schedule", [&](NotificationStoreData& d) {
        LocalNotification copy = n;
        copy.delivered = false;
        if (!Upsert(d.notifications, copy))
            Log::Error("Notification service: notification " + std::to_string(n.id) +
                       " not scheduled: the store already holds " +
                       std::to_string(NotificationStoreData::MAX_NOTIFICATIONS) + " notifications");
    });
}

void StoreNotificationService::CancelScheduled(int32_t id) {
    Platform::Get().Record("cancelNotification", {{"id", id}});
    Change("CancelScheduled",
           [&](NotificationStoreData& d) { DropScheduled(d.notifications, id); });
}

void StoreNotificationService::CancelAllScheduled() {
    Platform::Get().Record("cancelAllScheduledNotifications");
    Change("CancelAllScheduled", [](NotificationStoreData& d) {
        std::erase_if(d.notifications, [](auto& e) { return !e.delivered; });
    });
}

void StoreNotificationService::CancelAllReceived() {
    Platform::Get().Record("cancelAllReceivedNotifications");
    Change("CancelAllReceived", [](NotificationStoreData& d) {
        std::erase_if(d.notifications, [](auto& e) { return e.delivered; });
    });
}

// Removes scheduled and delivered entries alike but keeps the registered channels.
void StoreNotificationService::CancelAll() {
    Platform::Get().Record("cancelAllNotifications");
    Change("CancelAll", [](NotificationStoreData& d) { d.notifications.clear(); });
}

// Inside a batch this shows the edits not yet written. Otherwise the file is read on each call,
// and an unreadable one is set aside here just as it is for a change.
std::vector<LocalNotification> StoreNotificationService::List() {
    if (pending_) return pending_->notifications;
    return Load(dataDir_).notifications;
}

}  // namespace engine
