/*
 * Sends the game's analytics through one SDK object and feeds a background uploader that delivers
 * the event file. On the first run it queues the SDK's initialisation, subscribes to level start,
 * win and fail events, and starts the upload if its settings can be read. After that each frame
 * drives the uploader, and destruction detaches the pause listener before stopping it. The static
 * helpers need no instance: they turn a game action into a colon-joined event name, or into a gem
 * resource event, and pass it straight to the SDK.
 */
#include "framework/core/Analytics.h"

#include "engine/content/Content.h"
#include "engine/log/Log.h"
#include "engine/services/AnalyticsSdk.h"
#include "engine/services/AnalyticsUploader.h"
#include "engine/services/Platform.h"
#include "engine/storage/DataPaths.h"
#include "engine/time/Time.h"
#include "framework/core/EventManager.h"
#include "framework/core/ResourceManager.h"

namespace {
engine::AnalyticsSdk& Sdk() {
    return engine::AnalyticsSdk::Get();
}
}  // namespace

void Analytics::OnFirstRun() {
    // Goes through the loading queue rather than running here, so ResourceManager's instance must
    // already exist when this component first runs.
    ResourceManager::instance->AddToLoadingQueue([] { Sdk().Initialize(""); }, "Analytics", true);
    auto* bus = EventManager::instance;
    bus->AddListener<Events::Progression::Start>(this, [this] { SendProgression("Start"); });
    bus->AddListener<Events::Progression::Win>(this, [this] { SendProgression("Complete"); });
    // A fail is the one progression event that carries a number, the percentage reached; start and
    // win leave it unset.
    bus->AddListener<Events::Progression::Fail>(this, [this](const Events::Progression::Fail& e) {
        SendProgression("Fail", e.progressPercent);
    });
    StartUpload();
}

void Analytics::StartUpload() {
    engine::AnalyticsUploadSettings s;
    try {
        engine::Assets::Read(UPLOAD_SETTINGS_ASSET, [&](engine::FieldReader& r) {
            r.Optional("url", s.url);
            r.Optional("table", s.table);
            // Read through an int seeded with the current default, because the setting itself is a
            // size_t. Zero or a negative number keeps the default: -5 cast directly would become
            // an enormous batch size.
            int lines = static_cast<int>(s.batchLines);
            if (r.Optional("batchLines", lines) && lines > 0)
                s.batchLines = static_cast<size_t>(lines);
            r.Optional("intervalSeconds", s.intervalSeconds);
            r.Optional("retrySeconds", s.retrySeconds);
            r.Optional("maxRetrySeconds", s.maxRetrySeconds);
        });
    } catch (const engine::ContentError& e) {
        // Missing or malformed settings cost just the upload: the game carries on, the uploader is
        // not started and pauseListener_ stays 0.
        engine::Log::Warning(e.Line());
        return;
    }
    s.outbox = engine::DataPaths::Persistent() / "analytics.jsonl";
    s.stateFile = engine::DataPaths::Persistent() / engine::AnalyticsUploader::STATE_FILE_NAME;
    // The settings are moved away here, so s must not be read afterwards. When Start returns false
    // no pause listener is added, which leaves nothing for OnDestroyed to remove.
    if (!engine::AnalyticsUploader::Get().Start(std::move(s))) return;
    // In the background the last lines go out before the system may end the process.
    pauseListener_ = engine::Platform::Get().AddPauseListener(
        [](bool paused) { engine::AnalyticsUploader::Get().SetPaused(paused); });
}

void Analytics::OnFrame() {
    engine::AnalyticsUploader::Get().Update(engine::Time::RealTimeSinceStartup());
}

void Analytics::OnDestroyed() {
    // Zero means that no listener was registered. The listener goes first, so that a pause
    // arriving later can't reach the uploader after it was stopped.
    if (pauseListener_) engine::Platform::Get().RemovePauseListener(pauseListener_);
    pauseListener_ = 0;
    engine::AnalyticsUploader::Get().Stop();
}

void Analytics::SendProgression(const char* status, std::optional<int> progress) {
    // The level id comes from the game's extension object; while there is none, the event is
    // dropped instead of being sent without a level.
    if (!AnalyticsExtensionsBase::instance) return;
    Sdk().ProgressionEvent(status, AnalyticsExtensionsBase::instance->GetCurrentLevelId(),
                           progress);
}

