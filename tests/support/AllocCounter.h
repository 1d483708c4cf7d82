#pragma once

#include <cstddef>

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
