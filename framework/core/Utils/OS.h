#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace Utils {

// Store pages, this application's rating page and installed-application checks for the
// stores the framework knows. Store identifiers are percent-encoded wherever they enter a
// URI; URLs are opened by the platform with an argument vector, never through a shell.
class OS {
public:
    static constexpr const char* ACTION_VIEW = "android.intent.action.VIEW";
    static constexpr const char* ACTION_EDIT = "android.intent.action.EDIT";
    static constexpr const char* GOOGLE_PLAY_WEB = "https://play.google.com/store/apps/details?id=";
    static constexpr const char* BAZAAR_PACKAGE = "com.farsitel.bazaar";
    static constexpr const char* BAZAAR_DETAILS = "bazaar://details?id=";
    static constexpr const char* BAZAAR_WEB = "https://cafebazaar.ir/app/";
    static constexpr const char* MYKET_PACKAGE = "ir.mservices.market";
    static constexpr const char* MYKET_DETAILS = "myket://details?id=";
    static constexpr const char* MYKET_COMMENT = "myket://comment?id=";
    static constexpr const char* MYKET_WEB = "https://myket.ir/app/";
    static constexpr const char* BAZAAR_NOT_INSTALLED = "Bazaar is not installed on your device";
    static constexpr const char* MYKET_NOT_INSTALLED = "Myket is not installed on your device";

    // True when the package manager has a launch intent for the package; errors count as no.
    static bool IsGameInstalled(const std::string& packageName);
    static void OpenStorePage(const std::string& gameStoreSuffix);
    static void OpenRatePage();

    // Where messages for the player go (the UI registry's "ShowMessage" once it is there).
    // The default writes them to the log at info level; an empty function restores it.
    using MessageSink = std::function<void(const std::string&)>;
    static void SetMessageSink(MessageSink sink);

    // This application's own package identifier, used for its rating page.
    static void SetApplicationId(std::string id);
    static const std::string& GetApplicationId();

    // Every byte except A-Z a-z 0-9 - . _ ~ becomes %XX.
    static std::string PercentEncode(std::string_view text);

private:
    static void ShowMessage(const std::string& message);
};

}  // namespace Utils
