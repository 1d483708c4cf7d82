/*
 * Loads JSON configuration assets and lays command-line overrides over them. SetOverride only
 * stores values, ValidateOverrides compares them with the files, and Load applies them on every
 * read without checking again. ValidateOverrides is therefore meant to run after the last
 * SetOverride and before assets are used. The overrides belong to the current World.
 */
#include "engine/content/Assets.h"

#include <filesystem>
#include <map>

#include "engine/content/ContentFiles.h"
#include "engine/core/ContentError.h"
#include "engine/core/OutsideInput.h"
#include "engine/core/World.h"
#include "engine/storage/DataPaths.h"

namespace engine {

namespace fs = std::filesystem;
using content_files::ContentFileFound;
using content_files::ParseFile;
using content_files::RelativeLabel;
using content_files::SafeResourcePath;

namespace {
// --config overrides of the current World, by asset and field.
struct OverridesState {
    std::map<std::string, std::map<std::string, Json>> byAsset;
};
std::map<std::string, std::map<std::string, Json>>& Overrides() {
    return WorldServices().Get<OverridesState>().byAsset;
}
fs::path AssetPath(const std::string& name) {
    return DataPaths::Content() / "Config" / (name + ".json");
}
}  // namespace

Json Assets::Load(const std::string& name) {
    fs::path path = AssetPath(name);
    std::string label = RelativeLabel(path);
    // The name is checked first, so an unsuitable one is not looked up on disk.
    if (!SafeResourcePath(name) || !ContentFileFound(path))
        throw ContentError(label, name, "", "configuration asset not found");
    Json j = ParseFile(path, label);
    if (!j.is_object())
        throw ContentError(label, name, "", "a configuration asset is one JSON object");
    auto it = Overrides().find(name);
    // Each override replaces a whole top-level field; objects are not merged.
    if (it != Overrides().end())
        for (auto& [field, value] : it->second) j[field] = value;
    return j;
}

std::string Assets::FileLabel(const std::string& name) {
    return "content/Config/" + name + ".json";
}

// Load throws on a missing or malformed asset, and `read` is then not called.
void Assets::Read(const std::string& name, const std::function<void(FieldReader&)>& read) {
    Json j = Load(name);
    FieldReader r(j, FileLabel(name), name, nullptr);
    read(r);
}

void Assets::SetOverride(const std::string& assetDotField, const std::string& value) {
    // Splits at the first dot: "A.b.c" sets field "b.c" of asset "A". Without a dot the field
    // stays empty, which ValidateOverrides reports.
    auto dot = assetDotField.find('.');
    std::string asset = assetDotField.substr(0, dot);
    std::string field = dot == std::string::npos ? "" : assetDotField.substr(dot + 1);
    std::string why;
    auto parsed = ParseJson(value, why);
    // `false` becomes a boolean and `12` a number, while a bare word such as `fast` does not parse
    // and stays text.
    Json v = parsed ? std::move(*parsed) : Json(value);
    Overrides()[asset][field] = v;
}

// Returns the first problem found, going through assets and fields in name order.
std::string Assets::ValidateOverrides() {
    for (auto& [asset, fields] : Overrides()) {
        fs::path path = AssetPath(asset);
        // A name longer than a quoted value is cut at names no file: said so, not looked up.
        if (asset.size() > MAX_ECHOED_BYTES || !SafeResourcePath(asset) || !ContentFileFound(path))
            return "--config: no configuration asset named " + Quote(asset);
        Json j;
        try {
            // Parsed directly, not through Load, which would apply the overrides and leave them
            // compared with themselves.
            j = ParseFile(path, RelativeLabel(path));
        } catch (const ContentError& e) {
            return e.Line();
        }
        for (auto& [field, value] : fields) {
            if (field.empty()) return "--config: expected ASSET.FIELD=VALUE for " + Quote(asset);
            // An override can change a field but not add one, so a mistyped name is reported.
            if (!j.is_object() || !j.contains(field))
                return "--config: " + asset + " has no field " + Quote(field);
            // Types must match, except that number kinds mix: 0.5 may replace 1, but "1" in quotes
            // may not.
            if (j[field].type() != value.type() && !(j[field].is_number() && value.is_number()))
                return "--config: " + asset + "." + field + " expects a " + j[field].type_name() +
                       ", got " + Excerpt(value.dump());
        }
    }
    return "";
}

}  // namespace engine
