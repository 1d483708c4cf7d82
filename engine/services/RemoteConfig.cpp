/*
 * Answers key lookups from values_, a merge of the shipped defaults with the last fetched document
 * laid over them. Start loads the cached document, merges, tells the listeners and, when a fetch
 * is due, sends one request whose answer comes back through OnAnswer. An accepted document
 * replaces the cached one, is written to disk and merged again, while a failed or refused one
 * leaves everything as it was. Before Start has run, lookups give their fallbacks.
 */
#include "engine/services/RemoteConfig.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "engine/content/JsonParse.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/net/HttpClient.h"
#include "engine/storage/BoundedRead.h"
#include "engine/storage/DataPaths.h"

namespace engine {

namespace {
void Warn(const std::string& text) {
    Log::Warning("Remote configuration: " + text);
}

const char* TypeName(const nlohmann::json& j) {
    return j.type_name();
}

// An entity tag that fits the cache's spare room and can go back into a header.
bool IsUsableEntityTag(const std::string& tag) {
    if (tag.size() > RemoteConfig::MAX_ENTITY_TAG_BYTES) return false;
    // Control characters are refused because a CR or LF would end the header line the tag is sent
    // in. The loop variable is unsigned, as a signed char would make bytes from 0x80 up negative
    // and refuse them too.
    for (unsigned char c : tag)
        if (c < 0x20 || c == 0x7f) return false;
    return true;
}
}  // namespace

RemoteConfig& RemoteConfig::Get() {
    return WorldServices().Get<RemoteConfig>();
}

// The request's callback captures this object, so an open request must not outlive it.
RemoteConfig::~RemoteConfig() {
    if (request_) HttpClient::Get().Cancel(request_);
}

// Writes `out` only on success, so callers may pass a live value and keep it on failure.
bool RemoteConfig::ParseDocument(std::string_view bytes, size_t maxBytes, nlohmann::json& out,
                                 std::string& error) {
    if (bytes.size() > maxBytes) {
        error = "document of " + std::to_string(bytes.size()) + " bytes is over the limit of " +
                std::to_string(maxBytes);
        return false;
    }
    std::string why;
    std::optional<nlohmann::json> parsed = ParseJson(bytes, why);
    if (!parsed) {
        // rfind with position 0 is a prefix test, which lets ParseJson's depth message read on as
        // a sentence.
        error = why.rfind("nested deeper", 0) == 0 ? "document is " + why
                                                   : "document is not valid JSON (" + why + ")";
        return false;
    }
    nlohmann::json& j = *parsed;
    if (!j.is_object()) {
        error = std::string("document is a JSON ") + TypeName(j) + ", not an object";
        return false;
    }
    for (auto& [key, value] : j.items()) {
        (void)value;
        // Checks the top level only; keys inside nested objects are not looked at.
        if (key.empty()) {
            error = "document has an empty key";
            return false;
        }
    }
    // The cache holds the document as written here; it must read back under the same limit.
    if (size_t written = j.dump().size(); written > maxBytes) {
        // A document that fits as received can grow when written: 1e2 takes three bytes and is
        // dumped as 100.0.
        error = "document of " + std::to_string(written) + " bytes once written is over the " +
                "limit of " + std::to_string(maxBytes);
        return false;
    }
    out = std::move(j);
    return true;
}

// The document decides whether the cache is usable. A bad tag or time is merely left at its
// default, which costs an unconditional or an earlier fetch but no values.
bool RemoteConfig::ParseCache(std::string_view bytes, size_t maxBytes, Cache& out,
                              std::string& error) {
    // The cache holds one document plus two small fields.
    if (bytes.size() > maxBytes + MAX_CACHE_EXTRA_BYTES) {
        error = "cache of " + std::to_string(bytes.size()) + " bytes is over the limit of " +
                std::to_string(maxBytes + MAX_CACHE_EXTRA_BYTES);
        return false;
    }
    std::string why;
    std::optional<nlohmann::json> parsed = ParseJson(bytes, why);
    if (!parsed) {
        error = "cache is unreadable (" + why + ")";
        return false;
    }
    if (!parsed->is_object()) {
        error = "cache is not a JSON object";
        return false;
    }
    const nlohmann::json& j = *parsed;
    Cache c;
    auto values = j.find("values");
    if (values == j.end() || !values->is_object()) {
        error = "cache has no \"values\" object";
        return false;
    }
    // Written out again so that the document passes the same checks as a fetched one. With a limit
    // of 65536 bytes the file may hold 67584, yet the document alone must stay within 65536.
    std::string dumped = values->dump();
    if (!ParseDocument(dumped, maxBytes, c.values, error)) return false;
    if (auto e = j.find("etag"); e != j.end() && e->is_string() && IsUsableEntityTag(*e))
        c.etag = e->get<std::string>();
    if (auto t = j.find("fetchedAt"); t != j.end() && t->is_number_integer())
        c.fetchedAt = t->get<long long>();
    out = std::move(c);
    return true;
}

void RemoteConfig::Start(RemoteConfigSettings settings, nlohmann::json shippedDefaults,
                         long long nowSeconds) {
    // On a second Start the old answer must not land in the new settings and cache. Listeners stay
    // subscribed.
    if (request_) HttpClient::Get().Cancel(request_);
    request_ = 0;
    settings_ = std::move(settings);
    shipped_ = shippedDefaults.is_object() ? std::move(shippedDefaults) : nlohmann::json::object();
    now_ = nowSeconds;
    cache_ = Cache{};
    std::error_code ec;
    if (!settings_.cacheFile.empty()) {
        // There are three outcomes: a missing file is passed over silently, an unreadable one is
        // warned about, and one that was read goes on to ParseCache.
        std::string bytes, error;
        bool missing = false;
        // A cache from an older build may be any size: it is never read whole to find out.
        if ((!ReadRegularFile(settings_.cacheFile, settings_.maxBytes + MAX_CACHE_EXTRA_BYTES,
                              bytes, error, &missing) &&
             !missing) ||
            (!missing && !ParseCache(bytes, settings_.maxBytes, cache_, error))) {
            Warn(settings_.cacheFile.filename().string() + " ignored: " + error);
            cache_ = Cache{};
        }
    }
    // The merge comes first because listeners read the values while being told. Both steps run
    // even when no fetch follows.
    Layer();
    Notify();

    if (settings_.url.empty()) return;
    if (!HttpClient::IsHttpsUrl(settings_.url)) {
        Warn("the endpoint must be an https:// URL; not fetching from \"" + settings_.url + "\"");
        return;
    }
    // With an interval of 3600 and a last fetch at 1000, a start at 4599 uses the cache and one at
    // 4600 fetches. Zero means no fetch time is known.
    bool due = cache_.fetchedAt == 0 ||
               static_cast<double>(now_ - cache_.fetchedAt) >= settings_.minFetchIntervalSeconds ||
               now_ < cache_.fetchedAt;  // a clock set back never stops fetching for good
    if (due) Fetch();
}

// Rebuilds from the shipped values, not from the previous merge, so a key dropped from a newer
// document returns to its default. A value that is itself an object is replaced whole, not merged.
void RemoteConfig::Layer() {
    values_ = shipped_;
    for (auto& [key, value] : cache_.values.items()) values_[key] = value;
}

void RemoteConfig::Notify() {
    // A listener may unsubscribe itself or others while being told.
    auto copy = listeners_;
    // The copy keeps the iteration valid, and the lookup in the live map skips a listener removed
    // during this round. One added meanwhile waits for the next round.
    for (auto& [id, listener] : copy)
        if (listeners_.contains(id)) listener();
}

void RemoteConfig::Fetch() {
    HttpRequest request;
    request.url = settings_.url;
    request.maxBytes = settings_.maxBytes;
    request.headers.emplace_back("Accept", "application/json");
    if (!cache_.etag.empty()) request.headers.emplace_back("If-None-Match", cache_.etag);
    request_ = HttpClient::Get().Send(std::move(request), [this](HttpResponse response) {
        // Cleared before the answer is handled: a listener may call Start, and clearing afterwards
        // would lose the id of the request begun there.
        request_ = 0;
        OnAnswer(response);
    });
}

void RemoteConfig::OnAnswer(const HttpResponse& response) {
    // The server confirms the tag we sent, so the values stand and only the fetch time moves on.
    if (response.status == 304) {
        cache_.fetchedAt = now_;
        WriteCache();
        return;
    }
    // The fetch time is left alone, here and for a refused document, so the next Start does not
    // count the failure as a fetch.
    if (response.status != 200) {
        Warn(response.Answered()
                 ? "fetch answered HTTP " + std::to_string(response.status) + "; values kept"
                 : "fetch failed (" + response.error + "); values kept");
        return;
    }
    nlohmann::json document;
    std::string error;
    if (!ParseDocument(response.body, settings_.maxBytes, document, error)) {
        Warn("fetched " + error + "; values kept");
        return;
    }
    cache_.values = std::move(document);
    cache_.etag = response.Header("etag");
    // The document is still good without its tag; the next fetch just goes out without
    // If-None-Match.
    if (!IsUsableEntityTag(cache_.etag)) cache_.etag.clear();
    // This is the time given to Start, not the moment the answer arrived.
    cache_.fetchedAt = now_;
    WriteCache();
    // Compares the merged values, so a document that only repeats shipped defaults tells nobody.
    nlohmann::json before = values_;
    Layer();
    if (values_ != before) Notify();
}

// Stores the fetched document and not the merge, so defaults changed in a later build still show
// through. OnAnswer ignores a failure: the new values then serve from memory for this run.
bool RemoteConfig::WriteCache() {
    if (settings_.cacheFile.empty()) return false;
    nlohmann::json j = {
        {"values", cache_.values}, {"etag", cache_.etag}, {"fetchedAt", cache_.fetchedAt}};
    std::string error;
    if (!WriteFileAtomic(settings_.cacheFile, j.dump() + "\n", &error)) {
        Warn("cache not written: " + error);
        return false;
    }
    return true;
}

// Numbers and booleans are not converted to text; they give the fallback.
std::string RemoteConfig::GetString(const std::string& key, const std::string& fallback) const {
    auto it = values_.find(key);
    if (it == values_.end()) return fallback;
    if (it->is_string()) return it->get<std::string>();
    Warn("\"" + key + "\" is a " + TypeName(*it) + ", not a text; using \"" + fallback + "\"");
    return fallback;
}

double RemoteConfig::GetNumber(const std::string& key, double fallback) const {
    auto it = values_.find(key);
    if (it == values_.end()) return fallback;
    if (it->is_number()) return it->get<double>();
    if (it->is_string()) {
        const std::string& s = it->get_ref<const std::string&>();
        char* end = nullptr;
        errno = 0;
        // The whole text must be consumed: "12x" stops at the x and is refused. errno catches
        // "1e999", and isfinite catches "inf" and "nan", which strtod accepts.
        double v = s.empty() ? 0 : std::strtod(s.c_str(), &end);
        if (!s.empty() && errno == 0 && end == s.c_str() + s.size() && std::isfinite(v)) return v;
    }
    // Dumped as JSON, a text keeps its quotes, so the log tells "12x" from a bare value.
    Warn("\"" + key + "\" is not a number (" + it->dump() + "); using " +
         nlohmann::json(fallback).dump());
    return fallback;
}

// Ids start at 1 and only go up, and the map is ordered by id, so listeners are told in the order
// they subscribed.
uint64_t RemoteConfig::Subscribe(Listener listener) {
    uint64_t id = nextListener_++;
    listeners_[id] = std::move(listener);
    return id;
}

void RemoteConfig::Unsubscribe(uint64_t id) {
    listeners_.erase(id);
}

// The id counter is kept, so an id from before the reset cannot remove a later listener.
void RemoteConfig::ResetForTests() {
    if (request_) HttpClient::Get().Cancel(request_);
    request_ = 0;
    settings_ = {};
    shipped_ = values_ = nlohmann::json::object();
    cache_ = Cache{};
    listeners_.clear();
}

}  // namespace engine
