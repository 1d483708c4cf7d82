#include "game/TemplateStamp.h"

#include <sys/stat.h>

#include "engine/content/JsonParse.h"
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

bool TemplateStamp::Look(const fs::path& file, Seen& seen) {
    // One stat, no exceptions: this runs once per template at every start.
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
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
    TemplateStamp stamp;
    std::string text;
    if (!engine::ReadFile(file, text)) return stamp;
    std::string error;
    auto parsed = engine::ParseJson(text, error);
    if (!parsed) return stamp;  // a damaged stamp only costs the full check
    const engine::Json& json = *parsed;
    if (!json.is_object() || json.value("settings", engine::Json()) != settingNames) return stamp;
    const engine::Json& files = json.value("templates", engine::Json::object());
    if (!files.is_object()) return stamp;
    for (const auto& [name, seen] : files.items()) {
        if (!seen.is_array() || seen.size() != 2 || !seen[0].is_number_unsigned() ||
            !seen[1].is_number_integer())
            return {};
        stamp.files_[name] = {seen[0].get<uint64_t>(), seen[1].get<int64_t>()};
    }
    return stamp;
}

bool TemplateStamp::Vouches(const fs::path& templateFile) const {
    auto it = files_.find(templateFile.filename().string());
    if (it == files_.end()) return false;
    Seen now;
    return Look(templateFile, now) && now.size == it->second.size &&
           now.modified == it->second.modified;
}

void TemplateStamp::Add(const fs::path& templateFile) {
    Seen seen;
    if (Look(templateFile, seen)) files_[templateFile.filename().string()] = seen;
}

bool TemplateStamp::Write(const fs::path& file, const std::string& settingNames) const {
    engine::Json files = engine::Json::object();
    for (const auto& [name, seen] : files_) files[name] = {seen.size, seen.modified};
    const engine::Json json = {{"settings", settingNames}, {"templates", files}};
    return engine::WriteFileAtomic(file, json.dump(1) + "\n");
}
