#pragma once

#include <cstddef>
#include <vector>

namespace engine {

// The newest records a stand-in service made (calls written to its file, sounds played), for
// tests to read back. Bounded: a long session must not keep every one in memory.
template <class T>
class RecentRecords {
public:
    static constexpr size_t CAPACITY = 256;

    // A ring over storage taken once: sounds are recorded all through a level, whose frames
    // allocate nothing.
    void Add(T record) {
        if (items_.capacity() < CAPACITY) items_.reserve(CAPACITY);
        if (items_.size() < CAPACITY) {
            items_.push_back(std::move(record));
            return;
        }
        items_[oldest_] = std::move(record);
        oldest_ = (oldest_ + 1) % CAPACITY;
    }
    std::vector<T> Copy() const {
        std::vector<T> out(items_.begin() + static_cast<std::ptrdiff_t>(oldest_), items_.end());
        out.insert(out.end(), items_.begin(),
                   items_.begin() + static_cast<std::ptrdiff_t>(oldest_));
        return out;
    }
    void Clear() {
        items_.clear();
        oldest_ = 0;
    }

private:
    std::vector<T> items_;
    size_t oldest_ = 0;
};

}  // namespace engine
