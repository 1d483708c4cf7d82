/*
 * Formats content errors into one line and keeps the first fatal one of the current World, while
 * each reported line also goes to the log.
 */
#include "engine/core/ContentError.h"

#include "engine/core/Services.h"
#include "engine/log/Log.h"

namespace engine {

ContentError::ContentError(std::string file, std::string object, std::string field,
                           const std::string& what)
    : std::runtime_error(what),
      file_(std::move(file)),
      object_(std::move(object)),
      field_(std::move(field)) {}

std::string ContentError::Line() const {
    std::string s = "content error: " + file_;
    // Empty parts are left out with their label: file a.json, no object and field hp give "content
    // error: a.json: field hp: " and the message.
    if (!object_.empty()) s += ": object " + object_;
    if (!field_.empty()) s += ": field " + field_;
    return s + ": " + what();
}

namespace {
// The first fatal content error of the current World.
struct FatalContentErrorState {
    std::string line;
};
FatalContentErrorState& FatalState() {
    return WorldServices().Get<FatalContentErrorState>();
}
}  // namespace

void ReportFatalContentError(const std::string& line) {
    std::string& fatal = FatalState().line;
    // Later errors do not overwrite the first, which they may merely follow from.
    if (fatal.empty()) fatal = line;
    Log::Error(line);
}

const std::string& FatalContentError() {
    return FatalState().line;
}

}  // namespace engine
