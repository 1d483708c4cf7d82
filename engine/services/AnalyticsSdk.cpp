/*
 * Turns analytics calls into JSON objects tagged with a "kind". The event methods build the
 * object, and Append stamps it, keeps it in memory and hands it to the file appender. One mutex
 * guards both stores, and Recorded copies the memory side under the same lock.
 */
#include "engine/services/AnalyticsSdk.h"

#include "engine/core/Services.h"
#include "engine/storage/DataPaths.h"
#include "engine/time/Time.h"
#include "engine/time/WallClock.h"

namespace engine {

AnalyticsSdk& AnalyticsSdk::Get() {
    return WorldServices().Get<AnalyticsSdk>();
}

// The lock spans both stores, so memory and file receive lines in the same order. The stamps are
// taken before it, so lines from two threads may stand slightly out of time order.
void AnalyticsSdk::Append(nlohmann::json line) {
    line["t"] = Time::RealTimeSinceStartup();
    // Local wall-clock time (epoch seconds), so reports can tell days apart.
    line["ts"] = WallClock::Now();
    std::lock_guard lock(mutex_);
    recorded_.Add(line);
    file_.Append(DataPaths::Persistent() / "analytics.jsonl", line.dump());
}

void AnalyticsSdk::Initialize(const std::string& gameKeySetting) {
    // The event methods do not check this flag; events sent before Initialize are recorded too.
    initialized_ = true;
    // The key itself is account configuration; only whether one was set is recorded.
    Append({{"kind", "init"}, {"gameKeySet", !gameKeySetting.empty()}});
}

void AnalyticsSdk::DesignEvent(const std::string& eventId, double value) {
    Append({{"kind", "design"}, {"id", eventId}, {"value", value}});
}

void AnalyticsSdk::ProgressionEvent(const std::string& status, const std::string& progression,
                                    std::optional<int> progress) {
    nlohmann::json line = {{"kind", "progression"}, {"status", status}, {"id", progression}};
    // The key is left out when no progress was given, which keeps a real 0 distinct from none.
    if (progress) line["progress"] = *progress;
    Append(std::move(line));
}

void AnalyticsSdk::ResourceEvent(const std::string& flow, const std::string& currency,
                                 double amount, const std::string& itemType,
                                 const std::string& itemId) {
    // The quantity is stored as "amount", not "value"; the uploader's Row reads either one.
    Append({{"kind", "resource"},
            {"flow", flow},
            {"currency", currency},
            {"amount", amount},
            {"itemType", itemType},
            {"itemId", itemId}});
}

void AnalyticsSdk::ErrorEvent(const std::string& severity, const std::string& message) {
    Append({{"kind", "error"}, {"severity", severity}, {"message", message}});
}

void AnalyticsSdk::SetCustomDimension(int index, const std::string& value) {
    Append({{"kind", "dimension"}, {"index", index}, {"value", value}});
}

void AnalyticsSdk::PublisherEvent(const std::string& eventName, const std::string& value) {
    Append({{"kind", "publisher"}, {"name", eventName}, {"value", value}});
}

std::vector<nlohmann::json> AnalyticsSdk::Recorded() const {
    std::lock_guard lock(mutex_);
    return recorded_.Copy();
}

}  // namespace engine
