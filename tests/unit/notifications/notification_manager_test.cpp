// The scheduler over a recording notification service: custom notifications, level
// thresholds, zero contents, notifications arriving while the game runs, and the save file.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/services/LocalNotifications.h"
#include "framework/core/Internal/GameSaveManager.h"
#include "framework/core/Preferences.h"
#include "framework/core/Utils/DRandom.h"
#include "framework/notifications/NotificationManager.h"
#include "support/KernelFixture.h"
#include "tests/unit/notifications/NotificationFixture.h"

using notiftest::At;
using notiftest::SetNow;
using Manager = NotificationManager;

namespace {

// Connects the manager to a recording service, a save manager and a level query that tests steer
// through `level`. Init is left to the tests, so they can put a save file or a changed
// configuration in place first.
class SchedulerTest : public testsupport::KernelTest {
protected:
    void SetUp() override {
        KernelTest::SetUp();
        Utils::DRandom::SetSeed(21);
        auto s = std::make_unique<engine::RecordingNotificationService>();
        // The raw pointer is taken before ownership moves into Install, and it is valid until
        // TearDown installs another service.
        service = s.get();
        engine::LocalNotificationService::Install(std::move(s));
        managers->AddComponent<Preferences>();
        saves = managers->AddComponent<Internal::GameSaveManager>();
        // The level is read at the moment of the query, so changing the field takes effect at the
        // next one.
        queries->Listen("CommonLevel", [this] { return level; });
        manager = managers->AddComponent<Manager>();
        Frames(1);  // first run: configuration loaded, step queued
        // The night ends at 10:00, so the tests start just outside it.
        SetNow("2026-01-05T10:00:00");
    }
    void TearDown() override {
        engine::LocalNotificationService::Install(nullptr);
        KernelTest::TearDown();
    }
    // Matches the start of the recorded text only, so "CancelScheduled" does not count
    // "CancelAllScheduled", and "Schedule" counts neither.
    int Calls(const std::string& prefix) const {
        return static_cast<int>(std::count_if(service->calls.begin(), service->calls.end(),
                                              [&](auto& c) { return c.rfind(prefix, 0) == 0; }));
    }
    int Pending() const {
        return static_cast<int>(std::count_if(service->notifications.begin(),
                                              service->notifications.end(),
                                              [](auto& n) { return !n.delivered; }));
    }

