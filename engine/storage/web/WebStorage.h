#pragma once

#include <functional>
#include <string>

namespace engine {

// The data folder lives in the page's memory file system and is kept in IndexedDB by
// syncs. A sync asked for while one runs starts when that one ends (one covers every
// write before it); each caller hears when the sync that covers its write ended.
class WebStorage {
public:
    using Done = std::function<void(const std::string& error)>;
    // Makes FileWriteWorker count a write as done only once a sync kept it.
    static void Install();
    static void Sync(Done done = nullptr);
    // No sync is running or waiting.
    static bool Idle();
};

}  // namespace engine
