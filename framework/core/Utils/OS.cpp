/*
 * Opens store and rating pages by choosing an address for the target store and handing it to the
 * platform. Where an intent is tried first, its failure leads to a web page or a message to the
 * player. Standard exceptions from opening are caught and logged here, so a caller of the page
 * functions gets no result to check. The message sink and the application id are shared state, set
 * from outside.
 */
#include "framework/core/Utils/OS.h"

#include "engine/log/Log.h"
#include "engine/net/HttpClient.h"
#include "engine/services/Platform.h"
#include "framework/core/App.h"

namespace Utils {

namespace {
// A local static is built on first use, so the sink can be set even while other files' globals are
// being initialised.
OS::MessageSink& Sink() {
    static OS::MessageSink sink;
    return sink;
}

std::string& ApplicationId() {
    // Set by the game from its application configuration.
    static std::string id;
    return id;
}

// False covers both a refusal by the platform and a standard exception, so callers need one test
// before falling back.
bool StartIntent(const char* action, const std::string& data, const char* package) {
    try {
        return engine::Platform::Get().StartIntent({action, data, package});
    } catch (const std::exception& e) {
        engine::Log::Warning(std::string("Could not start intent: ") + e.what());
        return false;
    }
}

void OpenUrl(const std::string& url) {
    try {
        engine::Platform::Get().OpenUrl(url);
    } catch (const std::exception& e) {
        engine::Log::Warning("Could not open " + url + ": " + e.what());
    }
}
}  // namespace

std::string OS::PercentEncode(std::string_view text) {
    return engine::HttpClient::Encode(text);
}

// Catches everything, not just standard exceptions: a failed query reads as not installed.
bool OS::IsGameInstalled(const std::string& packageName) {
    try {
        return engine::Platform::Get().IsAppInstalled(packageName);
    } catch (...) {
        return false;
    }
}

void OS::OpenStorePage(const std::string& gameStoreSuffix) {
    // Encoded once for all branches, so characters in the id can't alter the address: "a&b=1"
    // becomes "a%26b%3D1".
    const std::string id = PercentEncode(gameStoreSuffix);
    switch (App::GetTargetStore()) {
        case App::Store::GOOGLE_PLAY:
            // The desktop has no market application: its web page is the store page.
            OpenUrl(GOOGLE_PLAY_WEB + id);
            break;
        case App::Store::CAFE_BAZAAR:
            if (!StartIntent(ACTION_VIEW, BAZAAR_DETAILS + id, BAZAAR_PACKAGE))
                OpenUrl(BAZAAR_WEB + id);
            break;
        case App::Store::MYKET:
            if (!StartIntent(ACTION_VIEW, MYKET_DETAILS + id, MYKET_PACKAGE))
                OpenUrl(MYKET_WEB + id);
            break;
        default:
            StartIntent("", "", "");  // no store to ask: fails, nothing opens
            break;
    }
}

// Works on this application's own id, so SetApplicationId must have run before. Unlike
// OpenStorePage, a failed intent gives a message instead of a web page.
void OS::OpenRatePage() {
    const std::string id = PercentEncode(GetApplicationId());
    switch (App::GetTargetStore()) {
        case App::Store::GOOGLE_PLAY:
            OpenUrl(GOOGLE_PLAY_WEB + id);
            break;
        case App::Store::CAFE_BAZAAR:
            // The address is the one OpenStorePage uses; the edit action alone makes this a
            // different request.
            if (!StartIntent(ACTION_EDIT, BAZAAR_DETAILS + id, BAZAAR_PACKAGE))
                ShowMessage(BAZAAR_NOT_INSTALLED);
            break;
        case App::Store::MYKET:
            if (!StartIntent(ACTION_VIEW, MYKET_COMMENT + id, MYKET_PACKAGE))
                ShowMessage(MYKET_NOT_INSTALLED);
            break;
        default:
            StartIntent("", "", "");
            break;
    }
}

void OS::SetMessageSink(MessageSink sink) {
    Sink() = std::move(sink);
}

void OS::ShowMessage(const std::string& message) {
    // Calling an empty std::function throws, so the test comes before the call.
    if (Sink()) {
        Sink()(message);
    } else {
        engine::Log::Info(message);
    }
}

void OS::SetApplicationId(std::string id) {
    ApplicationId() = std::move(id);
}

// Returns a reference to the stored string, so a later SetApplicationId changes what a holder of
// it sees.
const std::string& OS::GetApplicationId() {
    return ApplicationId();
}

}  // namespace Utils
