#pragma once

#include <cstddef>
#include <deque>
#include <vector>

namespace engine {

// The newest records a stand-in service made (calls written to its file, sounds played), for
// tests to read back. Bounded: a long session must not keep every one in memory.
template <class T>
class RecentRecords {
public:
    static constexpr size_t CAPACITY = 256;

    void Add(T record) {
        if (items_.size() == CAPACITY) items_.pop_front();
        items_.push_back(std::move(record));
    }
    std::vector<T> Copy() const { return {items_.begin(), items_.end()}; }
    void Clear() { items_.clear(); }

private:
    std::deque<T> items_;
};

}  // namespace engine
