#pragma once

#include <type_traits>

namespace Singleton {

// Stores a manager in its class's static `instance`; a later instance replaces an earlier
// one. The type check of the original design is done by the compiler here.
template <class T, class U>
void SetInstance(U* newInstance, T*& instance) {
    static_assert(std::is_base_of_v<T, U>, "instance type mismatch");
    instance = newInstance;
}

}  // namespace Singleton
