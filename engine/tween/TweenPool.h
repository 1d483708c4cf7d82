#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/log/Log.h"
#include "engine/tween/TweenSlots.h"

namespace engine::tweening {

// Fixed-size chunks keep slots at stable addresses while the pool grows.
template <class Slot>
class Pool {
public:
    static constexpr uint32_t kChunk = 64;

    Slot& At(uint32_t i) { return chunks_[i / kChunk][i % kChunk]; }
    size_t Size() const { return chunks_.size() * kChunk; }
    size_t Requested() const { return requested_; }

    void Reserve(size_t n) {
        requested_ = n;
        warned_ = false;
        while (Size() < n) AddChunk();
    }
    // Returns the index of a free slot, growing when none is left.
    uint32_t Acquire(const char* what) {
        if (free_.empty()) {
            if (requested_ > 0 && !warned_) {
                warned_ = true;
                Log::Warning("Tweens: more than " + std::to_string(Size()) + " " + what +
                             " alive; growing the pool");
            }
            AddChunk();
        }
        uint32_t i = free_.back();
        free_.pop_back();
        return i;
    }
    // Released slots are reused only after Flush, so code still running on them is safe.
    void Release(uint32_t i) { pending_.push_back(i); }
    void Flush() {
        for (uint32_t i : pending_) {
            At(i).Reset();
            free_.push_back(i);
        }
        pending_.clear();
    }
    template <class Fn>
    void ForEachLive(Fn&& fn) {
        for (size_t i = 0; i < Size(); ++i)
            if (At(static_cast<uint32_t>(i)).state == SlotState::Live)
                fn(At(static_cast<uint32_t>(i)), static_cast<uint32_t>(i));
    }

private:
    void AddChunk() {
        auto base = static_cast<uint32_t>(Size());
        chunks_.push_back(std::make_unique<Slot[]>(kChunk));
        free_.reserve(Size());
        pending_.reserve(Size());
        for (uint32_t j = kChunk; j-- > 0;) free_.push_back(base + j);
    }

    std::vector<std::unique_ptr<Slot[]>> chunks_;
    std::vector<uint32_t> free_;
    std::vector<uint32_t> pending_;
    size_t requested_ = 0;
    bool warned_ = false;
};

}  // namespace engine::tweening
