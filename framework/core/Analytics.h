/*
 * Declares the static calls with which game code reports events, and the component whose lifetime
 * runs the uploader behind them. The game supplies the current level's id by implementing the
 * extension interface, which is asked each time a progression event is sent. Publisher events have
 * a separate entry point that takes a plain name and value.
 */
#pragma once

#include <optional>
#include <string>

#include "engine/core/Component.h"
#include "framework/core/SingleInstance.h"

// Lets the game name the level that progression events carry.
class AnalyticsExtensionsBase : public SingleInstance<AnalyticsExtensionsBase> {
public:
    // Called at the moment of sending, so it must already name the level that the start, win or
    // fail belongs to.
    virtual std::string GetCurrentLevelId() = 0;
};

// The single gateway to the analytics service.
class Analytics : public engine::Component {
public:
    // The numbers matter: OnEarnGems uses them as one-based positions in its table of names, so
    // reordering or inserting values changes what is reported.
    enum class GemSource : int {
        LEVEL_REWARD = 1,
        CHALLENGE_REWARD = 2,
        BONUS = 3,
        BONUS_AD = 4,
        AD = 5,
        CHEST = 6,
        SOCIAL = 7,
        ROULETTE = 8
    };
    enum class GemSink : int { SKIN = 0 };

    // "AnalyticsUpload" (content/Config): the collector analytics.jsonl is sent to.
    static constexpr const char* UPLOAD_SETTINGS_ASSET = "AnalyticsUpload";

    void OnFirstRun() override;
    void OnFrame() override;
    void OnDestroyed() override;

    // The overloads differ in how many name parts they take, from one to four, going from the
    // general to the specific; the value comes last.
    static void SendCustomEvent(const std::string& d1, float value);
    static void SendCustomEvent(const std::string& d1, const std::string& d2, float value);
    static void SendCustomEvent(const std::string& d1, const std::string& d2, const std::string& d3,
                                float value);
    static void SendCustomEvent(const std::string& d1, const std::string& d2, const std::string& d3,
                                const std::string& d4, float value);
    static void OnButtonPressed(const std::string& name);
    static void AddScreenTime(const std::string& name, float time);
    static void OnShare();
    static void OnInstagram();
    static void OnPreferenceChange(const std::string& preference, bool state);
    static void OnPreferenceChange(const std::string& preference, const std::string& value);
    // Keeps string literals from choosing the bool overload.
    static void OnPreferenceChange(const std::string& preference, const char* value) {
        // The explicit std::string selects the overload above. Passing the pointer on unchanged
        // would choose this same function again and recurse without end.
        OnPreferenceChange(preference, std::string(value));
    }
    static void OnRewardedAdRequest(const std::string& zoneName);
    static void OnRewardedAdLoad(const std::string& zoneName);
    static void OnRewardedAdStart(const std::string& zoneName);
    static void OnRewardedAdFinish(const std::string& zoneName);
    static void OnInterstitialAdRequest();
    static void OnInterstitialAdLoad();
    static void OnInterstitialAdStart();
    static void OnError(const std::string& message);
    static void OnEarnGems(int amount, GemSource source);
    static void OnSpendGems(int amount, GemSink sink);

private:
    void SendProgression(const char* status, std::optional<int> progress = std::nullopt);
    void StartUpload();

    // Handle of the pause listener, or 0 when the upload was not started.
    int pauseListener_ = 0;
};

// The publisher SDK's event endpoint: the game reports level start, win and fail.
class CalvaronApiAnalytics {
public:
    static void NewEvent(const std::string& eventName, const std::string& value);
};
