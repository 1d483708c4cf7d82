#pragma once

#include <memory>
#include <string>

#include "engine/content/JsonParse.h"

namespace engine {

// An authored object tree that copies are made from ("Levels/Level7").
struct Template {
    std::string resourcePath;
    std::string file;  // for messages
    Json root;
};

class Resources {
public:
    // content/Resources/<path>.json, parsed once. Throws ContentError when missing or
    // malformed.
    static std::shared_ptr<const Template> LoadTemplate(const std::string& resourcePath);
    // The same file checked whole but with the root's "children" left out, for looking at
    // many templates without building their trees; not kept. Throws as LoadTemplate does.
    static std::shared_ptr<const Template> LoadTemplateOutline(const std::string& resourcePath);
    static bool Exists(const std::string& resourcePath);
};

}  // namespace engine
