#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/RecentRecords.h"
#include "engine/storage/LineAppender.h"

namespace engine {

// Stand-in for the analytics service SDK: every call becomes one JSON object in
// <data-dir>/analytics.jsonl (kind, ids, values, a time stamp).
class AnalyticsSdk {
public:
    static AnalyticsSdk& Get();

    void Initialize(const std::string& gameKeySetting);
    bool IsInitialized() const { return initialized_; }
    void DesignEvent(const std::string& eventId, double value);
    // status: "Start", "Complete" or "Fail"; `progress` (0-100, how far the try got) is
    // recorded when given, so reports can average it per level.
    void ProgressionEvent(const std::string& status, const std::string& progression,
                          std::optional<int> progress = std::nullopt);
    // flow: "Source" or "Sink".
    void ResourceEvent(const std::string& flow, const std::string& currency, double amount,
                       const std::string& itemType, const std::string& itemId);
    void ErrorEvent(const std::string& severity, const std::string& message);
    void SetCustomDimension(int index, const std::string& value);
    // A publisher SDK event forwarded as it is.
    void PublisherEvent(const std::string& eventName, const std::string& value);

    // Tests: the newest records (at most RecentRecords<nlohmann::json>::CAPACITY).
    std::vector<nlohmann::json> Recorded() const;

private:
    void Append(nlohmann::json line);
    bool initialized_ = false;
    mutable std::mutex mutex_;
    RecentRecords<nlohmann::json> recorded_;
    LineAppender file_;  // analytics.jsonl
};

}  // namespace engine
