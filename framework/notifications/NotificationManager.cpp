/*
 * Keeps the list of planned notifications in step with the platform service and the save file. At
 * startup it loads the save, settles whether notifications are permitted, reports what has fired
 * since, and plans the standard notifications anew from the current time. The saved list is the
 * shared record: entries past their date count as delivered, later ones as pending. A custom
 * notification is scheduled or cancelled at once, but the standards are replanned around it at the
 * next Init event, which flags in the manager announce.
 */
#include "framework/notifications/NotificationManager.h"

#include <algorithm>

#include "engine/log/Log.h"
#include "engine/services/LocalNotifications.h"
#include "framework/core/Analytics.h"
#include "framework/core/EventManager.h"
#include "framework/core/Preferences.h"
#include "framework/core/ResourceManager.h"
#include "framework/core/Utils/DRandom.h"
#include "framework/notifications/SaveAside.h"

using Utils::DRandom;

// --- analytics ---

namespace {
std::string AnalyticsId(NotificationManager::Type type, const std::string& id) {
    return NotificationManager::TypeName(type) + "_" + id;
}
}  // namespace

void NotificationAnalytics::OnAuthorized() {
    Analytics::SendCustomEvent("Notification", "Authorization", "Authorized", 1);
}
void NotificationAnalytics::OnDeclined() {
    Analytics::SendCustomEvent("Notification", "Authorization", "Declined", 1);
}
void NotificationAnalytics::OnDeclinedLater() {
    Analytics::SendCustomEvent("Notification", "Authorization", "DeclinedLater", 1);
}
void NotificationAnalytics::OnAuthorizedLater() {
    Analytics::SendCustomEvent("Notification", "Authorization", "AuthorizedLater", 1);
}
void NotificationAnalytics::OnReceived(const std::string& contextId, const std::string& contentId) {
    Analytics::SendCustomEvent("Notification", "Context", "Received", contextId, 1);
    Analytics::SendCustomEvent("Notification", "Content", "Received", contentId, 1);
}
void NotificationAnalytics::OnResponded(const std::string& contextId,
                                        const std::string& contentId) {
    Analytics::SendCustomEvent("Notification", "Context", "Responded", contextId, 1);
    Analytics::SendCustomEvent("Notification", "Content", "Responded", contentId, 1);
}

// --- service binding ---

void NotificationManager::Internal::Init() {
    auto& service = engine::LocalNotificationService::Get();
    service.RegisterChannel({CHANNEL_ID, "Default Channel", "Generic notifications", "high"});
    // The listener may be called when no manager exists, hence the check. It trims the list in
    // memory; the file follows at the next Save.
    service.SetReceivedListener([](const engine::LocalNotification&) {
        if (NotificationManager::instance) NotificationManager::instance->CancelReceived();
    });
}

int32_t NotificationManager::Internal::Schedule(DateTime dateTime, const std::string& title,
                                                const std::string& text, uint32_t color) {
    engine::LocalNotification n;
    // The id links the service to the saved list: cancelling and matching a response both go by
    // it, so callers have to store what is returned.
    n.id = DRandom::Index(MAX_ID);
    n.channel = CHANNEL_ID;
    n.title = title;
    n.text = text;
    n.color = color;
    n.smallIcon = "icon_small";
    n.largeIcon = "icon_large";
    n.fireTime = dateTime.ToEpoch();
    engine::LocalNotificationService::Get().Schedule(n);
    return n.id;
}

int32_t NotificationManager::Internal::GetRespondedId() {
    return engine::LocalNotificationService::Get().GetRespondedId();
}
void NotificationManager::Internal::CancelScheduled(int32_t id) {
    engine::LocalNotificationService::Get().CancelScheduled(id);
}
void NotificationManager::Internal::CancelAllScheduled() {
    engine::LocalNotificationService::Get().CancelAllScheduled();
}
void NotificationManager::Internal::CancelAllReceived() {
    engine::LocalNotificationService::Get().CancelAllReceived();
}
void NotificationManager::Internal::CancelAll() {
    engine::LocalNotificationService::Get().CancelAll();
}

// --- life cycle ---

void NotificationManager::Read(engine::FieldReader& r) {
    r.Optional("config", configAsset);
}

void NotificationManager::OnFirstRun() {
    try {
        // When the asset can't be loaded, the function returns before anything is queued or
        // listened to, so Init and the event handlers aren't set up.
        config = NotificationConfig::LoadAsset(configAsset);
    } catch (const engine::ContentError& e) {
        engine::ReportFatalContentError(e.Line());
        return;
    }
    engine::Ref<NotificationManager> self(this);
    ResourceManager::instance->AddToLoadingQueue(
        [self] {
            if (self) self->Init();
        },
        "NotificationManager", {"LevelManager"}, false);
    EventManager::instance->AddListener<Events::Core::Init>(this, [this] { OnInit(); });
    EventManager::instance->AddListener<Events::Core::SessionStart>(this,
                                                                    [this] { OnSessionStart(); });
}

