// Scripted ad provider files come from the command line: any bytes must parse or fail with
// one line naming the file and the line.
#include <cstddef>
#include <cstdint>
#include <string>

#include "framework/ads/AdScript.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    AdScript script;
    std::string error;
    bool ok = AdScript::Parse(text, "fuzz", script, error);
    if (!ok && (error.rfind("fuzz:", 0) != 0 || error.find('\n') != std::string::npos))
        __builtin_trap();
    return 0;
}
