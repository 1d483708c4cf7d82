/*
 * Numbers service slots across all tables and empties a table newest first, nulling each slot
 * before its service is destroyed.
 */
#include "engine/core/Services.h"

#include <atomic>

namespace engine {

size_t ServiceTable::NewIndex() {
    static std::atomic<size_t> next{0};
    return next++;
}

void ServiceTable::Clear() {
    while (!order_.empty()) {
        std::unique_ptr<Holder> last = std::move(order_.back());
        order_.pop_back();
        slots_[last->index] = nullptr;
        last.reset();
    }
    slots_.clear();
}

}  // namespace engine
