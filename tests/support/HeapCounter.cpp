/*
 * Defines the C allocation functions itself, so that calls in the program pass through Note before
 * glibc's allocator does the work. HeapScope switches the counting on for its thread and reports
 * how far the thread's counter has moved since.
 */
#include "support/HeapCounter.h"

#include <cerrno>
#include <cstdlib>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define GETAWAY_NO_HEAP_COUNT 1
#endif
#endif
#ifdef __SANITIZE_ADDRESS__
#define GETAWAY_NO_HEAP_COUNT 1
#endif

namespace {
thread_local bool t_counting = false;
thread_local size_t t_count = 0;

inline void Note() {
    if (t_counting) ++t_count;
}
}  // namespace

#ifndef GETAWAY_NO_HEAP_COUNT
// glibc's own allocator under its exported names; freeing stays glibc's free.
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);

void* malloc(size_t n) {
    Note();
    return __libc_malloc(n);
}
void* calloc(size_t count, size_t n) {
    Note();
    return __libc_calloc(count, n);
}
void* realloc(void* p, size_t n) {
    Note();
    return __libc_realloc(p, n);
}
void* memalign(size_t alignment, size_t n) {
    Note();
    return __libc_memalign(alignment, n);
}
void* aligned_alloc(size_t alignment, size_t n) {
    Note();
    return __libc_memalign(alignment, n);
}
int posix_memalign(void** out, size_t alignment, size_t n) {
    // The alignment must be a power of two no smaller than a pointer: 24 & 23 is 16, so 24 is
    // refused. Errors are returned, not put in errno.
    if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0) return EINVAL;
    Note();
    void* p = __libc_memalign(alignment, n);
    if (!p) return ENOMEM;
    *out = p;
    return 0;
}
}
#endif

namespace testsupport {

// Scopes can nest: the counter is not reset, and the destructor restores the earlier state, so an
// outer scope goes on counting.
HeapScope::HeapScope() : start_(t_count), wasCounting_(t_counting) {
    t_counting = true;
}
HeapScope::~HeapScope() {
    t_counting = wasCounting_;
}
size_t HeapScope::Count() const {
    return t_count - start_;
}
bool HeapScope::Available() {
#ifdef GETAWAY_NO_HEAP_COUNT
    return false;
#else
    return true;
#endif
}

}  // namespace testsupport
