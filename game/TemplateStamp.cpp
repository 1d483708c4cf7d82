#include "game/TemplateStamp.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>

#include "engine/storage/BuildPaths.h"
#include "engine/storage/DataPaths.h"

// The build tree's stamp, for runs of the checkout's own content (cmake/BuildPaths.cmake).
extern const char* const getaway_path_GETAWAY_TEMPLATE_STAMP;

namespace fs = std::filesystem;

namespace {
fs::path LevelsFolder() {
    return engine::DataPaths::Content() / "Resources" / "Levels";
}
}  // namespace

bool TemplateStamp::Look(const char* file, Seen& seen) {
    // One stat, no exceptions: this runs once per template at every start.
    struct stat st {};
    if (::stat(file, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    seen.size = static_cast<uint64_t>(st.st_size);
    // Whole seconds: installing and packaging keep a file's time only to the second.
    seen.modified = static_cast<int64_t>(st.st_mtim.tv_sec);
    return true;
}

TemplateStamp TemplateStamp::Find(const std::string& settingNames) {
    TemplateStamp beside = Read(LevelsFolder() / FILE_NAME, settingNames);
    if (!beside.Empty()) return beside;
    std::error_code ec;
    if (fs::equivalent(engine::DataPaths::Content(), GETAWAY_SOURCE_CONTENT_DIR, ec))
        return Read(GETAWAY_TEMPLATE_STAMP, settingNames);
    return {};
}

TemplateStamp TemplateStamp::Read(const fs::path& file, const std::string& settingNames) {
    // Lines, not JSON: a start reads one line per template, and a JSON document of thousands
    // of them cost more than the rest of the start.
    TemplateStamp stamp;
    std::string text;
    if (!engine::ReadFile(file, text)) return stamp;
    const std::string head = std::string(SETTINGS_LINE) + settingNames + "\n";
    if (text.compare(0, head.size(), head) != 0) return stamp;
    const char* at = text.c_str() + head.size();
    const char* const end = text.c_str() + text.size();
    while (at < end) {
        // "<size> <modified> <name>\n"; a damaged stamp only costs the full check.
        char* after = nullptr;
        errno = 0;
        const unsigned long long size = std::strtoull(at, &after, 10);
        if (after == at || *after != ' ' || errno) return {};
        at = after + 1;
        const long long modified = std::strtoll(at, &after, 10);
        if (after == at || *after != ' ' || errno) return {};
        at = after + 1;
        const char* line = static_cast<const char*>(std::memchr(at, '\n', end - at));
        if (!line || line == at) return {};
        stamp.files_[std::string(at, line)] = {size, modified};
        at = line + 1;
    }
    return stamp;
}

bool TemplateStamp::Vouches(const fs::path& templateFile) const {
    return Vouches(templateFile.c_str(), templateFile.filename().string());
}

bool TemplateStamp::Vouches(const char* templateFile, const std::string& name) const {
    auto it = files_.find(name);
    if (it == files_.end()) return false;
    Seen now;
    return Look(templateFile, now) && now.size == it->second.size &&
           now.modified == it->second.modified;
}

void TemplateStamp::Add(const fs::path& templateFile) {
    Seen seen;
    if (Look(templateFile.c_str(), seen)) files_[templateFile.filename().string()] = seen;
}

bool TemplateStamp::Write(const fs::path& file, const std::string& settingNames) const {
    std::map<std::string, Seen> sorted(files_.begin(), files_.end());  // the same bytes each build
    std::string text = std::string(SETTINGS_LINE) + settingNames + "\n";
    for (const auto& [name, seen] : sorted)
        text += std::to_string(seen.size) + " " + std::to_string(seen.modified) + " " + name + "\n";
    return engine::WriteFileAtomic(file, text);
}
