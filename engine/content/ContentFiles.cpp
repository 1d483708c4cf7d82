/*
 * Loads content files and turns failures into ContentErrors that carry the caller's label.
 * ParseFile chains reading and parsing, and the parser's reason travels on in the thrown error;
 * the remaining helpers test and shorten paths.
 */
#include "engine/content/ContentFiles.h"

#include <system_error>

#include "engine/core/ContentError.h"
#include "engine/storage/DataPaths.h"

namespace engine::content_files {

namespace fs = std::filesystem;

std::string ReadContentFile(const fs::path& path, const std::string& label) {
    std::string text;
    std::string err;
    if (!ReadFile(path, text, &err))
        throw ContentError(label, "", "", "cannot read file (" + err + ")");
    return text;
}

Json ParseContentText(std::string_view text, const std::string& label) {
    std::string why;
    auto j = ParseJson(text, why);
    if (!j) throw ContentError(label, "", "", "malformed JSON: " + why);
    return std::move(*j);
}

Json ParseFile(const fs::path& path, const std::string& label) {
    return ParseContentText(ReadContentFile(path, label), label);
}

bool ContentFileFound(const fs::path& path) {
    std::error_code ec;
    return fs::exists(path, ec) || ec;
}

std::string RelativeLabel(const fs::path& p) {
    std::error_code ec;
    // Measured from the parent of the content folder, so /game/content/a.json gives
    // "content/a.json"; when no relative form exists the path is shown as given.
    auto rel = fs::relative(p, DataPaths::Content().parent_path(), ec);
    return ec || rel.empty() ? p.string() : rel.string();
}

// Looks at the text alone, so "a..b" is refused too. The empty test comes first because p[0] needs
// a character.
bool SafeResourcePath(const std::string& p) {
    // Resource paths name packaged files only.
    return !p.empty() && p.find("..") == std::string::npos && p[0] != '/' &&
           p.find('\\') == std::string::npos;
}

}  // namespace engine::content_files
