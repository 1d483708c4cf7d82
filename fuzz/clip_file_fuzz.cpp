// The build's sound files, read at start: any bytes give a whole clip or a refusal.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/audio/ClipFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (auto clip = engine::DecodeClip(bytes, "fuzz")) {
        if (engine::EncodeClip(*clip) != bytes) __builtin_trap();
    }
    return 0;
}
