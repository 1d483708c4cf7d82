// Share texts, the share and Instagram flows as platform.jsonl records them, and the
// screenshot file naming, including what happens when a capture fails.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/render/ScreenCapture.h"
#include "engine/services/Platform.h"
#include "engine/time/Time.h"
#include "framework/core/App.h"
#include "framework/core/ScreenshotManager.h"
#include "framework/core/SocialManager.h"
#include "support/KernelFixture.h"

using engine::Platform;
using nlohmann::json;
using namespace testsupport;

namespace {
class SocialTest : public KernelTest {
protected:
    void SetUp() override {
        KernelTest::SetUp();
        // Platform writes its record into the test's data directory, where Calls reads it back.
        Platform::Get().SetDataDir(data.Path());
        // The content path is global state, so the old one is kept here and put back in TearDown.
        oldContent_ = engine::DataPaths::Content();
        engine::DataPaths::SetContent(data / "content");
        App::currentConfig->targetStore = App::Store::GOOGLE_PLAY;
        SocialManager::config = SocialConfig{};
        SocialManager::config.productName = "Super Game";
        SocialManager::config.packageId = "com.studio.supergame";
        SocialManager::config.instagramHandle = "studio";
        social = managers->AddComponent<SocialManager>();
        shots = managers->AddComponent<ScreenshotManager>();
        Frames(1);
    }
    void TearDown() override {
        engine::DataPaths::SetContent(oldContent_);
        KernelTest::TearDown();
    }
    // Calls recorded in platform.jsonl, with their time stamps.
    std::vector<json> Calls(const std::string& call) {
        // Rereads the whole file each time, so the counts cover the test from its start and not
        // just since the last call.
        std::vector<json> out;
        for (auto& line : Lines(ReadText(data / "platform.jsonl"))) {
            json j = json::parse(line);
            if (j["call"] == call) out.push_back(j);
        }
        return out;
    }
    void RunFor(double seconds) {
        // Whole frames are run, so the end can be overshot by up to one frame. The tolerance of
        // 1e-9 avoids one more frame when the summed frame times fall short of the end by a
        // rounding error.
        double end = engine::Time::RealTimeSinceStartup() + seconds;
        while (engine::Time::RealTimeSinceStartup() + 1e-9 < end) Frames(1);
    }
    // ShareSimple shares a copy of this picture. A test that leaves it out gets the missing icon
    // case.
    void PutIcon() { WriteText(data / "content" / "StreamingAssets" / "Icon.jpg", "jpeg bytes"); }

    SocialManager* social = nullptr;
    ScreenshotManager* shots = nullptr;
    std::filesystem::path oldContent_;
};
}  // namespace

TEST_F(SocialTest, ShareTextsCarryTheStoreLinkOfTheBuild) {
    EXPECT_EQ(SocialManager::GetShareTitle(), "Share Super Game");
    EXPECT_EQ(SocialManager::GetShareSubject(), "Super Game");
    App::currentConfig->iOSAppId = "123456";
    struct Case {
        App::Store store;
        const char* link;
    };
    // An undefined store falls back to the Google Play link. The App Store link is built from
    // iOSAppId, set above, and the others from the package id.
    const Case cases[] = {
        {App::Store::GOOGLE_PLAY,
         "https://play.google.com/store/apps/details?id=com.studio.supergame"},
        {App::Store::UNDEFINED,
         "https://play.google.com/store/apps/details?id=com.studio.supergame"},
        {App::Store::APP_STORE, "https://apps.apple.com/app/id123456"},
        {App::Store::CAFE_BAZAAR, "https://cafebazaar.ir/app/?id=com.studio.supergame&ref=share"},
        {App::Store::MYKET, "https://myket.ir/app/com.studio.supergame/"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.link);
        App::currentConfig->targetStore = c.store;
        // The hashtag is the product name with its space taken out: "Super Game" gives #SuperGame.
        EXPECT_EQ(
            SocialManager::GetShareText(),
            std::string("Have you ever played Super Game?\nDownload it for free from here:\n") +
                c.link + "\n\n#SuperGame");
    }
}

TEST_F(SocialTest, PressingShareTwiceOpensOneShareSheet) {
    PutIcon();
    double start = engine::Time::RealTimeSinceStartup();
    social->ShareSimple();
    // Comes while the first request still waits, so it is dropped and not queued: one call is
    // recorded below.
    social->ShareSimple();
    EXPECT_TRUE(social->inProgress);
    // Covers the 0.2 s wait before the sheet opens, with 0.05 s to spare for whole frames.
    RunFor(0.25);
    auto shares = Calls("shareImage");
    ASSERT_EQ(shares.size(), 1u);
    EXPECT_EQ(shares[0]["file"], (data / "SharePictures" / "Icon.jpg").string());
    EXPECT_EQ(shares[0]["title"], "Share Super Game");
    EXPECT_EQ(shares[0]["text"], SocialManager::GetShareText());
    EXPECT_EQ(ReadText(data / "SharePictures" / "Icon.jpg"), "jpeg bytes");
    EXPECT_FALSE(social->inProgress);
    // Waited 0.2 s of game time before opening the sheet.
    EXPECT_GE(shares[0]["t"].get<double>() - start, 0.2 - 1e-6);
    // The flag is down again, so this request counts. The record still holds the first call, which
    // makes two.
    social->ShareSimple();
    RunFor(0.25);
    EXPECT_EQ(Calls("shareImage").size(), 2u);
}

