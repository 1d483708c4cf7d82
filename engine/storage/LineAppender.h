#pragma once

#include <filesystem>
#include <string>

namespace engine {

// Appends lines to a record file kept open between calls, so a long run of records costs one
// write each instead of opening the file every time. A file removed, renamed or replaced
// meanwhile (a test clearing it, a folder made anew) is opened again by the next line. Not
// locked: the owner serialises its calls.
class LineAppender {
public:
    LineAppender() = default;
    LineAppender(const LineAppender&) = delete;
    LineAppender& operator=(const LineAppender&) = delete;
    ~LineAppender() { Close(); }

    // Writes `line` and a newline at the end of `file` in one write, creating the file and
    // its folder when missing. False when the file cannot be written.
    bool Append(const std::filesystem::path& file, std::string line);
    void Close();

private:
    bool StillThere() const;

    std::filesystem::path path_;
    int fd_ = -1;
};

}  // namespace engine
