// Notifications across launches: delivered ones reported once and removed, the one that
// opened the game reported as responded, the settings switch, unreadable files, the tool.
#include <gtest/gtest.h>

#include <algorithm>

#include "cli/NotificationRun.h"

using namespace notifycli;

namespace {

const std::string START = "2026-01-05T10:00:00";

std::string Analytic(const SavedNotification& s, const char* what, const char* kind) {
    const std::string type = s.type == 0 ? "STANDARD_" : "CUSTOM_";
    return std::string("Notification:") + kind + ":" + what + ":" + type +
           (std::string(kind) == "Context" ? s.contextId : s.contentId);
}

TEST(NotificationLaunches, DeliveredOnesAreReportedOnceAndTheTappedOneAsResponded) {
    BerlinTime zone;
    TempDir data;
    ASSERT_EQ(Game(data, START, {"--run-for", "2", "--seed", "3"}).exitCode, 0);
    auto before = ReadNotificationsFile(data);
    auto list = List(data);
    ASSERT_GE(list.size(), 3u);
    const std::string second = list[1].fire;

    // The phone delivers the first two.
    auto d = Notify(data, {"deliver-due", "--at", second});
    ASSERT_EQ(d.exitCode, 0) << d.err;
    auto delivered = ParseList(d.out);
    ASSERT_EQ(delivered.size(), 2u);
    EXPECT_EQ(delivered[0].id, list[0].id);
    EXPECT_EQ(delivered[1].id, list[1].id);
    auto after = List(data);
    ASSERT_EQ(after.size(), list.size());
    EXPECT_EQ(after[0].state, "delivered");
    EXPECT_EQ(after[1].state, "delivered");
    EXPECT_EQ(after[2].state, "scheduled");
    int recorded = 0;
    for (auto& j : JsonLinesOf(data / "platform.jsonl"))
        if (j.value("call", "") == "deliverNotification") {
            ++recorded;
            EXPECT_EQ(j.value("title", ""), list[recorded - 1].title);
            EXPECT_FALSE(j.value("shownOnDesktop", true));
        }
    EXPECT_EQ(recorded, 2);

    // Opening the game from the second one, a minute after it arrived.
    auto saved = [&](int64_t id) {
        return *std::find_if(before.notifications.begin(), before.notifications.end(),
                             [id](auto& s) { return s.id == id; });
    };
    const SavedNotification first = saved(list[0].id), tapped = saved(list[1].id);
    const std::string clock = second.substr(0, 14) + "59:59";  // same hour, later
    auto open = Notify(data, {"open", std::to_string(tapped.id), "--headless", "--run-for", "2",
                              "--clock", clock, "--seed", "4"});
    ASSERT_EQ(open.exitCode, 0) << open.err;
    auto events = DesignEvents(data);
    for (const auto& s : {first, tapped}) {
        EXPECT_EQ(Count(events, Analytic(s, "Received", "Context")), 1) << s.contextId;
        EXPECT_EQ(Count(events, Analytic(s, "Received", "Content")), 1) << s.contentId;
    }
    EXPECT_EQ(Count(events, Analytic(tapped, "Responded", "Context")), 1);
    EXPECT_EQ(Count(events, Analytic(tapped, "Responded", "Content")), 1);
    EXPECT_EQ(Count(events, Analytic(first, "Responded", "Context")), 0);

    // Both are gone from the phone and from the list; the next contents move on by two.
    auto now = ReadNotificationsFile(data);
    for (auto& l : List(data)) {
        EXPECT_EQ(l.state, "scheduled");
        EXPECT_NE(l.id, first.id);
        EXPECT_NE(l.id, tapped.id);
    }
    for (auto& s : now.notifications) EXPECT_TRUE(s.id != first.id && s.id != tapped.id);
    EXPECT_EQ(now.contentIndex, (before.contentIndex + 2) % 10);

    // A later launch reports nothing again.
    ASSERT_EQ(Game(data, clock, {"--run-for", "2"}).exitCode, 0);
    events = DesignEvents(data);
    EXPECT_EQ(Count(events, Analytic(first, "Received", "Context")), 1);
    EXPECT_EQ(Count(events, Analytic(tapped, "Responded", "Context")), 1);
}

TEST(NotificationLaunches, TheToolRefusesWhatAPlayerCouldNotDo) {
    BerlinTime zone;
    TempDir data;
    ASSERT_EQ(Game(data, START, {"--run-for", "2"}).exitCode, 0);
    auto list = List(data);
    ASSERT_FALSE(list.empty());
    struct Case {
        std::vector<std::string> args;
        const char* says;
    };
    const Case cases[] = {
        {{"open", std::to_string(list[0].id)}, "not delivered yet"},
        {{"open", "12345"}, "there is no notification 12345"},
        {{"open", "-3"}, "expects a notification id"},
        {{"deliver-due", "--at", "2026-02-30T10:00:00"}, "--at expects"},
        {{"deliver-due", "now"}, "only --at"},
        {{"bogus"}, "unknown command"},
        {{}, "no command"},
    };
    for (auto& c : cases) {
        auto r = Notify(data, c.args);
        EXPECT_EQ(r.exitCode, 2) << c.says;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
    // The game refuses an id that is not one.
    auto bad = testsupport::RunGetaway(data, {"--opened-from-notification", "12x"});
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_NE(bad.err.find("--opened-from-notification expects a notification id"),
              std::string::npos)
        << bad.err;
    // Nothing changed.
    EXPECT_EQ(List(data).size(), list.size());
    EXPECT_EQ(Notify(data, {"clear"}).exitCode, 0);
    EXPECT_TRUE(List(data).empty());
}

TEST(NotificationLaunches, UnreadableStoreAndSaveAreKeptAsideAndReplaced) {
    BerlinTime zone;
    TempDir data;
    testsupport::WriteText(data / "local-notifications.json", "{\"version\": 1, \"notif");
    // A version word, the three flags, then a count far beyond the file.
    testsupport::WriteText(data / "Saves/notifications.bin",
                           std::string("\x01\0\0\0\x01\x01\x01\xff\xff\xff\x7f", 11));
    auto r = Game(data, START, {"--run-for", "2"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("kept as local-notifications.json.unreadable"), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("kept as \"notifications.bin.unreadable\""), std::string::npos) << r.err;
    EXPECT_EQ(testsupport::ReadText(data / "local-notifications.json.unreadable"),
              "{\"version\": 1, \"notif");
    EXPECT_TRUE(std::filesystem::exists(data / "Saves/notifications.bin.unreadable"));
    // A fresh start: scheduled again, and the first authorization report sent.
    auto file = ReadNotificationsFile(data);
    EXPECT_TRUE(file.ok);
    EXPECT_FALSE(List(data).empty());
    EXPECT_EQ(Count(DesignEvents(data), "Notification:Authorization:Authorized"), 1);
}

// A store over its limits is refused at once, by the tool and the game alike, and kept aside
// whole; one at its limits is read and the game starts over it.
TEST(NotificationStore, OverItsLimitsIsRefusedAtOnceAndKeptAside) {
    BerlinTime zone;
    struct Case {
        size_t entries;
        std::string says;
    };
    // 20 000 entries make 5.2 MB, over the byte limit before anything is parsed.
    const Case cases[] = {{20000, "is 5228946 bytes, over the limit of 4 MiB"},
                          {1001, "more than 1000 notifications (1001)"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        TempDir data;
        const std::string store = testsupport::StoreOfEntries(c.entries);
        testsupport::WriteText(data / "local-notifications.json", store);
        auto r = Notify(data, {"list"});
        EXPECT_EQ(r.exitCode, 1) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(testsupport::Lines(r.err).size(), 1u) << r.err;
        EXPECT_NE(r.err.find("local-notifications.json cannot be read (" + c.says +
                             "); kept as local-notifications.json.unreadable"),
                  std::string::npos)
            << r.err;
        EXPECT_EQ(testsupport::ReadText(data / "local-notifications.json.unreadable"), store);
    }
    TempDir data;
    testsupport::WriteText(data / "local-notifications.json", testsupport::StoreOfEntries(1000));
    EXPECT_EQ(List(data).size(), 1000u);
    auto r = Game(data, START, {"--run-for", "2"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err.find("cannot be read"), std::string::npos) << r.err;
    EXPECT_FALSE(List(data).empty());
}

// The settings switch: off clears at once, on schedules at the next game scene start.
TEST(NotificationSettings, TheSwitchClearsAndSchedulesThroughTheNextSceneStart) {
    BerlinTime zone;
    const std::string open = "3 click StartMenu/SettingsButton\n";
    const std::string toggle = " click SettingsMenu/Panel/Notifications/NotificationsButton\n";
    TempDir data;
    ASSERT_EQ(Game(data, START, {"--run-for", "2"}).exitCode, 0);
    ASSERT_FALSE(List(data).empty());

    // Off: nothing stays on the phone, and the change is reported.
    auto r = Game(data, START, {"--run-for", "5"}, open + "3.6" + toggle);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(List(data).empty());
    EXPECT_FALSE(ReadNotificationsFile(data).authorized);
    EXPECT_EQ(Count(DesignEvents(data), "Notification:Authorization:DeclinedLater"), 1);

    // A launch with notifications off schedules nothing.
    ASSERT_EQ(Game(data, START, {"--run-for", "2"}).exitCode, 0);
    EXPECT_TRUE(List(data).empty());

    // On, then off again before the scene restarts: still nothing.
    r = Game(data, START, {"--run-for", "7"},
             open + "3.6" + toggle + "4.2" + toggle + "5 console restart\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(List(data).empty());
    EXPECT_TRUE(ReadNotificationsFile(data).notifications.empty());

    // On, and nothing until the scene restarts; then a full set.
    r = Game(data, START, {"--run-for", "7"}, open + "3.6" + toggle + "4.5 quit\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(List(data).empty());
    // Off and on again, then the scene restarts: a full set.
    r = Game(data, START, {"--run-for", "7"},
             open + "3.6" + toggle + "4.2" + toggle + "5 console restart\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_GE(List(data).size(), 5u);
    auto events = DesignEvents(data);
    EXPECT_EQ(Count(events, "Notification:Authorization:AuthorizedLater"), 3);
    EXPECT_EQ(Count(events, "Notification:Authorization:DeclinedLater"), 3);
}

}  // namespace

namespace {

// A desktop session of its own: a virtual X screen and a session bus that starts the
// notification daemon when asked.
TEST(NotificationDesktop, DeliveriesAreShownWhereANotificationDaemonAnswers) {
    if (!std::filesystem::exists("/usr/bin/xvfb-run") ||
        !std::filesystem::exists("/usr/bin/dbus-run-session") ||
        !std::filesystem::exists("/usr/share/dbus-1/services/org.knopwob.dunst.service"))
        GTEST_SKIP() << "needs xvfb-run, dbus-run-session and dunst";
    BerlinTime zone;
    TempDir data;
    ASSERT_EQ(Game(data, START, {"--run-for", "2"}).exitCode, 0);
    auto list = List(data);
    ASSERT_GE(list.size(), 2u);

    // No session bus: recorded only, with the reason.
    testsupport::ProcessOptions o;
    o.args = {"--data-dir", data.Path().string(), "deliver-due", "--at", list[0].fire};
    o.env = {{"TZ", "Europe/Berlin"}, {"DBUS_SESSION_BUS_ADDRESS", ""}};
    auto r = testsupport::Run(GETAWAY_NOTIFY_BIN, o);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // In the desktop session: shown.
    // In the desktop session: shown with the game's icon and an action; the daemon's click
    // on it (dunstctl action) opens the game as that notification.
    const std::string d = "'" + data.Path().string() + "'";
    const std::string session =
        "dbus-monitor --session \"interface='org.freedesktop.Notifications',member='Notify'\" "
        "> " +
        d +
        "/notify-calls.txt 2>&1 & monitor=$!\n"
        "sleep 0.5\n'" +
        std::string(GETAWAY_NOTIFY_BIN) + "' --data-dir " + d + " deliver-due --at " +
        list[1].fire +
        " -- --headless --run-for 2 || exit 1\n"
        "for i in $(seq 100); do [ \"$(dunstctl count displayed)\" -ge 1 ] && break; sleep 0.1; "
        "done\n"
        "dunstctl action 0\n"
        "for i in $(seq 300); do grep -q Responded " +
        d +
        "/analytics.jsonl 2>/dev/null && break; sleep 0.1; done\n"
        "sleep 1; kill $monitor\n";
    o.args = {"-a", "dbus-run-session", "--", "/bin/sh", "-c", session};
    o.timeoutSeconds = 90;
    r = testsupport::Run("/usr/bin/xvfb-run", o);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::string calls = testsupport::ReadText(data / "notify-calls.txt");
    // The icon is the third argument; a checkout's build shows the checkout's own file.
    const std::string icon = (std::filesystem::path(GETAWAY_CONTENT).parent_path() /
                              "packaging/icons/256x256/com.quorvel.getaway.png")
                                 .string();
    EXPECT_NE(calls.find("   uint32 0\n   string \"" + icon + "\"\n"), std::string::npos)
        << "not the game's icon (" << icon << ")\n"
        << calls;
    EXPECT_NE(calls.find("string \"default\""), std::string::npos) << "no default action\n"
                                                                   << calls;
    bool opened = false;
    for (auto& j : JsonLinesOf(data / "platform.jsonl"))
        opened |= j.value("call", "") == "openNotification" && j.value("id", 0LL) == list[1].id;
    EXPECT_TRUE(opened) << "the click did not open the game as notification " << list[1].id;
    EXPECT_NE(
        testsupport::ReadText(data / "analytics.jsonl").find("Notification:Context:Responded"),
        std::string::npos);

    std::vector<nlohmann::json> deliveries;
    for (auto& j : JsonLinesOf(data / "platform.jsonl"))
        if (j.value("call", "") == "deliverNotification") deliveries.push_back(j);
    ASSERT_EQ(deliveries.size(), 2u);
    EXPECT_EQ(deliveries[0].value("id", 0LL), list[0].id);
    EXPECT_FALSE(deliveries[0].value("shownOnDesktop", true));
    EXPECT_EQ(deliveries[0].value("notShownBecause", ""), "no session bus");
    EXPECT_EQ(deliveries[1].value("id", 0LL), list[1].id);
    EXPECT_TRUE(deliveries[1].value("shownOnDesktop", false)) << deliveries[1].dump();
}

}  // namespace
