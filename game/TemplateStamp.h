#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <unordered_map>

// What the build found of the level templates: each template it checked, with the size and
// modification time it had then, and the setting names it was checked against. A start
// trusts the templates that are still as they were and checks only the others, so start-up
// does not grow with the number of levels; a changed template is checked again, and every
// template is checked in full when it is built for play.
class TemplateStamp {
public:
    static constexpr const char* FILE_NAME = "templates-checked.txt";
    // The first line of a stamp, before the setting names.
    static constexpr const char* SETTINGS_LINE = "settings ";

    // The stamp beside the level templates, else the build tree's when the content is the
    // checkout's own; empty (vouching for nothing) when none is there, none reads, or the
    // setting names differ from `settingNames`.
    static TemplateStamp Find(const std::string& settingNames);
    // Reads `file`; empty when it is missing or does not read as a stamp.
    static TemplateStamp Read(const std::filesystem::path& file, const std::string& settingNames);

    // The template file is the one the build checked.
    bool Vouches(const std::filesystem::path& templateFile) const;
    // The same for the file at `templateFile` whose name is `name`, with no path to build.
    bool Vouches(const char* templateFile, const std::string& name) const;
    bool Empty() const { return files_.empty(); }

    // Records `templateFile` as it is now (the caller has checked it).
    void Add(const std::filesystem::path& templateFile);
    // Written atomically; false when it could not be.
    [[nodiscard]] bool Write(const std::filesystem::path& file,
                             const std::string& settingNames) const;

private:
    struct Seen {
        uint64_t size = 0;
        int64_t modified = 0;  // seconds since the epoch
    };
    static bool Look(const char* file, Seen& seen);

    std::unordered_map<std::string, Seen> files_;  // by file name
};
