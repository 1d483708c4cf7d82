#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace engine {

struct HttpResponse;

struct RemoteConfigSettings {
    // https:// only; empty: no fetching, the cached and shipped values serve.
    std::string url;
    // A launch sooner than this after the last answered fetch uses the cache.
    double minFetchIntervalSeconds = 3600;
    // Documents longer than this are refused.
    size_t maxBytes = 64 * 1024;
    // The cache in the data folder (document, entity tag, time of the last fetch).
    std::filesystem::path cacheFile;
};

// The analytics service's remote configuration: a flat JSON object of values by key,
// fetched over HTTPS, cached atomically, layered over the shipped defaults. Listeners hear
// of new values on the main thread (at Start for the cached and shipped values, then once
// per fetched document that changed them).
class RemoteConfig {
public:
    static constexpr const char* CACHE_FILE_NAME = "remote_config.json";
    // Room in the cache beside the document (the entity tag, the time of the fetch).
    static constexpr size_t MAX_ENTITY_TAG_BYTES = 1024;
    static constexpr size_t MAX_CACHE_EXTRA_BYTES = MAX_ENTITY_TAG_BYTES + 1024;

    // The World's remote configuration.
    static RemoteConfig& Get();
    RemoteConfig() = default;
    ~RemoteConfig();
    RemoteConfig(const RemoteConfig&) = delete;
    RemoteConfig& operator=(const RemoteConfig&) = delete;

    // Layers the cache over `shippedDefaults` (an object of values), tells the listeners,
    // then fetches when one is due at `nowSeconds` (wall clock, epoch seconds).
    void Start(RemoteConfigSettings settings, nlohmann::json shippedDefaults, long long nowSeconds);
    // The value as text: a string value; the fallback (logged) for a value of another type;
    // the fallback when there is none.
    std::string GetString(const std::string& key, const std::string& fallback) const;
    // A number, or text holding only a number; anything else gives the fallback (logged).
    double GetNumber(const std::string& key, double fallback) const;
    bool Has(const std::string& key) const { return values_.contains(key); }

    using Listener = std::function<void()>;
    uint64_t Subscribe(Listener listener);
    void Unsubscribe(uint64_t id);

    // A document: a JSON object of at most `maxBytes` (as received and as the cache writes
    // it), nested at most 64 levels, keys not empty. False with the reason.
    static bool ParseDocument(std::string_view bytes, size_t maxBytes, nlohmann::json& out,
                              std::string& error);
    // The cache file's contents (at most `maxBytes` + MAX_CACHE_EXTRA_BYTES, its document
    // passing ParseDocument); false with the reason when unusable.
    struct Cache {
        nlohmann::json values = nlohmann::json::object();
        std::string etag;
        long long fetchedAt = 0;
    };
    static bool ParseCache(std::string_view bytes, size_t maxBytes, Cache& out, std::string& error);

    void ResetForTests();

private:
    void Layer();
    void Notify();
    void Fetch();
    void OnAnswer(const HttpResponse& response);
    bool WriteCache();

    RemoteConfigSettings settings_;
    nlohmann::json shipped_ = nlohmann::json::object();
    Cache cache_;
    nlohmann::json values_ = nlohmann::json::object();
    long long now_ = 0;
    uint64_t request_ = 0;
    std::map<uint64_t, Listener> listeners_;
    uint64_t nextListener_ = 1;
};

}  // namespace engine
