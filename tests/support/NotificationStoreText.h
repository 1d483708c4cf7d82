#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace testsupport {

// A store of `count` scheduled notifications as the desktop service writes them, about 266
// bytes each; ids from `firstId`, every one due in 2030.
inline std::string StoreOfEntries(size_t count, int32_t firstId = 1) {
    std::string s = "{\"version\": 1, \"channels\": [], \"notifications\": [\n";
    s.reserve(count * 270 + 64);
    const std::string rest =
        ", \"channel\": \"default\", \"title\": \"Come back, the car is waiting\", "
        "\"text\": \"Level 12 is one stare away from the getaway. Ready?\", \"color\": "
        "\"#F94144\", \"smallIcon\": \"icon_small\", \"largeIcon\": \"icon_large\", "
        "\"fireTime\": 1900000000, \"delivered\": false}";
    for (size_t i = 0; i < count; ++i) {
        if (i) s += ",\n";
        s += "  {\"id\": ";
        s += std::to_string(firstId + static_cast<int64_t>(i));
        s += rest;
    }
    s += "\n]}\n";
    return s;
}

}  // namespace testsupport
