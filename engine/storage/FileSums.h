#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// A small text file beside a data file listing the checksums of the contents known to be
// whole (the file's and its backup's). The data file's own bytes stay exactly as written,
// so readers that know nothing of the list still read it. A file without a list is trusted.
class FileSums {
public:
    // 64-bit FNV-1a.
    static uint64_t Of(std::string_view bytes);
    static uint64_t Of(const void* bytes, size_t size);

    // The list beside `path`: the same name with ".sum" appended.
    static std::filesystem::path ListPath(const std::filesystem::path& path);
    // Missing or unreadable list: nullopt (then nothing can be checked).
    static std::optional<std::vector<uint64_t>> Read(const std::filesystem::path& listPath);
    // Atomically replaces the list.
    static bool Write(const std::filesystem::path& listPath, const std::vector<uint64_t>& sums,
                      std::string* error);
    // Whether `bytes` may be trusted under `list` (always, when there is no list).
    static bool Matches(const std::optional<std::vector<uint64_t>>& list, std::string_view bytes);
};

}  // namespace engine
