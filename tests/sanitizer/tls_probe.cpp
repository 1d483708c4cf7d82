// Makes a loaded library's thread-local block land 16 bytes past a page boundary, then exits
// with the leak check on. The sanitizer runtime, left to guess where such a block starts,
// reads a wild address there and the check at exit dies; the test run's options must stop it.
#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: tls_probe MODULE\n");
        return 2;
    }
    void* module = dlopen(argv[1], RTLD_NOW);
    if (!module) {
        std::fprintf(stderr, "cannot load %s: %s\n", argv[1], dlerror());
        return 2;
    }
    auto touch = reinterpret_cast<char* (*)()>(dlsym(module, "TouchBlock"));
    if (!touch) {
        std::fprintf(stderr, "%s has no TouchBlock\n", argv[1]);
        return 2;
    }
    // Chunks of the block's size come one after another: take them until the next one starts
    // 16 bytes into a page.
    constexpr std::uintptr_t kPage = 4096, kChunk = 32;
    std::vector<void*> taken;
    taken.reserve(1 << 16);
    for (int i = 0; i < (1 << 16); ++i) {
        void* p = std::malloc(8);
        taken.push_back(p);
        if ((reinterpret_cast<std::uintptr_t>(p) + kChunk) % kPage == 16) break;
    }
    char* block = touch();
    for (void* p : taken) std::free(p);
    const auto at = reinterpret_cast<std::uintptr_t>(block);
    if (at % kPage != 16) {
        std::fprintf(stderr, "the block landed at %p, not 16 bytes past a page: nothing shown\n",
                     static_cast<void*>(block));
        return 3;
    }
    std::printf("block at %p\n", static_cast<void*>(block));
    return 0;
}
