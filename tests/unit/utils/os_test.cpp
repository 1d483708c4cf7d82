/*
 * Checks which platform calls Utils::OS makes for each target store. A test picks the store in the
 * shared App configuration, calls OS, then reads the calls back from engine::Platform's record and
 * compares them in order. Messages for the player travel separately, through a sink that the
 * fixture installs and removes around each test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/services/Platform.h"
#include "framework/core/App.h"
#include "framework/core/Utils/OS.h"

using Utils::OS;

namespace {

// One recorded platform call, as platform.jsonl holds it.
struct Call {
    // The tables below fill these fields by position, so changing their order would shift the
    // expected values without a compile error.
    std::string call;
    std::string action, data, package, url;
};

std::vector<Call> Recorded() {
    std::vector<Call> out;
    for (auto& j : engine::Platform::Get().RecordedCalls()) {
        Call c;
        // A key that the record lacks becomes an empty string, so the tables write "" for whatever
        // a call does not carry.
        c.call = j.value("call", "");
        c.action = j.value("action", "");
        c.data = j.value("data", "");
        c.package = j.value("package", "");
        c.url = j.value("url", "");
        out.push_back(c);
    }
    return out;
}

class OSTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::World::Destroy();
        // OpenRatePage takes no identifier and uses this one, while OpenStorePage is given its
        // own.
        OS::SetApplicationId("com.quorvel.getaway");
        OS::SetMessageSink([this](const std::string& m) { messages_.push_back(m); });
    }
    void TearDown() override {
        // The sink holds a pointer to this fixture, so it has to go before messages_ is destroyed.
        OS::SetMessageSink(nullptr);
        engine::World::Destroy();
    }
    // Changes configuration shared by the whole program, so each test that opens a page calls this
    // first.
    void Target(App::Store s) { App::currentConfig->targetStore = s; }

    std::vector<std::string> messages_;
};

struct StoreCase {
    const char* what;
    App::Store store;
    std::vector<Call> storePage;  // for OpenStorePage("com.studio.game")
    std::vector<Call> ratePage;
    std::vector<std::string> rateMessages;
};

class StoreTable : public OSTest, public ::testing::WithParamInterface<StoreCase> {};

void ExpectCalls(const std::vector<Call>& expected) {
    auto got = Recorded();
    // Stops the helper on a length mismatch, which keeps expected[i] within range in the loop. It
    // ends only this helper; the calling test goes on.
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE("call " + std::to_string(i));
        EXPECT_EQ(got[i].call, expected[i].call);
        EXPECT_EQ(got[i].action, expected[i].action);
        EXPECT_EQ(got[i].data, expected[i].data);
        EXPECT_EQ(got[i].package, expected[i].package);
        EXPECT_EQ(got[i].url, expected[i].url);
    }
}

TEST_P(StoreTable, StoreAndRatePages) {
    Target(GetParam().store);
    OS::OpenStorePage("com.studio.game");
    ExpectCalls(GetParam().storePage);
    // Clears the store page's calls, so that ratePage needs to list only what OpenRatePage adds.
    engine::Platform::Get().ResetForTests();
    OS::OpenRatePage();
    ExpectCalls(GetParam().ratePage);
    // Messages are not cleared between the two calls, so this also shows that OpenStorePage sent
    // none.
    EXPECT_EQ(messages_, GetParam().rateMessages);
}

const char* VIEW = "android.intent.action.VIEW";
const char* EDIT = "android.intent.action.EDIT";

// For CafeBazaar and Myket the store page tries the store's app first and then opens its web page,
// hence two calls. Their rate page has no web step: one intent, then a message. AppStore and
// Undefined still record a startIntent, with its fields empty.
INSTANTIATE_TEST_SUITE_P(
    Stores, StoreTable,
    ::testing::Values(
        StoreCase{"GooglePlay",
                  App::Store::GOOGLE_PLAY,
                  {{"openUrl", "", "", "",
                    "https://play.google.com/store/apps/details?id=com.studio.game"}},
                  {{"openUrl", "", "", "",
                    "https://play.google.com/store/apps/details?id=com.quorvel.getaway"}},
                  {}},
        StoreCase{"CafeBazaar",
                  App::Store::CAFE_BAZAAR,
                  {{"startIntent", VIEW, "bazaar://details?id=com.studio.game",
                    "com.farsitel.bazaar", ""},
                   {"openUrl", "", "", "", "https://cafebazaar.ir/app/com.studio.game"}},
                  {{"startIntent", EDIT, "bazaar://details?id=com.quorvel.getaway",
                    "com.farsitel.bazaar", ""}},
                  {"Bazaar is not installed on your device"}},
        StoreCase{
            "Myket",
            App::Store::MYKET,
            {{"startIntent", VIEW, "myket://details?id=com.studio.game", "ir.mservices.market", ""},
             {"openUrl", "", "", "", "https://myket.ir/app/com.studio.game"}},
            {{"startIntent", VIEW, "myket://comment?id=com.quorvel.getaway", "ir.mservices.market",
              ""}},
            {"Myket is not installed on your device"}},
        StoreCase{"AppStore",
                  App::Store::APP_STORE,
                  {{"startIntent", "", "", "", ""}},
                  {{"startIntent", "", "", "", ""}},
                  {}},
        StoreCase{"Undefined",
                  App::Store::UNDEFINED,
                  {{"startIntent", "", "", "", ""}},
                  {{"startIntent", "", "", "", ""}},
                  {}}),
    [](const auto& info) { return std::string(info.param.what); });

// A store identifier from the catalogue cannot add query parameters, paths or schemes.
TEST_F(OSTest, StoreIdentifiersArePercentEncoded) {
    Target(App::Store::GOOGLE_PLAY);
    // The last character is two bytes in UTF-8, and each is encoded separately as %C3 and %A9.
    // Dots stay as they are, but the slashes become %2F, so "../" no longer acts as a path step.
    OS::OpenStorePage("x&referrer=evil id/../\xC3\xA9");
    Target(App::Store::MYKET);
    OS::OpenStorePage("a?b#c");
    auto calls = Recorded();
    // One call comes from Google Play and two from Myket, the intent and then the web page.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(
        calls[0].url,
        "https://play.google.com/store/apps/details?id=x%26referrer%3Devil%20id%2F..%2F%C3%A9");
    EXPECT_EQ(calls[1].data, "myket://details?id=a%3Fb%23c");
    EXPECT_EQ(calls[2].url, "https://myket.ir/app/a%3Fb%23c");
}

TEST_F(OSTest, MessagesGoToTheLogWithoutASink) {
    OS::SetMessageSink(nullptr);
    // Myket is chosen because its rate page produces a message on the desktop; Google Play's would
    // give none.
    Target(App::Store::MYKET);
    engine::LogCapture log;
    OS::OpenRatePage();
    EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "Myket is not installed on your device"));
}

TEST_F(OSTest, NothingIsInstalledOnTheDesktop) {
    EXPECT_FALSE(OS::IsGameInstalled("com.studio.other"));
    auto calls = Recorded();
    // The query itself is recorded, so asking about a game counts as a platform call.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].call, "isAppInstalled");
    EXPECT_EQ(calls[0].package, "com.studio.other");
}

}  // namespace
