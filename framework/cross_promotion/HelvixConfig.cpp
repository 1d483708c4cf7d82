/*
 * Fills the cross-promotion settings from a content object. The simple settings are read by key
 * straight into their fields, while the list of default games is checked by hand and each entry
 * reads itself through a reader of its own.
 */
#include "framework/cross_promotion/HelvixConfig.h"

void HelvixConfig::Read(engine::FieldReader& r) {
    r.Optional("enable", enable);
    r.Optional("online", online);
    r.Optional("defaultStorePath", defaultStorePath);
    r.Optional("defaultDownloadPath", defaultDownloadPath);
    r.Optional("configUrl", configUrl);
    r.Optional("localStoresConfigUrl", localStoresConfigUrl);
    r.Optional("configTimeoutSeconds", configTimeoutSeconds);
    r.Optional("downloadTimeoutSeconds", downloadTimeoutSeconds);
    r.Optional("downloadStallSeconds", downloadStallSeconds);
    if (r.Has("defaultAdData")) {
        const auto& list = r.Raw("defaultAdData");
        if (!list.is_array()) r.Fail("defaultAdData", "expected an array of entries");
        for (size_t i = 0; i < list.size(); ++i) {
            if (!list[i].is_object())
                r.Fail("defaultAdData", "item " + std::to_string(i) + ": expected an object");
            // The index is part of the path, so the second entry is read under one ending in
            // ".defaultAdData[1]".
            engine::FieldReader item(list[i], r.File(),
                                     r.ObjectPath() + ".defaultAdData[" + std::to_string(i) + "]",
                                     nullptr);
            Helvix::AdData d;
            d.Read(item);
            // Entries are added to what the list already holds.
            defaultAdData.push_back(std::move(d));
        }
    }
}