// The order matters. Permission is settled before InitData, since losing it empties the list.
// InitData has to see the delivered entries before CancelReceived removes them, or they would be
// missing from the analytics and contentIndex would not advance. The new plan comes last, so it is
// made from a list without delivered entries.
void NotificationManager::Init() {
    engine::NotificationBatch batch(engine::LocalNotificationService::Get());
    Load();
    Internal::Init();
    InitAuthorization();
    InitData();
    if (save.authorized) {
        CancelReceived();
        ReScheduleStandards();
    }
    Save();
}

// --- save file ---

void NotificationManager::Write(GameSave& w, const NotificationSave& s) {
    // Fields go out in the order in which Read takes them. A change to one needs the same change
    // in the other and a higher SAVE_FILE_VERSION, since files with lower versions are still read.
    w.WriteBool(s.authorizationRequested);
    w.WriteBool(s.authorizationFirstTimeAnalyticsSent);
    w.WriteBool(s.authorized);
    w.WriteInt(static_cast<int32_t>(s.notifications.size()));
    for (auto& n : s.notifications) {
        w.WriteInt(static_cast<int32_t>(n.type));
        w.WriteInt(n.id);
        w.WriteLong(n.dateTime.ToBinary());
        w.WriteString(n.contextId);
        w.WriteString(n.contentId);
    }
    w.WriteInt(static_cast<int32_t>(s.sessionStarts.size()));
    for (auto d : s.sessionStarts) w.WriteLong(d.ToBinary());
    w.WriteInt(s.contentIndex);
    w.WriteInt(s.contentSeed);
}

bool NotificationManager::Read(GameSave& r, NotificationSave& out) {
    if (!r.HasReader() || r.GetVersion() < 0 || r.GetVersion() > SAVE_FILE_VERSION) return false;
    // Every fixed-size value is checked before it is read, so a short or damaged file is
    // found out instead of being filled with fallbacks.
    auto has = [&r](size_t n) { return r.Remaining() >= n; };
    // Everything is collected in a local copy and moved to out at the very end, so a failed read
    // leaves out untouched.
    NotificationSave s;
    if (r.GetVersion() >= 1) {
        if (!has(2)) return false;
        s.authorizationRequested = r.ReadBool(true);
        s.authorizationFirstTimeAnalyticsSent = r.ReadBool(true);
    } else {
        // Version 0 files lack these two flags. Setting both to true stops InitAuthorization from
        // sending the first-time event and leaves it to report later changes.
        s.authorizationRequested = s.authorizationFirstTimeAnalyticsSent = true;
    }
    if (!has(1 + 4)) return false;
    s.authorized = r.ReadBool(false);
    int32_t count = r.ReadInt(0);
    // Each entry takes at least 18 bytes: a count beyond the file is damage.
    constexpr size_t MIN_ENTRY = 4 + 4 + 8 + 1 + 1;
    if (count < 0 || static_cast<size_t>(count) > r.Remaining() / MIN_ENTRY) return false;
    for (int32_t i = 0; i < count; ++i) {
        // 16 bytes for type, id and date plus 1 for the shortest context id. The length of that
        // string is unknown until it is read, so the content id gets its own check.
        if (!has(16 + 1)) return false;
        Notification n;
        int32_t type = r.ReadInt(0);
        if (type != 0 && type != 1) return false;
        n.type = static_cast<Type>(type);
        n.id = r.ReadInt(0);
        n.dateTime = DateTime::FromBinary(r.ReadLong(0));
        n.contextId = r.ReadString("");
        if (!has(1)) return false;
        n.contentId = r.ReadString("");
        s.notifications.push_back(std::move(n));
    }
    if (!has(4)) return false;
    int32_t starts = r.ReadInt(0);
    if (starts < 0 || static_cast<size_t>(starts) > r.Remaining() / 8) return false;
    for (int32_t i = 0; i < starts; ++i)
        s.sessionStarts.push_back(DateTime::FromBinary(r.ReadLong(0)));
    if (!has(8)) return false;
    s.contentIndex = r.ReadInt(0);
    s.contentSeed = r.ReadInt(0);
    out = std::move(s);
    return true;
}

void NotificationManager::Load() {
    if (!GameSave::Exists(SAVE_FILE_NAME)) {
        InitFirstTime();
        return;
    }
    GameSave r(GameSave::Type::READ, -1);
    r.Load(SAVE_FILE_NAME);
    if (Read(r, save)) return;
    // Has to come before InitFirstTime, which saves under the same name and would overwrite the
    // unreadable file.
    SaveAside::KeepAside(SAVE_FILE_NAME);
    InitFirstTime();
}

