/*
 * Produces repeatable pseudo-random numbers from a 55-cell subtractive table. The constructor
 * fills the table; NextRaw then moves two cursors and rewrites one cell per call, and Sample and
 * both Next overloads scale its result. The DRandom functions here draw from one shared generator,
 * so a draw in one place shifts the results of later draws elsewhere.
 */
#include "framework/core/Utils/DRandom.h"

#include <chrono>
#include <memory>

namespace Utils {

namespace {
// The state cells are signed 32-bit and wrap on overflow; computed wide, stored wrapped.
int32_t Wrap(int64_t v) {
    return static_cast<int32_t>(static_cast<uint32_t>(v));
}

std::unique_ptr<SeededRandom>& Shared() {
    static std::unique_ptr<SeededRandom> r;
    return r;
}
}  // namespace

SeededRandom::SeededRandom(int32_t seed) {
    // INT32_MIN has no positive counterpart in 32 bits, so MBIG takes its place. Other negative
    // seeds lose their sign: -5 and 5 give the same sequence.
    int64_t t = seed == INT32_MIN ? MBIG : (seed < 0 ? -static_cast<int64_t>(seed) : seed);
    int32_t mj = Wrap(MSEED - t);
    seedArray_[55] = mj;
    int32_t mk = 1;
    for (int i = 1; i < 55; ++i) {
        // 21 and 55 share no factor, so the steps reach cells 1 to 54 once each, in the order 21,
        // 42, 8 and so on. Cell 0 stays unused.
        int ii = (21 * i) % 55;
        seedArray_[ii] = mk;
        mk = Wrap(static_cast<int64_t>(mj) - mk);
        if (mk < 0) mk = Wrap(static_cast<int64_t>(mk) + MBIG);
        mj = seedArray_[ii];
    }
    for (int k = 1; k < 5; ++k)
        for (int i = 1; i < 56; ++i) {
            int32_t& s = seedArray_[i];
            s = Wrap(static_cast<int64_t>(s) - seedArray_[1 + (i + 30) % 55]);
            if (s < 0) s = Wrap(static_cast<int64_t>(s) + MBIG);
        }
    inext_ = 0;
    inextp_ = 21;
}

int32_t SeededRandom::NextRaw() {
    if (++inext_ >= 56) inext_ = 1;
    if (++inextp_ >= 56) inextp_ = 1;
    int32_t v = Wrap(static_cast<int64_t>(seedArray_[inext_]) - seedArray_[inextp_]);
    // MBIG itself would make Sample return 1.0, and Next could then return its excluded upper
    // bound.
    if (v == MBIG) --v;
    if (v < 0) v = Wrap(static_cast<int64_t>(v) + MBIG);
    seedArray_[inext_] = v;
    return v;
}

double SeededRandom::Sample() {
    return NextRaw() * (1.0 / MBIG);
}

int32_t SeededRandom::Next(int32_t maxValue) {
    if (maxValue <= 0) return 0;
    return static_cast<int32_t>(Sample() * maxValue);
}

int32_t SeededRandom::Next(int32_t minValue, int32_t maxValue) {
    int64_t range = static_cast<int64_t>(maxValue) - minValue;
    if (range <= 0) return minValue;
    // Wider ranges than 2^31 - 1 still land inside: a double holds the product exactly enough.
    return static_cast<int32_t>(static_cast<int64_t>(Sample() * static_cast<double>(range)) +
                                minValue);
}

SeededRandom& DRandom::R() {
    auto& r = Shared();
    if (!r) {
        auto now = std::chrono::system_clock::now().time_since_epoch().count();
        r = std::make_unique<SeededRandom>(Wrap(static_cast<int64_t>(now)));
    }
    return *r;
}

void DRandom::SetSeed(int32_t seed) {
    // The old generator is destroyed here, so a reference kept from an earlier R() call dangles.
    Shared() = std::make_unique<SeededRandom>(seed);
}

int DRandom::Range(int min, int max) {
    return R().Next(min, max);
}

int DRandom::Index(int size) {
    return Range(0, size);
}

int DRandom::Index(std::span<const int> probabilities) {
    const size_t n = probabilities.size();
    if (n == 0) return -1;
    float sum = 0;
    for (int p : probabilities) sum += static_cast<float>(p);
    if (sum <= 0) return -1;
    const double threshold = sum * R().Sample();
    float total = 0;
    for (size_t i = 0; i < n; ++i) {
        total += static_cast<float>(probabilities[i]);
        // The comparison is strict, so a zero weight cannot win. With {2, 0, 3} and a sample of
        // 0.5 the threshold is 2.5; the totals run 2, 2, 5 and index 2 is returned.
        if (total > threshold) return static_cast<int>(i);
    }
    return static_cast<int>(n - 1);  // not reached with a double threshold; kept as a guard
}

}  // namespace Utils
