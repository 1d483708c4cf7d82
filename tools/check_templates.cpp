// check_templates CONTENT_DIR OUT: checks every level template of the content folder as a
// start would (it reads and names a setting that exists) and writes the stamp that lets
// starts skip the templates that have not changed since. Run by the build; exit 1 names the
// first template at fault.
#include <cstdio>
#include <regex>

#include "engine/core/ContentError.h"
#include "engine/storage/DataPaths.h"
#include "game/LevelGenerator.h"
#include "game/TemplateStamp.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: check_templates CONTENT_DIR OUT\n");
        return 2;
    }
    engine::DataPaths::SetContent(argv[1]);
    try {
        const LevelSettings settings = LevelSettings::Load();
        TemplateStamp stamp;
        const std::regex name("Level([1-9][0-9]*)\\.json");
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(
                 engine::DataPaths::Content() / "Resources" / "Levels", ec)) {
            std::smatch m;
            const std::string file = entry.path().filename().string();
            if (!std::regex_match(file, m, name)) continue;
            const int32_t n = std::stoi(m[1]);
            LevelGenerator::CheckTemplate(settings, n);
            stamp.Add(LevelGenerator::TemplateFile(n));
        }
        if (ec) {
            std::fprintf(stderr, "check_templates: %s: %s\n", argv[1], ec.message().c_str());
            return 1;
        }
        if (!stamp.Write(argv[2], settings.Names())) {
            std::fprintf(stderr, "check_templates: cannot write %s\n", argv[2]);
            return 1;
        }
    } catch (const engine::ContentError& error) {
        std::fprintf(stderr, "%s\n", error.Line().c_str());
        return 1;
    }
    return 0;
}