TEST_F(SocialTest, AMissingIconSharesNothingAndFreesTheManager) {
    // No PutIcon before this. The request has to lower inProgress by itself, or later shares would
    // be refused.
    social->ShareSimple();
    RunFor(0.1);
    EXPECT_TRUE(Calls("shareImage").empty());
    EXPECT_FALSE(social->inProgress);
}

TEST_F(SocialTest, InstagramFallsBackToTheWebPageUnlessTheAppTookOver) {
    bool done = false;
    double start = engine::Time::RealTimeSinceStartup();
    double doneAt = 0;
    // The callback writes to locals of this test, so the frames run below must carry the request
    // to its end before the test returns.
    social->OpenInstagram([&] {
        done = true;
        doneAt = engine::Time::RealTimeSinceStartup();
    });
    social->OpenInstagram(nullptr);  // dropped: one request at a time
    RunFor(2.0);
    ASSERT_TRUE(done);
    // Time passes in whole frames, so the moment is compared with a tolerance of 0.05 s.
    EXPECT_NEAR(doneAt - start, 1.8, 0.05);
    // The app is tried first through an intent and the web page comes after it. One of each shows
    // that the second request left no trace.
    auto intents = Calls("startIntent");
    ASSERT_EQ(intents.size(), 1u);
    EXPECT_EQ(intents[0]["data"], "instagram://user?username=studio");
    auto urls = Calls("openUrl");
    ASSERT_EQ(urls.size(), 1u);
    EXPECT_EQ(urls[0]["url"], "https://www.instagram.com/studio/");

    // The app taking over pauses the game: no web page, done after 1.3 s.
    done = false;
    start = engine::Time::RealTimeSinceStartup();
    social->OpenInstagram([&] {
        done = true;
        doneAt = engine::Time::RealTimeSinceStartup();
    });
    // The pause has to arrive while the manager is still waiting to see whether the app opens.
    RunFor(0.5);
    Platform::Get().NotifyPause(true);
    Platform::Get().NotifyPause(false);
    RunFor(1.5);
    ASSERT_TRUE(done);
    EXPECT_NEAR(doneAt - start, 1.3, 0.05);
    // The one page counted here is from the first half of the test.
    EXPECT_EQ(Calls("openUrl").size(), 1u);
}

TEST_F(SocialTest, NumberedFilesContinueAfterTheLastExistingProbe) {
    struct Case {
        std::vector<int> existing;
        const char* next;
    };
    // The results fit probes at 1, 11, 21 and so on until one is free, then a search upward from
    // the last taken probe. With 1 to 15 present, 11 is taken and 21 free, so the search passes 12
    // to 15 and gives 16. With 2 and 3 present the first probe is already free, so 1 is the
    // answer.
    const Case cases[] = {
        {{}, "Screenshot-1.png"},
        {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, "Screenshot-11.png"},
        {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, "Screenshot-16.png"},
        {{1, 11}, "Screenshot-12.png"},  // gaps below the last probe are not filled
        {{2, 3}, "Screenshot-1.png"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.next);
        // Files left from the case before would change which probes are taken.
        std::filesystem::remove_all(data / "Screenshots");
        for (int n : c.existing)
            WriteText(data / "Screenshots" / ("Screenshot-" + std::to_string(n) + ".png"), "x");
        EXPECT_EQ(ScreenshotManager::GetNextOutputFileName("Screenshots", "Screenshot-", ".png"),
                  c.next);
    }
    // A name promised to a capture under way counts as taken.
    std::filesystem::remove_all(data / "Screenshots");
    std::string first = (data / "Screenshots" / "Screenshot-1.png").string();
    // No file exists at this point, so the reservation alone makes the search pass number 1.
    engine::ScreenCapture::Reserve(first);
    EXPECT_EQ(ScreenshotManager::GetNextOutputFileName("Screenshots", "Screenshot-", ".png"),
              "Screenshot-2.png");
    // The reservation is held outside the test's directory and would not go away with the files,
    // so it is given back here.
    engine::ScreenCapture::Release(first);
}

TEST_F(SocialTest, AFailedScreenshotBlocksNothingAfterIt) {
    // Nothing draws in this process: every capture fails at once.
    ASSERT_EQ(engine::ScreenCapture::GetBackend(), nullptr);
    shots->Capture();
    // Asked for before a frame has run. Two errors in the log below show that this capture was
    // tried as well and not swallowed by the first.
    shots->Capture();
    Frames(2);
    EXPECT_FALSE(shots->IsCapturing());
    EXPECT_FALSE(shots->LastCaptureSucceeded());
    EXPECT_EQ(log.Count(engine::LogLevel::Error, "could not be taken"), 2);
    EXPECT_TRUE(std::filesystem::is_directory(data / "Screenshots"));

    // The share depends on a capture that fails here, so it must end without a picture and lower
    // inProgress.
    social->ShareScreenshot();
    Frames(3);
    EXPECT_FALSE(social->inProgress);
    EXPECT_TRUE(Calls("shareImage").empty()) << "no older picture is shared in its place";

    // The same two managers go on being used: a flag left up by the failures above would block the
    // share or the Instagram request.
    PutIcon();
    social->ShareSimple();
    RunFor(0.25);
    EXPECT_EQ(Calls("shareImage").size(), 1u);
    social->OpenInstagram(nullptr);
    RunFor(2.0);
    EXPECT_EQ(Calls("openUrl").size(), 1u);
}
