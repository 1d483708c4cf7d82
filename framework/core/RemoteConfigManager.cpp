/*
 * Connects the engine's remote configuration to game events. It subscribes at creation, hands
 * settings, default values and a cache path to the service on first run, and the static getters
 * read straight from that service. Each notice restarts a single delivery routine, which waits
 * until boot loading is done and then raises the event.
 */
#include "framework/core/RemoteConfigManager.h"

#include "engine/content/Content.h"
#include "engine/log/Log.h"
#include "engine/services/RemoteConfig.h"
#include "engine/storage/DataPaths.h"
#include "engine/time/WallClock.h"
#include "framework/core/EventManager.h"
#include "framework/core/ResourceManager.h"

namespace {
engine::RemoteConfig& Sdk() {
    return engine::RemoteConfig::Get();
}
}  // namespace

void RemoteConfigManager::OnCreated() {
    subscription_ = Sdk().Subscribe([this] { OnValuesUpdated(); });
}

// The subscription's lambda holds `this`, so it must go before the object does.
void RemoteConfigManager::OnDestroyed() {
    Sdk().Unsubscribe(subscription_);
}

void RemoteConfigManager::OnFirstRun() {
    engine::RemoteConfigSettings settings;
    engine::Json defaults = engine::Json::object();
    try {
        engine::Assets::Read(SETTINGS_ASSET, [&](engine::FieldReader& r) {
            r.Optional("url", settings.url);
            r.Optional("minFetchIntervalSeconds", settings.minFetchIntervalSeconds);
            int maxBytes = static_cast<int>(settings.maxBytes);
            if (r.Optional("maxBytes", maxBytes) && maxBytes > 0)
                settings.maxBytes = static_cast<size_t>(maxBytes);
        });
        // Both reads share one try: if the settings fail, the defaults stay an empty object, and
        // Start still runs with what was filled in.
        defaults = engine::Assets::Load(DEFAULTS_ASSET);
    } catch (const engine::ContentError& e) {
        engine::Log::Warning(e.Line());
    }
    settings.cacheFile = engine::DataPaths::Persistent() / engine::RemoteConfig::CACHE_FILE_NAME;
    started_ = true;
    Sdk().Start(std::move(settings), std::move(defaults), engine::WallClock::Now());
}

std::string RemoteConfigManager::GetConfig(const std::string& key,
                                           const std::string& defaultValue) {
    return Sdk().GetString(key, defaultValue);
}

double RemoteConfigManager::GetConfigNumber(const std::string& key, double defaultValue) {
    return Sdk().GetNumber(key, defaultValue);
}

void RemoteConfigManager::OnValuesUpdated() {
    // Several notices during boot give one event after the loading queue.
    if (delivery_) StopRoutine(delivery_);
    delivery_ = StartRoutine(Deliver());
}

engine::Routine RemoteConfigManager::Deliver() {
    while (true) {
        co_await engine::EndOfFrame();
        if (ResourceManager::instance && ResourceManager::instance->IsLoadingDone()) break;
    }
    // Cleared before the call, so a notice raised by a listener starts a new delivery and does not
    // stop this running one.
    delivery_ = 0;
    EventManager::instance->Call<Events::Analytics::RemoteConfigReceived>();
}