void NotificationManager::InitFirstTime() {
    save = NotificationSave{};
    save.authorizationRequested = true;
    save.authorizationFirstTimeAnalyticsSent = false;
    save.authorized = false;
    save.contentIndex = 0;
    // Drawn once for a new save and written at once, so the shuffled order of contents stays the
    // same on later launches.
    save.contentSeed = DRandom::Index(MAX_ID);
    Save();
}

void NotificationManager::Save() {
    GameSave w(GameSave::Type::WRITE, SAVE_FILE_VERSION);
    Write(w, save);
    w.Save(SAVE_FILE_NAME);
}

// --- the steps ---

void NotificationManager::InitAuthorization() {
    bool was = save.authorized;
    save.authorized = Preferences::instance && Preferences::instance->AreNotificationsOn() &&
                      Internal::IsAuthorized();
    // On withdrawal the service and the saved list are emptied together, custom notifications
    // included, so that no cancelled entry is later counted as delivered.
    if (was && !save.authorized) {
        Internal::CancelAll();
        save.notifications.clear();
    }
    if (!save.authorizationRequested) return;
    // The first answer is reported once as Authorized or Declined. After that only a change is
    // reported: on to off gives DeclinedLater, off to on gives AuthorizedLater.
    if (!save.authorizationFirstTimeAnalyticsSent) {
        if (save.authorized)
            NotificationAnalytics::OnAuthorized();
        else
            NotificationAnalytics::OnDeclined();
        save.authorizationFirstTimeAnalyticsSent = true;
    } else if (was && !save.authorized) {
        NotificationAnalytics::OnDeclinedLater();
    } else if (!was && save.authorized) {
        NotificationAnalytics::OnAuthorizedLater();
    }
}

void NotificationManager::InitData() {
    DateTime now = NotificationConfig::GetCurrentDateTime();
    int32_t standardDelivered = 0;
    // Delivery is inferred from the clock: an entry dated before now counts as received. Custom
    // entries don't move contentIndex, because they carry their own text.
    for (auto& n : save.notifications)
        if (n.dateTime < now) {
            NotificationAnalytics::OnReceived(AnalyticsId(n.type, n.contextId),
                                              AnalyticsId(n.type, n.contentId));
            if (n.type == Type::STANDARD) ++standardDelivered;
        }
    int32_t responded = Internal::GetRespondedId();
    if (responded >= 0) {
        auto it = std::find_if(save.notifications.begin(), save.notifications.end(),
                               [responded](auto& n) { return n.id == responded; });
        if (it != save.notifications.end())
            NotificationAnalytics::OnResponded(AnalyticsId(it->type, it->contextId),
                                               AnalyticsId(it->type, it->contentId));
    }
    // Without configured contents there is no position to advance.
    int32_t length = config.GetStandardContentsLength();
    // Moves on by the number delivered, so the next plan continues after the last content shown.
    // Index 8 with 5 delivered of 10 contents gives 13 % 10 = 3. Adding length brings a negative
    // saved index into range, -3 becoming 7, and the 64-bit sum can't overflow.
    if (length > 0)
        save.contentIndex = static_cast<int32_t>(
            ((static_cast<int64_t>(save.contentIndex) + standardDelivered) % length + length) %
            length);
}

void NotificationManager::CancelReceived() {
    Internal::CancelAllReceived();
    DateTime now = NotificationConfig::GetCurrentDateTime();
    std::erase_if(save.notifications, [now](auto& n) { return n.dateTime < now; });
}

// Removes pending entries of the type from both the service and the list and tells whether there
// were any. An empty contextId matches any context; entries already due are left for
// CancelReceived.
bool NotificationManager::CancelPending(Type type, const std::string& contextId) {
    DateTime now = NotificationConfig::GetCurrentDateTime();
    bool found = false;
    // From the end, so removing never skips an entry.
    for (size_t i = save.notifications.size(); i-- > 0;) {
        auto& n = save.notifications[i];
        if (n.type != type || n.dateTime <= now) continue;
        if (!contextId.empty() && n.contextId != contextId) continue;
        found = true;
        Internal::CancelScheduled(n.id);
        save.notifications.erase(save.notifications.begin() + static_cast<ptrdiff_t>(i));
    }
    return found;
}

