/*
 * Hashes file contents and stores the hashes in a small text list: a header word, then one
 * 16-digit lowercase hex sum per line. Write and Read must agree on that layout, because Read
 * discards the whole list at the first word that does not fit. FileWriteWorker::Run reads the old
 * list, replaces it before the data file, and asks Matches whether contents already on disk may be
 * kept.
 */
#include "engine/storage/FileSums.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "engine/storage/DataPaths.h"
#include "engine/storage/FileWriteWorker.h"

namespace engine {

namespace {
constexpr const char* HEADER = "fnv1a64";
constexpr size_t MAX_LIST_BYTES = 4096;  // a list holds a handful of lines
}  // namespace

uint64_t FileSums::Of(const void* bytes, size_t size) {
    uint64_t h = 14695981039346656037ull;
    auto* p = static_cast<const unsigned char*>(bytes);
    for (size_t i = 0; i < size; ++i) {
        h ^= p[i];
        h *= 1099511628211ull;
    }
    return h;
}

uint64_t FileSums::Of(std::string_view bytes) {
    return Of(bytes.data(), bytes.size());
}

std::filesystem::path FileSums::ListPath(const std::filesystem::path& path) {
    auto p = path;
    p += ".sum";
    return p;
}

std::optional<std::vector<uint64_t>> FileSums::Read(const std::filesystem::path& listPath) {
    std::string text;
    bool exists = false;
    if (!ReadExistingFile(listPath, text, exists, nullptr) || !exists ||
        text.size() > MAX_LIST_BYTES)
        return std::nullopt;
    std::istringstream in(text);
    std::string word;
    if (!(in >> word) || word != HEADER) return std::nullopt;
    std::vector<uint64_t> sums;
    while (in >> word) {
        // Sixteen hex digits fill at most 64 bits, so stoull below can neither overflow nor meet a
        // bad digit and throw.
        if (word.size() != 16 || word.find_first_not_of("0123456789abcdef") != std::string::npos)
            return std::nullopt;
        sums.push_back(std::stoull(word, nullptr, 16));
    }
    // A list with nothing after the header gives an empty vector, not nullopt, and Matches then
    // rejects any contents.
    return sums;
}

bool FileSums::Write(const std::filesystem::path& listPath, const std::vector<uint64_t>& sums,
                     std::string* error) {
    std::string text = HEADER;
    text += '\n';
    for (uint64_t s : sums) {
        char line[20];
        std::snprintf(line, sizeof line, "%016llx\n", static_cast<unsigned long long>(s));
        text += line;
    }
    return WriteFileAtomic(listPath, text, error);
}

bool FileSums::Matches(const std::optional<std::vector<uint64_t>>& list, std::string_view bytes) {
    return !list || std::find(list->begin(), list->end(), Of(bytes)) != list->end();
}

}  // namespace engine
