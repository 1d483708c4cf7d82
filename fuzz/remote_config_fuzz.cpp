// Feeds arbitrary bytes to the remote configuration document and cache readers. Checks: no
// crash, the size and nesting limits hold (as sent and as the cache writes it), an accepted
// document is an object without empty keys that the cache reads back, and every value reads
// as text and as a number without throwing.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/log/Log.h"
#include "engine/services/RemoteConfig.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::Log::SetStderrEnabled(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    constexpr size_t LIMIT = 4096;
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    nlohmann::json doc;
    std::string error;
    if (engine::RemoteConfig::ParseDocument(bytes, LIMIT, doc, error)) {
        if (size > LIMIT || !doc.is_object() || doc.dump().size() > LIMIT) std::abort();
        for (auto& [key, value] : doc.items())
            if (key.empty()) std::abort();
        // What the cache would hold reads back as the same document.
        nlohmann::json written = {{"values", doc}, {"etag", ""}, {"fetchedAt", 1}};
        engine::RemoteConfig::Cache back;
        if (!engine::RemoteConfig::ParseCache(written.dump(), LIMIT, back, error) ||
            back.values != doc)
            std::abort();
        auto& config = engine::RemoteConfig::Get();
        config.ResetForTests();
        config.Start({}, doc, 0);
        for (auto& [key, value] : doc.items()) {
            (void)config.GetString(key, "fallback");
            (void)config.GetNumber(key, 1.5);
        }
    } else if (error.empty()) {
        std::abort();
    }
    engine::RemoteConfig::Cache cache;
    if (engine::RemoteConfig::ParseCache(bytes, LIMIT, cache, error) && !cache.values.is_object())
        std::abort();
    return 0;
}