void NotificationManager::ReScheduleStandards() {
    // A player who has not allowed notifications gets none, whatever asked for the reschedule.
    if (!save.authorized) return;
    DateTime now = NotificationConfig::GetCurrentDateTime();
    bool allStandard = std::all_of(save.notifications.begin(), save.notifications.end(),
                                   [](auto& n) { return n.type == Type::STANDARD; });
    // Without custom entries one call can clear the service, and an empty list takes this path
    // too. Otherwise the custom ones have to survive, so the standards are cancelled one by one.
    if (allStandard) {
        Internal::CancelAllScheduled();
        std::erase_if(save.notifications, [now](auto& n) { return n.dateTime > now; });
    } else {
        CancelPending(Type::STANDARD, "");
    }
    // Remembered so that OnInit can tell when the level has moved to another row of limits.
    lastLimitIndex = config.GetLimitIndex();
    NotificationConfig::Limit limit = config.GetLimit();
    std::vector<DateTime> dates;
    // The entries that remain, such as pending custom ones, count towards limits and spacing, so
    // the standards are planned around them.
    for (auto& n : save.notifications) dates.push_back(n.dateTime);

    std::vector<NotificationConfig::Context> kept;
    for (auto& context : NotificationConfig::GetStandardContexts()) {
        DateTime t;
        std::string id;
        if (!context->GetData(t, id, limit, dates)) continue;
        kept.push_back({id, t});
        dates.push_back(t);
    }
    auto contents = config.GetStandardContents();
    if (contents.empty()) {
        if (!kept.empty())
            engine::Log::Warning(
                "No standard notification contents are configured; none scheduled");
        return;
    }
    // Contents go by rank of date, earliest first; scheduling keeps the table order.
    std::vector<size_t> order(kept.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return kept[a].dateTime < kept[b].dateTime; });
    std::vector<size_t> rank(kept.size());
    // Turns the sorted order into a rank for each slot. Dates Wednesday, Monday, Tuesday give
    // order 1, 2, 0 and rank 2, 0, 1; with contentIndex 4 of 5 contents they get contents 1, 4 and
    // 0. By date that is 4, 0, 1, which matches how InitData advances by the number delivered.
    for (size_t k = 0; k < order.size(); ++k) rank[order[k]] = k;
    const size_t n = contents.size();
    for (size_t i = 0; i < kept.size(); ++i) {
        const auto& sc = contents[(static_cast<size_t>(save.contentIndex) + rank[i]) % n];
        NotificationConfig::Content content(sc.GetContentId(), sc.title, sc.text, sc.feel);
        int32_t id =
            Internal::Schedule(kept[i].dateTime, content.title, content.text, content.color);
        if (id < 0) continue;
        save.notifications.push_back(
            {Type::STANDARD, id, kept[i].dateTime, kept[i].id, content.id});
    }
}

void NotificationManager::OnInit() {
    engine::NotificationBatch batch(engine::LocalNotificationService::Get());
    // Either flag means that the dates to plan around, or the permission, changed since the last
    // Init event.
    if (customUpdatedJustNow || authorizedJustNow) {
        ReScheduleStandards();
        Save();
    } else if (config.GetLimitIndex() != lastLimitIndex) {
        ReScheduleStandards();
        Save();
    }
    customUpdatedJustNow = authorizedJustNow = false;
}

void NotificationManager::OnSessionStart() {
    // UserHotSpot groups these starts by hour to find when the player usually plays.
    save.sessionStarts.push_back(NotificationConfig::GetCurrentDateTime());
    Save();
}

void NotificationManager::OnPreferenceChanged() {
    engine::NotificationBatch batch(engine::LocalNotificationService::Get());
    // A withdrawal cancels everything in this call, while planning after a grant waits for OnInit.
    InitAuthorization();
    // Turned on and off again before the next scene start: nothing is left to schedule.
    authorizedJustNow = save.authorized;
    Save();
}

// Replaces a pending custom notification with the same id. Limits and spacing aren't applied; only
// the night is avoided, so 02:00 becomes a time between 10:00 and 11:00. The id should not be
// empty, because CancelPending takes an empty one as a match for any custom entry.
void NotificationManager::Schedule(const std::string& uniqueId, DateTime dateTime,
                                   const std::string& title, const std::string& text,
                                   NotificationConfig::Feel feel) {
    if (!save.authorized) return;
    CancelPending(Type::CUSTOM, uniqueId);
    DateTime t = NotificationConfig::DelayOnNightTime(dateTime);
    NotificationConfig::Content content(uniqueId, title, text, feel);
    int32_t id = Internal::Schedule(t, content.title, content.text, content.color);
    if (id >= 0)
        save.notifications.insert(save.notifications.begin(),
                                  {Type::CUSTOM, id, t, uniqueId, uniqueId});
    // Standards planned earlier may now be too close to this date, so OnInit has to plan them
    // again.
    customUpdatedJustNow = true;
    Save();
}

void NotificationManager::Cancel(const std::string& uniqueId) {
    if (!save.authorized) return;
    // A cancelled entry frees room under the limits, which OnInit can fill with standards.
    customUpdatedJustNow = CancelPending(Type::CUSTOM, uniqueId);
    Save();
}
