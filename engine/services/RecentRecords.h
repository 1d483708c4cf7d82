#pragma once

#include <cstddef>
#include <deque>
#include <vector>

#include <nlohmann/json.hpp>

namespace engine {

// The newest records a stand-in service wrote to its file, for tests to read back. Bounded:
// the file is the whole record, and a long session must not keep every line in memory too.
class RecentRecords {
public:
    static constexpr size_t CAPACITY = 256;

    void Add(nlohmann::json record) {
        if (items_.size() == CAPACITY) items_.pop_front();
        items_.push_back(std::move(record));
    }
    std::vector<nlohmann::json> Copy() const { return {items_.begin(), items_.end()}; }
    void Clear() { items_.clear(); }

private:
    std::deque<nlohmann::json> items_;
};

}  // namespace engine
