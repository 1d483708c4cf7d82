#pragma once

#include <functional>
#include <string>

#include "engine/content/Content.h"
#include "engine/core/Component.h"
#include "engine/routine/Routine.h"
#include "framework/core/SingleInstance.h"

// The build's social and store details (content/Config/SocialConfig.json).
struct SocialConfig {
    // Empty: the application configuration's title and id.
    std::string productName;
    std::string packageId;
    std::string instagramHandle;
    std::string instagramWebProfileBase = "https://www.instagram.com/";
    // Ends in "id" because the app's id is appended with nothing in between.
    std::string appStoreBase = "https://apps.apple.com/app/id";
    std::string cafeBazaarBase = "https://cafebazaar.ir/app/";
    // The package id and a closing slash are appended, so this must end with a slash.
    std::string myketBase = "https://myket.ir/app/";
    // Has no question mark, since GetStoreLink() adds "?id=" itself.
    std::string googlePlayBase = "https://play.google.com/store/apps/details";

    void Read(engine::FieldReader& r);
    static SocialConfig LoadAsset(const std::string& name);
};

// Sharing the game with a store link and opening the studio's Instagram profile.
class SocialManager : public SingleInstance<SocialManager> {
public:
    // Holds the defaults above until an instance reads its asset.
    static inline SocialConfig config;

    // The packaged image shared by the simple share, and where its copy goes.
    static constexpr const char* SHARE_IMAGE_STREAMING_PATH = "StreamingAssets/Icon.jpg";
    // Relative to the persistent data folder.
    static constexpr const char* SHARE_IMAGE_PERSISTENT_PATH = "SharePictures/Icon.jpg";
    static constexpr const char* INSTAGRAM_PACKAGE = "com.instagram.android";
    static constexpr float SHARE_DELAY = 0.2f;
    // Time the app has to pause the game before the web profile is opened. Too short a value could
    // open both.
    static constexpr float INSTAGRAM_APP_WAIT = 1.0f;
    static constexpr float INSTAGRAM_WEB_WAIT = 0.5f;
    static constexpr float INSTAGRAM_END_WAIT = 0.3f;

    bool inProgress = false;
    // Cleared at the start of an Instagram request and set by a pause.
    bool gameLostFocus = false;

    void Read(engine::FieldReader& r) override;
    void OnFirstRun() override;
    void OnDestroyed() override;

    void ShareSimple();
    void ShareScreenshot();
    // `callback` may be empty.
    void OpenInstagram(std::function<void()> callback);
    void OnApplicationPause(bool pause);

    static std::string GetShareTitle();
    static std::string GetShareSubject();
    static std::string GetShareText();
    static std::string GetStoreLink();
    static std::string GetInstagramAppLink();
    static std::string GetInstagramWebLink();

    // Authored: the configuration asset's name.
    std::string configAsset = "SocialConfig";

private:
    // True makes the caller responsible for having `inProgress` cleared again.
    bool TryBegin();
    engine::Routine ShareSimpleInternal();
    engine::Routine ShareScreenshotInternal();
    engine::Routine OpenInstagramInternal(std::function<void()> callback);
    // Zero while no listener is registered.
    int pauseListener_ = 0;
};
