#pragma once

#include <stdexcept>
#include <string>

namespace engine {

// A content problem, always naming the file, the object and the field.
class ContentError : public std::runtime_error {
public:
    ContentError(std::string file, std::string object, std::string field, const std::string& what);
    const std::string& File() const { return file_; }
    const std::string& ObjectPath() const { return object_; }
    const std::string& Field() const { return field_; }
    // "content error: FILE: object OBJECT: field FIELD: WHAT"
    std::string Line() const;

private:
    std::string file_, object_, field_;
};

// A content error met while the game is starting up ends the process (exit code 1).
void ReportFatalContentError(const std::string& line);
const std::string& FatalContentError();

}  // namespace engine
