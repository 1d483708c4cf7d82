#pragma once

#include <filesystem>
#include <string>

#include "engine/content/JsonParse.h"

namespace engine::content_files {

// Reads and parses one content file; throws ContentError naming `label`.
Json ParseFile(const std::filesystem::path& path, const std::string& label);
// The two halves of ParseFile.
std::string ReadContentFile(const std::filesystem::path& path, const std::string& label);
Json ParseContentText(std::string_view text, const std::string& label);
// The file is there, or whether it is cannot be told (a folder on the way that may not be
// searched): then reading it says why. Never throws.
bool ContentFileFound(const std::filesystem::path& path);
// `p` relative to the folder holding content/, for messages.
std::string RelativeLabel(const std::filesystem::path& p);
// No way out of the content folder: no "..", no absolute path, no backslash.
bool SafeResourcePath(const std::string& p);

}  // namespace engine::content_files
