#pragma once

#include <cstddef>

namespace testsupport {

// Counts every heap allocation of this thread while a HeapScope is alive: malloc, calloc,
// realloc and the aligned forms, so C libraries (FFmpeg) and operator new alike. Link
// HeapCounter.cpp to use it; sanitizer builds own malloc themselves and count nothing.
class HeapScope {
public:
    HeapScope();
    ~HeapScope();
    HeapScope(const HeapScope&) = delete;
    HeapScope& operator=(const HeapScope&) = delete;
    size_t Count() const;

    // False where the allocator cannot be counted (sanitizer builds).
    static bool Available();

private:
    size_t start_;
    bool wasCounting_;
};

}  // namespace testsupport
