#pragma once

#include <cstdint>
#include <string>

#include "engine/core/Component.h"
#include "engine/routine/Routine.h"
#include "framework/core/SingleInstance.h"

// The analytics service's remote configuration for the game: values by key, and
// Events.Analytics.RemoteConfigReceived once per notice of new values, never before the
// boot loading queue is done.
class RemoteConfigManager : public SingleInstance<RemoteConfigManager> {
public:
    // Shipped values, used until a document is cached (content/Config).
    static constexpr const char* DEFAULTS_ASSET = "RemoteConfigDefaults";
    // Endpoint, minimum fetch interval and size limit (content/Config).
    static constexpr const char* SETTINGS_ASSET = "RemoteConfig";

    void OnCreated() override;
    void OnFirstRun() override;
    void OnDestroyed() override;

    // The value for the key, or defaultValue when there is none or it is not a text.
    static std::string GetConfig(const std::string& key, const std::string& defaultValue);
    // The value read as a number; defaultValue when there is none or it is not a number.
    static double GetConfigNumber(const std::string& key, double defaultValue);

private:
    void OnValuesUpdated();
    engine::Routine Deliver();

    uint64_t subscription_ = 0;
    engine::RoutineHandle delivery_ = 0;
    bool started_ = false;
};
