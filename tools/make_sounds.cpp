// make_sounds DIR: synthesises every sound the game registers into DIR/<name>.clip (the same
// samples a start would make), then DIR/made. Run by the build.
#include <cstdio>
#include <filesystem>

#include "engine/audio/ClipFile.h"
#include "engine/audio/Synth.h"
#include "engine/storage/DataPaths.h"
#include "game/audio/GameSounds.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_sounds DIR\n");
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    RegisterGameSounds();
    for (const std::string& name : engine::Synth::Names()) {
        const engine::ClipPtr clip = engine::Synth::Make(name);
        if (!clip || !engine::WriteFileAtomic(dir / (name + ".clip"), engine::EncodeClip(*clip))) {
            std::fprintf(stderr, "make_sounds: cannot write %s\n", (dir / name).c_str());
            return 1;
        }
    }
    return engine::WriteFileAtomic(dir / "made", std::string("made\n")) ? 0 : 1;
}
