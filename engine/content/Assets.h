#pragma once

#include <functional>
#include <string>

#include "engine/content/FieldReader.h"
#include "engine/content/JsonParse.h"

namespace engine {

// Configuration assets: content/Config/<Name>.json, with --config overrides applied.
class Assets {
public:
    static Json Load(const std::string& name);
    // "content/Config/<name>.json", the label messages use.
    static std::string FileLabel(const std::string& name);
    // Loads the asset and hands `read` a reader over it naming that file and the asset.
    static void Read(const std::string& name, const std::function<void(FieldReader&)>& read);
    // A settings record with a Read(FieldReader&), read from the asset.
    template <class T>
    static T LoadAs(const std::string& name) {
        T record;
        Read(name, [&record](FieldReader& r) { record.Read(r); });
        return record;
    }
    // "AppConfig.ads" = false. Values are JSON when they parse as JSON, else text.
    static void SetOverride(const std::string& assetDotField, const std::string& value);
    // Empty when every override names an existing asset and field.
    static std::string ValidateOverrides();
};

}  // namespace engine
