#pragma once

#include <string>
#include <vector>

#include "engine/content/Content.h"
#include "framework/cross_promotion/HelvixCatalogue.h"

// The cross-promotion settings of the build (content/Config/HelvixConfig.json).
struct HelvixConfig {
    bool enable = true;
    bool online = true;
    std::string defaultStorePath;
    std::string defaultDownloadPath;
    std::vector<Helvix::AdData> defaultAdData;
    // The configuration endpoints (".../configs"): one for builds for the local stores
    // (CafeBazaar, Myket), one for the others. Empty: no configuration request.
    std::string configUrl;
    std::string localStoresConfigUrl;
    // Longest wait for the configuration answer and for one video, connecting included.
    double configTimeoutSeconds = 30;
    double downloadTimeoutSeconds = 300;
    // A video whose bytes stop coming for this long is given up (tried again later).
    double downloadStallSeconds = 30;

    bool Enable() const { return enable; }
    bool Online() const { return online; }
    const std::string& DefaultStorePath() const { return defaultStorePath; }
    const std::string& DefaultDownloadPath() const { return defaultDownloadPath; }
    const std::vector<Helvix::AdData>& DefaultAdData() const { return defaultAdData; }

    void Read(engine::FieldReader& r);
};
