/*
 * Builds the share texts and store or profile links from one static configuration, and runs the
 * share and Instagram requests as routines spread over several frames. Each public request first
 * claims the shared inProgress flag through TryBegin, reports to Analytics, then starts its
 * routine, which clears the flag when it ends. The Instagram routine also relies on the pause
 * listener, whose gameLostFocus flag tells it whether another app came to the front.
 */
#include "framework/core/SocialManager.h"

#include <algorithm>

#include "engine/log/Log.h"
#include "engine/services/Platform.h"
#include "framework/core/Analytics.h"
#include "framework/core/App.h"
#include "framework/core/DSocial.h"
#include "framework/core/ScreenshotManager.h"
#include "framework/core/Utils/DFile.h"
#include "framework/core/Utils/OS.h"

using Utils::DFile;
using Utils::OS;

// Each field is optional: a key absent from the asset leaves the default from the struct.
void SocialConfig::Read(engine::FieldReader& r) {
    r.Optional("productName", productName);
    r.Optional("packageId", packageId);
    r.Optional("instagramHandle", instagramHandle);
    r.Optional("instagramWebProfileBase", instagramWebProfileBase);
    r.Optional("appStoreBase", appStoreBase);
    r.Optional("cafeBazaarBase", cafeBazaarBase);
    r.Optional("myketBase", myketBase);
    r.Optional("googlePlayBase", googlePlayBase);
}

SocialConfig SocialConfig::LoadAsset(const std::string& name) {
    return engine::Assets::LoadAs<SocialConfig>(name);
}

void SocialManager::Read(engine::FieldReader& r) {
    r.Optional("config", configAsset);
    // The configuration is static, so the link and text builders need no instance; reading another
    // SocialManager replaces it for all of them.
    config = SocialConfig::LoadAsset(configAsset);
}

void SocialManager::OnFirstRun() {
    pauseListener_ = engine::Platform::Get().AddPauseListener(
        [this](bool paused) { OnApplicationPause(paused); });
}

void SocialManager::OnDestroyed() {
    // The listener captures this, so it has to be unregistered before the component goes away.
    // Zero means none was registered.
    if (pauseListener_) engine::Platform::Get().RemovePauseListener(pauseListener_);
    pauseListener_ = 0;
}

namespace {
const std::string& ProductName() {
    const auto& name = SocialManager::config.productName;
    return name.empty() ? App::GetTitle() : name;
}
const std::string& PackageId() {
    const auto& id = SocialManager::config.packageId;
    return id.empty() ? App::GetApplicationId() : id;
}
}  // namespace

std::string SocialManager::GetShareTitle() {
    return "Share " + ProductName();
}

std::string SocialManager::GetShareSubject() {
    return ProductName();
}

std::string SocialManager::GetStoreLink() {
    // Encoded once here because the id goes into a query string for two stores and into a path for
    // Myket.
    const std::string id = OS::PercentEncode(PackageId());
    switch (App::GetTargetStore()) {
        case App::Store::APP_STORE:
            // The base ends in "id", so the number follows it directly: 123 gives ".../app/id123".
            return config.appStoreBase + OS::PercentEncode(App::GetIOSAppId());
        case App::Store::CAFE_BAZAAR:
            return config.cafeBazaarBase + "?id=" + id + "&ref=share";
        case App::Store::MYKET:
            return config.myketBase + id + "/";
        case App::Store::GOOGLE_PLAY:
        case App::Store::UNDEFINED:
            // An undefined store shares the Google Play link below.
            break;
    }
    return config.googlePlayBase + "?id=" + id;
}

std::string SocialManager::GetShareText() {
    std::string tag = ProductName();
    // A hashtag ends at a space, so "Word Quest" becomes "#WordQuest". Only spaces are removed;
    // other punctuation stays.
    tag.erase(std::remove(tag.begin(), tag.end(), ' '), tag.end());
    return "Have you ever played " + ProductName() + "?\nDownload it for free from here:" + "\n" +
           GetStoreLink() + "\n\n#" + tag;
}

