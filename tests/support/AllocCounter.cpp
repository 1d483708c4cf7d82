/*
 * Replaces the global operator new and delete so that a test can count the heap allocations of its
 * own thread. The new operators here go through Allocate, which raises a per-thread total while
 * counting is on; the deletes simply free what malloc gave. AllocScope turns counting on and
 * reports how far the total has moved since it began.
 */
#include "support/AllocCounter.h"

#include <cstdlib>
#include <new>

namespace {
thread_local bool t_counting = false;
thread_local size_t t_count = 0;

// Out of line, so the optimiser cannot pair an inlined malloc with a delete and warn.
[[gnu::noinline]] void* Allocate(size_t n) {
    if (t_counting) ++t_count;
    // malloc(0) may return null, which would be mistaken for running out of memory.
    if (n == 0) n = 1;
    void* p = std::malloc(n);
    if (!p) throw std::bad_alloc();
    return p;
}
}  // namespace

void* operator new(size_t n) {
    return Allocate(n);
}
void* operator new[](size_t n) {
    return Allocate(n);
}
void* operator new(size_t n, const std::nothrow_t&) noexcept {
    try {
        return Allocate(n);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, size_t) noexcept {
    std::free(p);
}
void* operator new[](size_t n, const std::nothrow_t&) noexcept {
    try {
        return Allocate(n);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}

namespace testsupport {

// The total is never reset and the earlier flag is restored at the end, so scopes can nest: an
// inner one leaves the outer still counting.
AllocScope::AllocScope() : start_(t_count), wasCounting_(t_counting) {
    t_counting = true;
}
AllocScope::~AllocScope() {
    t_counting = wasCounting_;
}
size_t AllocScope::Count() const {
    return t_count - start_;
}

}  // namespace testsupport
