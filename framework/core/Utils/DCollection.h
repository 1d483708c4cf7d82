#pragma once

#include <ranges>
#include <utility>

namespace Utils {

class DCollection {
public:
    // Exchanges two elements. An index outside the array changes nothing and returns false.
    template <std::ranges::random_access_range C>
    static bool Swap(C& items, int index1, int index2) {
        const auto n = static_cast<long long>(std::ranges::size(items));
        if (index1 < 0 || index2 < 0 || index1 >= n || index2 >= n) return false;
        auto first = std::ranges::begin(items);
        using std::swap;
        swap(first[index1], first[index2]);
        return true;
    }
};

}  // namespace Utils
