// The browser's memory only grows: giving unused heap back has nothing to do.
#pragma once
#include_next <malloc.h>
#include <cstddef>

inline int malloc_trim(size_t) {
    return 0;
}