void Analytics::SendCustomEvent(const std::string& d1, float value) {
    Sdk().DesignEvent(d1, value);
}
void Analytics::SendCustomEvent(const std::string& d1, const std::string& d2, float value) {
    // The parts form one hierarchical name, so "GUI", "Button" and "Play" in the longer overloads
    // become "GUI:Button:Play". A colon inside a part would add another level.
    Sdk().DesignEvent(d1 + ":" + d2, value);
}
void Analytics::SendCustomEvent(const std::string& d1, const std::string& d2, const std::string& d3,
                                float value) {
    Sdk().DesignEvent(d1 + ":" + d2 + ":" + d3, value);
}
void Analytics::SendCustomEvent(const std::string& d1, const std::string& d2, const std::string& d3,
                                const std::string& d4, float value) {
    Sdk().DesignEvent(d1 + ":" + d2 + ":" + d3 + ":" + d4, value);
}

void Analytics::OnButtonPressed(const std::string& name) {
    SendCustomEvent("GUI", "Button", name, 1);
}
void Analytics::AddScreenTime(const std::string& name, float time) {
    SendCustomEvent("GUI", "ScreenTime", name, time);
}
void Analytics::OnShare() {
    SendCustomEvent("Social", "Share", 1);
}
void Analytics::OnInstagram() {
    SendCustomEvent("Social", "Instagram", 1);
}
void Analytics::OnPreferenceChange(const std::string& preference, bool state) {
    // The state becomes the last part of the name, so switching a preference on and off counts as
    // two separate events, each with the value 1.
    SendCustomEvent("Preferences", preference, state ? "On" : "Off", 1);
}
void Analytics::OnPreferenceChange(const std::string& preference, const std::string& value) {
    SendCustomEvent("Preferences", preference, value, 1);
}
void Analytics::OnRewardedAdRequest(const std::string& zone) {
    SendCustomEvent("Monetization", "RewardedAd", zone, "Request", 1);
}
void Analytics::OnRewardedAdLoad(const std::string& zone) {
    SendCustomEvent("Monetization", "RewardedAd", zone, "Load", 1);
}
void Analytics::OnRewardedAdStart(const std::string& zone) {
    SendCustomEvent("Monetization", "RewardedAd", zone, "Start", 1);
}
void Analytics::OnRewardedAdFinish(const std::string& zone) {
    SendCustomEvent("Monetization", "RewardedAd", zone, "Finish", 1);
}
void Analytics::OnInterstitialAdRequest() {
    SendCustomEvent("Monetization", "InterstitialAd", "Request", 1);
}
void Analytics::OnInterstitialAdLoad() {
    SendCustomEvent("Monetization", "InterstitialAd", "Load", 1);
}
void Analytics::OnInterstitialAdStart() {
    SendCustomEvent("Monetization", "InterstitialAd", "Start", 1);
}
void Analytics::OnError(const std::string& message) {
    Sdk().ErrorEvent("error", message);
}

void Analytics::OnEarnGems(int amount, GemSource source) {
    // Indexed by the GemSource value minus one, so the order must follow the enum: SOCIAL is 7 and
    // picks ids[6], "Social". A new source needs an entry here and a higher upper bound below.
    static const char* const ids[] = {"LevelReward", "ChallengeReward", "Bonus",  "BonusAd",
                                      "Ad",          "Chest",           "Social", "Roulette"};
    int i = static_cast<int>(source);
    // An int cast to the enum can hold any number; values outside 1 to 8 are ignored, which keeps
    // the index within the table.
    if (i < 1 || i > 8) return;
    Sdk().ResourceEvent("Source", "Gem", amount, "Default", ids[i - 1]);
}

void Analytics::OnSpendGems(int amount, GemSink sink) {
    // Sinks other than SKIN are dropped, so a new one has to be given its own item name here
    // before it is reported.
    if (sink != GemSink::SKIN) return;
    Sdk().ResourceEvent("Sink", "Gem", amount, "Default", "Skin");
}

void CalvaronApiAnalytics::NewEvent(const std::string& eventName, const std::string& value) {
    Sdk().PublisherEvent(eventName, value);
}
