#include "engine/content/Resources.h"

#include <filesystem>
#include <mutex>
#include <unordered_map>

#include "engine/content/ContentFiles.h"
#include "engine/content/JsonScan.h"
#include "engine/core/ContentError.h"
#include "engine/core/World.h"
#include "engine/storage/DataPaths.h"

namespace engine {

namespace fs = std::filesystem;
using content_files::ContentFileFound;
using content_files::ParseContentText;
using content_files::ParseFile;
using content_files::ReadContentFile;
using content_files::RelativeLabel;
using content_files::SafeResourcePath;

namespace {
// Parsed templates of the current World.
struct TemplateCacheState {
    std::mutex mutex;
    std::unordered_map<std::string, std::shared_ptr<const Template>> templates;
};
TemplateCacheState& TemplateCache() {
    return WorldServices().Get<TemplateCacheState>();
}
fs::path TemplatePath(const std::string& resourcePath) {
    return DataPaths::Content() / "Resources" / (resourcePath + ".json");
}
}  // namespace

namespace {
std::shared_ptr<const Template> Cached(const std::string& resourcePath) {
    TemplateCacheState& cache = TemplateCache();
    std::lock_guard lock(cache.mutex);
    auto it = cache.templates.find(resourcePath);
    return it != cache.templates.end() ? it->second : nullptr;
}

// A template with its path and label, and where its file is; throws when there is none.
std::shared_ptr<Template> NewTemplate(const std::string& resourcePath, fs::path& path) {
    if (!SafeResourcePath(resourcePath))
        throw ContentError(resourcePath, "", "", "not a resource path");
    path = TemplatePath(resourcePath);
    auto t = std::make_shared<Template>();
    t->resourcePath = resourcePath;
    t->file = RelativeLabel(path);
    if (!ContentFileFound(path)) throw ContentError(t->file, "", "", "template not found");
    return t;
}

void CheckRoot(const Template& t) {
    if (!t.root.is_object()) throw ContentError(t.file, "", "", "a template is one JSON object");
}
}  // namespace

std::shared_ptr<const Template> Resources::LoadTemplate(const std::string& resourcePath) {
    if (auto cached = Cached(resourcePath)) return cached;
    fs::path path;
    auto t = NewTemplate(resourcePath, path);
    t->root = ParseFile(path, t->file);
    CheckRoot(*t);
    TemplateCacheState& cache = TemplateCache();
    std::lock_guard lock(cache.mutex);
    cache.templates[resourcePath] = t;
    return t;
}

std::shared_ptr<const Template> Resources::LoadTemplateOutline(const std::string& resourcePath) {
    if (auto cached = Cached(resourcePath)) return cached;
    fs::path path;
    auto t = NewTemplate(resourcePath, path);
    std::string text = ReadContentFile(path, t->file);
    // The scan checks every byte; only what is left once the children are out is parsed.
    // When the scan refuses, the whole parse gives the reason (or takes what the scan
    // would not).
    std::vector<JsonMember> members;
    if (ScanJson(text, MAX_JSON_DEPTH, &members))
        for (auto m = members.rbegin(); m != members.rend(); ++m)
            if (m->key == "children") text.replace(m->begin, m->end - m->begin, "[]");
    t->root = ParseContentText(text, t->file);
    CheckRoot(*t);
    return t;
}

bool Resources::Exists(const std::string& resourcePath) {
    return SafeResourcePath(resourcePath) && ContentFileFound(TemplatePath(resourcePath));
}

}  // namespace engine
