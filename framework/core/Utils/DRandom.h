#pragma once

#include <array>
#include <cstdint>
#include <iterator>
#include <ranges>
#include <span>
#include <utility>
#include <vector>

namespace Utils {

// Subtractive generator with a fixed seeding procedure: one seed gives the same sequence on
// every machine and run, which level and notification orders rely on.
class SeededRandom {
public:
    static constexpr int32_t MBIG = 2147483647;
    static constexpr int32_t MSEED = 161803398;

    explicit SeededRandom(int32_t seed);
    // Next raw value in [0, MBIG).
    int32_t NextRaw();
    // [0, 1).
    double Sample();
    // [0, maxValue); 0 when maxValue <= 0.
    int32_t Next(int32_t maxValue);
    // [minValue, maxValue); minValue when the range is empty.
    int32_t Next(int32_t minValue, int32_t maxValue);

private:
    std::array<int32_t, 56> seedArray_{};
    int inext_ = 0;
    int inextp_ = 21;
};

class DRandom {
public:
    template <class T>
    struct Domain {
        T min{};
        T max{};
    };

    // The shared generator, seeded from the clock unless SetSeed was called.
    static SeededRandom& R();
    // Reseeds the shared generator (the app's --seed), for reproducible runs.
    static void SetSeed(int32_t seed);

    // [min, max); min when max <= min.
    static int Range(int min, int max);
    static int Range(const Domain<int>& domain) { return Range(domain.min, domain.max); }
    // [0, size).
    static int Index(int size);
    // Weighted choice; -1 when there are no weights or they sum to 0 or less.
    static int Index(std::span<const int> probabilities);
    static int Index(const std::vector<int>& probabilities) {
        return Index(std::span<const int>(probabilities));
    }
    // A random element; nullptr when there is none.
    template <std::ranges::random_access_range C>
    static auto Random(C& items) -> decltype(&*std::ranges::begin(items)) {
        auto n = std::ranges::size(items);
        if (n == 0) return nullptr;
        return &std::ranges::begin(items)[Index(static_cast<int>(n))];
    }
    // In place, with a new generator seeded with `seed`: the same seed and length always give
    // the same permutation.
    template <std::ranges::random_access_range C>
    static void Shuffle(C&& items, int32_t seed) {
        SeededRandom random(seed);
        auto first = std::ranges::begin(items);
        auto m = static_cast<int32_t>(std::ranges::size(items));
        while (m > 1) {
            int32_t k = random.Next(m);
            --m;
            using std::swap;
            swap(first[k], first[m]);
        }
    }
};

}  // namespace Utils