    // As a member, the zone is set before SetUp parses dates and restored after TearDown. Its
    // destructor also puts the wall clock back on system time.
    notiftest::ZoneGuard zone{"Europe/Berlin"};
    engine::RecordingNotificationService* service = nullptr;
    Internal::GameSaveManager* saves = nullptr;
    Manager* manager = nullptr;
    int level = 1;
};

TEST_F(SchedulerTest, ACustomNotificationAtNightMovesToTheMorningAndCanBeCancelled) {
    manager->Init();
    // The size of the standard set alone, the baseline for the counts below.
    const int standard = Pending();
    ASSERT_GT(standard, 0);
    manager->Schedule("chest", At("2026-01-06T02:00:00"), "Your chest", "Open it {PRIZE}",
                      NotificationConfig::Feel::PRIZE);
    ASSERT_FALSE(manager->save.notifications.empty());
    const auto& custom = manager->save.notifications.front();
    EXPECT_EQ(custom.type, Manager::Type::CUSTOM);
    EXPECT_EQ(custom.contextId, "chest");
    // 02:00 lies in the night from 23:00 to 10:00, so the time moves to somewhere in the first
    // hour after it.
    EXPECT_GE(custom.dateTime, At("2026-01-06T10:00:00"));
    EXPECT_LT(custom.dateTime, At("2026-01-06T11:00:00"));
    EXPECT_EQ(Pending(), standard + 1);
    // The next scene start fits the standard set around it.
    service->calls.clear();
    bus->Call<Events::Core::Init>();
    // The standard notifications are cancelled one by one, since a single cancel-all call would
    // take the custom one too.
    EXPECT_EQ(Calls("CancelScheduled"), standard);
    EXPECT_EQ(Calls("CancelAllScheduled"), 0);  // the custom one stays
    for (auto& n : manager->save.notifications)
        if (n.type == Manager::Type::STANDARD) {
            // The distance is absolute, so it holds for neighbors before and after the custom
            // time. 59 minutes is the smallest gap the policies accept; 58 already violates them.
            EXPECT_GE(std::abs(n.dateTime.ticks - custom.dateTime.ticks),
                      59 * engine::LocalDateTime::TICKS_PER_MINUTE);
        }
    // `custom` refers into the manager's own list, which Cancel may change, so the id is copied
    // out first.
    const int32_t customId = custom.id;
    manager->Cancel("chest");
    EXPECT_TRUE(std::none_of(service->notifications.begin(), service->notifications.end(),
                             [customId](auto& n) { return n.id == customId; }));
    EXPECT_TRUE(manager->customUpdatedJustNow);
    // Cancelling what is not there changes nothing at the next scene start.
    manager->Cancel("chest");
    EXPECT_FALSE(manager->customUpdatedJustNow);
}

TEST_F(SchedulerTest, CrossingALevelThresholdReschedulesAtTheNextSceneStart) {
    manager->Init();
    // The levels below rely on this value: 9 stays in row 0 and 10 enters row 1.
    ASSERT_EQ(manager->config.levelThresholds.at(0), 10);
    service->calls.clear();
    level = 9;
    bus->Call<Events::Core::Init>();
    EXPECT_TRUE(service->calls.empty()) << "same limit row";
    level = 10;
    bus->Call<Events::Core::Init>();
    // With no custom notification to keep, one call clears the whole set.
    EXPECT_EQ(Calls("CancelAllScheduled"), 1);
    EXPECT_EQ(manager->lastLimitIndex, 1);
}

TEST_F(SchedulerTest, WithoutContentsNothingIsScheduledAndNothingDividesByZero) {
    // A delivered standard notification is waiting to be reported.
    Manager::NotificationSave save;
    save.authorized = true;
    save.authorizationFirstTimeAnalyticsSent = true;
    save.contentIndex = 4;
    // Dated two hours before the fixture's clock, so it is already past when Init runs.
    save.notifications.push_back(
        {Manager::Type::STANDARD, 77, At("2026-01-05T08:00:00"), "Reminder_0d6h", "2"});
    GameSave w(GameSave::Type::WRITE, Manager::SAVE_FILE_VERSION);
    Manager::Write(w, save);
    w.Save(Manager::SAVE_FILE_NAME);
    // Init has to find this file, so the write must be finished before it is called.
    ASSERT_TRUE(saves->FlushBlocking(5));
    manager->config.standardContents.clear();
    manager->Init();
    EXPECT_EQ(Calls("Schedule"), 0);
    // The past entry is dropped even though nothing new takes its place.
    EXPECT_TRUE(manager->save.notifications.empty());
    // The index from the file is kept, because no content was used up.
    EXPECT_EQ(manager->save.contentIndex, 4);
}

TEST_F(SchedulerTest, ANotificationArrivingWhileTheGameRunsLeavesTheList) {
    manager->Init();
    ASSERT_FALSE(manager->save.notifications.empty());
    // A copy, not a reference, because delivery removes this entry from the list and its id is
    // still needed afterwards.
    auto first =
        *std::min_element(manager->save.notifications.begin(), manager->save.notifications.end(),
                          [](auto& a, auto& b) { return a.dateTime < b.dateTime; });
    const size_t before = manager->save.notifications.size();
    // The clock is moved before the delivery, one second beyond the due time, so the notification
    // is already past when its arrival is handled.
    engine::WallClock::SetStart(first.dateTime.ToEpoch() + 1);
    service->DeliverDue(first.dateTime.ToEpoch());
    EXPECT_EQ(manager->save.notifications.size(), before - 1);
    EXPECT_TRUE(std::none_of(service->notifications.begin(), service->notifications.end(),
                             [&](auto& n) { return n.id == first.id; }));
    EXPECT_EQ(Calls("CancelAllReceived"), 2);  // at launch, and now
}

TEST_F(SchedulerTest, TheSaveFileReadsBackWholeOrNotAtAll) {
    Manager::NotificationSave s;
    // This flag differs from the other two, so a reader that mixed up their order would be
    // noticed.
    s.authorizationRequested = false;
    s.authorizationFirstTimeAnalyticsSent = true;
    s.authorized = true;
    s.notifications = {{Manager::Type::CUSTOM, 5, At("2026-07-01T12:00:00"), "chest", "chest"},
                       {Manager::Type::STANDARD, 6, At("2026-03-29T20:30:00"), "R", "3"}};
    // On 25 October 2026 the clocks in Berlin go back from 03:00 to 02:00, so 02:30 occurs twice.
    // It must still read back as the same local time.
    s.sessionStarts = {At("2026-01-01T19:00:00"), At("2026-10-25T02:30:00")};
    s.contentIndex = 7;
    s.contentSeed = 123456;
    GameSave w(GameSave::Type::WRITE, Manager::SAVE_FILE_VERSION);
    Manager::Write(w, s);
    const auto bytes = w.GetData();

    // The reader is built with version -1 for current and version 0 data alike, so the version has
    // to come from the bytes themselves.
    auto read = [](std::vector<uint8_t> b, Manager::NotificationSave& out) {
        GameSave r(GameSave::Type::READ, -1);
        r.LoadBytes(std::move(b));
        return Manager::Read(r, out);
    };
    Manager::NotificationSave back;
    ASSERT_TRUE(read(bytes, back));
    EXPECT_FALSE(back.authorizationRequested);
    EXPECT_TRUE(back.authorized);
    ASSERT_EQ(back.notifications.size(), 2u);
    EXPECT_EQ(back.notifications[0].dateTime, s.notifications[0].dateTime);
    EXPECT_EQ(back.notifications[1].contentId, "3");
    EXPECT_EQ(back.sessionStarts, s.sessionStarts);
    EXPECT_EQ(back.contentSeed, 123456);
    // Any shorter file is damage, never a silently emptied state.
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        Manager::NotificationSave partial;
        // A marker value that must survive: a failed read may not leave the output half filled.
        // The cuts run from an empty file to one that lacks just its last byte.
        partial.contentSeed = -5;
        EXPECT_FALSE(read({bytes.begin(), bytes.begin() + cut}, partial)) << cut;
        EXPECT_EQ(partial.contentSeed, -5);
    }
    // Version 0 files have no authorization records; both count as done.
    GameSave v0(GameSave::Type::WRITE, 0);
    // The writes follow the old layout in order: the authorized flag, two empty lists as counts of
    // 0, then content index 2 and seed 99.
    v0.WriteBool(true);
    v0.WriteInt(0);
    v0.WriteInt(0);
    v0.WriteInt(2);
    v0.WriteInt(99);
    ASSERT_TRUE(read(v0.GetData(), back));
    // `back` still held false here from the earlier read, so true shows that reading version 0
    // sets the flag itself.
    EXPECT_TRUE(back.authorizationRequested);
    EXPECT_TRUE(back.authorizationFirstTimeAnalyticsSent);
    EXPECT_EQ(back.contentIndex, 2);
    EXPECT_EQ(back.contentSeed, 99);
}

}  // namespace
