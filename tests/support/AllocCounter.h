#pragma once

#include <cstddef>

// Whether counts mean anything in this build: a sanitizer allocates on its own.
#if defined(__SANITIZE_ADDRESS__)
#define GETAWAY_ALLOCATIONS_COUNTED 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define GETAWAY_ALLOCATIONS_COUNTED 0
#endif
#endif
#ifndef GETAWAY_ALLOCATIONS_COUNTED
#define GETAWAY_ALLOCATIONS_COUNTED 1
#endif

namespace testsupport {

// Counts heap allocations made on this thread while an AllocScope is alive.
class AllocScope {
public:
    AllocScope();
    ~AllocScope();
    AllocScope(const AllocScope&) = delete;
    AllocScope& operator=(const AllocScope&) = delete;
    size_t Count() const;

private:
    size_t start_;
    bool wasCounting_;
};

}  // namespace testsupport
