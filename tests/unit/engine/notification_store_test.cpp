// The desktop notification store's limits: what it reads, what it keeps, what it writes.
#include <gtest/gtest.h>

#include <string>

#include "engine/log/Log.h"
#include "engine/services/LocalNotifications.h"
#include "support/GameRun.h"
#include "support/NotificationStoreText.h"

using engine::LocalNotification;
using engine::LogCapture;
using engine::LogLevel;
using engine::NotificationStoreData;
using engine::StoreNotificationService;
using testsupport::StoreOfEntries;

namespace {

// Only the first match is changed. Text that is not found makes find return npos, and
// std::string::replace then throws std::out_of_range, so a case whose pattern no longer fits the
// generated store fails instead of testing unaltered input.
std::string Replace(std::string s, const std::string& from, const std::string& to) {
    s.replace(s.find(from), from.size(), to);
    return s;
}

}  // namespace

TEST(NotificationStore, ReadsUpToItsLimitsAndRefusesBeyondThem) {
    std::string channels;
    // The <= makes one channel more than the limit: c0 to c64 is 65 channels when the limit is 64.
    // Their ids all differ, so none can be merged as a duplicate before the count is checked.
    for (size_t i = 0; i <= NotificationStoreData::MAX_CHANNELS; ++i)
        channels += std::string(i ? "," : "") + "{\"id\": \"c" + std::to_string(i) +
                    "\", \"name\": \"n\", \"description\": \"d\", \"importance\": \"low\"}";
    struct Case {
        const char* what;
        std::string bytes;
        size_t kept;         // notifications read, when it is accepted
        std::string refuse;  // the reason, when it is not
    };
    // StoreOfEntries numbers its entries from 1, so turning id 3 into 1 gives the ids 1, 2, 1, and
    // two notifications remain.
    const Case cases[] = {
        {"full", StoreOfEntries(NotificationStoreData::MAX_NOTIFICATIONS),
         NotificationStoreData::MAX_NOTIFICATIONS, ""},
        {"one over", StoreOfEntries(NotificationStoreData::MAX_NOTIFICATIONS + 1), 0,
         "more than 1000 notifications (1001)"},
        // A later entry of the same id replaces the earlier one, in its place.
        {"same id twice", Replace(StoreOfEntries(3), "{\"id\": 3,", "{\"id\": 1,"), 2, ""},
        {"channels over",
         Replace(StoreOfEntries(1), "\"channels\": []", "\"channels\": [" + channels + "]"), 0,
         "more than 64 channels"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NotificationStoreData d;
        std::string why;
        bool ok = NotificationStoreData::Parse(c.bytes, d, why);
        // An empty reason marks a case that must be accepted, so one field decides both the
        // expected result and the expected message.
        EXPECT_EQ(ok, c.refuse.empty()) << why;
        if (ok) {
            EXPECT_EQ(d.notifications.size(), c.kept);
        } else {
            EXPECT_EQ(why, c.refuse);
        }
    }
    NotificationStoreData twice;
    std::string why;
    // The inner Replace gives the third entry id 1. The outer one then retitles the first entry
    // with that id, as only the first match changes. The two duplicates now have different titles,
    // which shows which of them was kept.
    ASSERT_TRUE(NotificationStoreData::Parse(
        Replace(Replace(StoreOfEntries(3), "{\"id\": 3,", "{\"id\": 1,"),
                "{\"id\": 1, \"channel\": \"default\", \"title\": \"Come back",
                "{\"id\": 1, \"channel\": \"default\", \"title\": \"First"),
        twice, why));
    ASSERT_EQ(twice.notifications.size(), 2u);
    // Id 1 still comes before id 2: the later entry took over the earlier one's slot and was not
    // added at the end.
    EXPECT_EQ(twice.notifications[0].id, 1);
    EXPECT_EQ(twice.notifications[0].title, "Come back, the car is waiting");
    EXPECT_EQ(twice.notifications[1].id, 2);
}

TEST(NotificationStore, AFullStoreRefusesNewOnesButReplacesListedOnes) {
    testsupport::TempDir dir;
    // The store on disk is already at its limit before the service is made, so the first Schedule
    // call below meets a full store.
    testsupport::WriteText(dir / StoreNotificationService::FILE_NAME,
                           StoreOfEntries(NotificationStoreData::MAX_NOTIFICATIONS));
    StoreNotificationService service(dir.Path(), -1);
    LogCapture log;
    LocalNotification n;
    n.id = 5000;
    n.title = "new";
    service.Schedule(n);
    EXPECT_TRUE(log.Contains(LogLevel::Error,
                             "Notification service: notification 5000 not scheduled: the store "
                             "already holds 1000 notifications"));
    // Id 7 is already listed, so scheduling it replaces an entry and the count stays at the limit.
    n.id = 7;
    service.Schedule(n);
    auto list = service.List();
    ASSERT_EQ(list.size(), NotificationStoreData::MAX_NOTIFICATIONS);
    // Ids start at 1 and the order is kept, so id 7 sits at index 6.
    EXPECT_EQ(list[6].title, "new");
    // Still one refusal, the one for id 5000: replacing id 7 logged none.
    EXPECT_EQ(log.Count(LogLevel::Error, "not scheduled"), 1);
}

TEST(NotificationStore, NeverWritesMoreThanItWouldRead) {
    testsupport::TempDir dir;
    NotificationStoreData d;
    LocalNotification n;
    // The title alone is as long as the whole file may be, so the JSON around it takes the text
    // over the limit.
    n.title = std::string(NotificationStoreData::MAX_STORE_BYTES, 'x');
    d.notifications.push_back(n);
    std::string why;
    EXPECT_FALSE(StoreNotificationService::Save(dir.Path(), d, why));
    EXPECT_NE(why.find("over the limit of 4 MiB"), std::string::npos) << why;
    // A refused save leaves no file behind, not even a cut one.
    EXPECT_FALSE(std::filesystem::exists(dir / StoreNotificationService::FILE_NAME));
}
