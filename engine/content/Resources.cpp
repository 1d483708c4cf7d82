#include "engine/content/Resources.h"

#include <filesystem>
#include <mutex>
#include <unordered_map>

#include "engine/content/ContentFiles.h"
#include "engine/core/ContentError.h"
#include "engine/core/World.h"
#include "engine/storage/DataPaths.h"

namespace engine {

namespace fs = std::filesystem;
using content_files::ParseFile;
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

std::shared_ptr<const Template> Resources::LoadTemplate(const std::string& resourcePath) {
    TemplateCacheState& cache = TemplateCache();
    {
        std::lock_guard lock(cache.mutex);
        auto it = cache.templates.find(resourcePath);
        if (it != cache.templates.end()) return it->second;
    }
    if (!SafeResourcePath(resourcePath))
        throw ContentError(resourcePath, "", "", "not a resource path");
    fs::path path = TemplatePath(resourcePath);
    std::string label = RelativeLabel(path);
    if (!fs::exists(path)) throw ContentError(label, "", "", "template not found");
    auto t = std::make_shared<Template>();
    t->resourcePath = resourcePath;
    t->file = label;
    t->root = ParseFile(path, label);
    if (!t->root.is_object()) throw ContentError(label, "", "", "a template is one JSON object");
    std::lock_guard lock(cache.mutex);
    cache.templates[resourcePath] = t;
    return t;
}

bool Resources::Exists(const std::string& resourcePath) {
    return SafeResourcePath(resourcePath) && fs::exists(TemplatePath(resourcePath));
}

}  // namespace engine