std::string SocialManager::GetInstagramAppLink() {
    return "instagram://user?username=" + OS::PercentEncode(config.instagramHandle);
}

std::string SocialManager::GetInstagramWebLink() {
    return config.instagramWebProfileBase + OS::PercentEncode(config.instagramHandle) + "/";
}

bool SocialManager::TryBegin() {
    // One share or Instagram request at a time; others meanwhile are dropped.
    if (inProgress) return false;
    // From here the started routine owns the flag: every way out of it must reset inProgress, or
    // all later requests are dropped.
    inProgress = true;
    return true;
}

void SocialManager::ShareSimple() {
    if (!TryBegin()) return;
    Analytics::OnShare();
    StartRoutine(ShareSimpleInternal());
}

engine::Routine SocialManager::ShareSimpleInternal() {
    if (DFile::StreamingAssetExists(SHARE_IMAGE_STREAMING_PATH)) {
        DFile::CopyFromStreamingToPersistent(SHARE_IMAGE_STREAMING_PATH,
                                             SHARE_IMAGE_PERSISTENT_PATH);
        co_await engine::Seconds(SHARE_DELAY);
        DSocial::ShareImage(DFile::GetPersistentDataPath(SHARE_IMAGE_PERSISTENT_PATH),
                            GetShareTitle(), GetShareSubject(), GetShareText());
    } else {
        engine::Log::Warning(std::string("Nothing shared: the image ") +
                             SHARE_IMAGE_STREAMING_PATH + " is missing");
    }
    inProgress = false;
}

void SocialManager::ShareScreenshot() {
    if (!TryBegin()) return;
    Analytics::OnShare();
    StartRoutine(ShareScreenshotInternal());
}

engine::Routine SocialManager::ShareScreenshotInternal() {
    co_await engine::EndOfFrame();
    ScreenshotManager* shots = ScreenshotManager::instance;
    if (!shots) {
        engine::Log::Error("Nothing shared: there is no screenshot manager");
        // This early exit needs its own reset, since co_return skips the one at the end.
        inProgress = false;
        co_return;
    }
    shots->Capture();
    while (shots->IsCapturing()) co_await engine::EndOfFrame();
    // A failed capture leaves no new file: sharing an older one would be wrong.
    if (shots->LastCaptureSucceeded())
        DSocial::ShareImage(shots->GetLastScreenshotPath(), GetShareTitle(), GetShareSubject(),
                            GetShareText());
    else
        engine::Log::Warning("Nothing shared: the screenshot could not be taken");
    inProgress = false;
}

void SocialManager::OpenInstagram(std::function<void()> callback) {
    if (!TryBegin()) return;
    Analytics::OnInstagram();
    StartRoutine(OpenInstagramInternal(std::move(callback)));
}

engine::Routine SocialManager::OpenInstagramInternal(std::function<void()> callback) {
    // Cleared before the intent is sent, so that only a pause arriving after this point counts as
    // the app having opened.
    gameLostFocus = false;
    engine::Platform::Get().StartIntent(
        {OS::ACTION_VIEW, GetInstagramAppLink(), INSTAGRAM_PACKAGE});
    co_await engine::RealSeconds(INSTAGRAM_APP_WAIT);
    // A pause within the 1 s wait means the app took over, and the routine ends after about 1.3 s.
    // Without one, the web profile opens instead and the total is about 1.8 s.
    if (gameLostFocus) {
        co_await engine::RealSeconds(INSTAGRAM_END_WAIT);
    } else {
        engine::Platform::Get().OpenUrl(GetInstagramWebLink());
        co_await engine::RealSeconds(INSTAGRAM_WEB_WAIT);
        co_await engine::RealSeconds(INSTAGRAM_END_WAIT);
    }
    // The callback runs while inProgress is still true, so a share or Instagram request made
    // directly inside it is dropped.
    if (callback) callback();
    inProgress = false;
}

void SocialManager::OnApplicationPause(bool pause) {
    // Resuming does not clear the flag, so a player who returns before the wait is over still
    // counts as having left.
    if (pause) gameLostFocus = true;
}
