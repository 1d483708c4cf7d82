// Preloaded into a real game process: counts the heap allocations of the main thread (the C
// library's entry points, so operator new and the libraries' own mallocs alike) and writes
// the total to $ALLOC_COUNT_FILE at exit. The frame runs there; the workers' allocations follow
// real time (network retries, disk), so counting them would not repeat exactly; so does what
// starting a thread allocates (the C library reuses a finished thread's block only when that
// thread has already gone), so that is left out too, and so is what loading a library with
// dlopen allocates: a library loaded while the game runs (the video decoder's module, at the
// first video) runs its dependencies' constructors then, and some of those allocate a
// different number of blocks each time (libhwy, which FFmpeg brings in); at start that work
// is the loader's, before counting begins.
#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstdlib>

#include <dlfcn.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
}

namespace {
std::atomic<unsigned long> g_count{0};
// 1 main thread, 0 another, -1 not known yet; static TLS, so reading it never allocates.
__thread int t_main __attribute__((tls_model("initial-exec"))) = -1;
__thread bool t_starting_thread __attribute__((tls_model("initial-exec"))) = false;
__thread bool t_loading __attribute__((tls_model("initial-exec"))) = false;
bool g_counting = false;  // from this library's start: what the loader did before is its own
void Count() {
    if (!g_counting) return;
    if (t_main < 0) t_main = syscall(SYS_gettid) == getpid() ? 1 : 0;
    if (t_main && !t_starting_thread && !t_loading) g_count.fetch_add(1, std::memory_order_relaxed);
}
using CreateFn = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
using OpenFn = void* (*)(const char*, int);
}  // namespace

extern "C" {
void* malloc(size_t n) {
    Count();
    return __libc_malloc(n);
}
void* calloc(size_t n, size_t size) {
    Count();
    return __libc_calloc(n, size);
}
void* realloc(void* p, size_t n) {
    Count();
    return __libc_realloc(p, n);
}
void* memalign(size_t alignment, size_t n) {
    Count();
    return __libc_memalign(alignment, n);
}
void* aligned_alloc(size_t alignment, size_t n) {
    Count();
    return __libc_memalign(alignment, n);
}
int posix_memalign(void** out, size_t alignment, size_t n) {
    Count();
    *out = __libc_memalign(alignment, n);
    return *out ? 0 : 12;  // ENOMEM
}
void* dlopen(const char* file, int flags) {
    static OpenFn real = reinterpret_cast<OpenFn>(dlsym(RTLD_NEXT, "dlopen"));
    const bool outer = !t_loading;
    t_loading = true;
    void* handle = real(file, flags);
    if (outer) t_loading = false;
    return handle;
}
int pthread_create(pthread_t* thread, const pthread_attr_t* attr, void* (*start)(void*),
                   void* arg) {
    static CreateFn real = reinterpret_cast<CreateFn>(dlsym(RTLD_NEXT, "pthread_create"));
    t_starting_thread = true;
    const int result = real(thread, attr, start, arg);
    t_starting_thread = false;
    return result;
}
}

__attribute__((constructor)) static void Start() {
    g_counting = true;
}

// Late, so the game's own exit work is counted.
__attribute__((destructor(101))) static void Report() {
    if (const char* file = std::getenv("ALLOC_COUNT_FILE")) {
        if (FILE* out = std::fopen(file, "w")) {
            std::fprintf(out, "%lu\n", g_count.load());
            std::fclose(out);
        }
    }
}
