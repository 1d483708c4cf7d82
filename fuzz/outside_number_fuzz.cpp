// Numbers and local times from the command line, scripts, console commands and tools: any
// bytes are read one way or refused, and what is read is exactly what the text says.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/OutsideInput.h"
#include "engine/time/LocalDateTime.h"

namespace {
bool Shaped(std::string_view s, bool fraction) {
    if (!s.empty() && s[0] == '-') s.remove_prefix(1);
    size_t digits = 0, dots = 0, after = 0;
    for (char c : s) {
        if (c >= '0' && c <= '9') {
            ++digits;
            if (dots) ++after;
        } else if (c == '.' && fraction && digits > 0) {
            ++dots;
        } else {
            return false;
        }
    }
    return digits > 0 && dots <= 1 && (dots == 0 || after > 0);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    long long whole = 0;
    if (engine::ReadNumber(text, -1000LL, 1000LL, whole) &&
        (!Shaped(text, false) || whole < -1000 || whole > 1000 || std::stoll(text) != whole))
        __builtin_trap();
    double decimal = 0;
    if (engine::ReadNumber(text, -1e6, 1e6, decimal) &&
        (!Shaped(text, true) || decimal < -1e6 || decimal > 1e6))
        __builtin_trap();
    // A local time that parses prints back as the same text.
    engine::LocalDateTime t;
    if (engine::LocalDateTime::Parse(text, t) && t.Format() != text) __builtin_trap();
    (void)engine::Quote(text);
    return 0;
}
