#pragma once

#include <cstdint>
#include <string>

namespace engine {
class SceneObject;
}

// The level templates of a game, "Levels/Level<N>" in its content, as LoadLevel numbers them.
struct LevelTemplates {
    static std::string Path(int32_t levelNumber);
    // A fresh copy of the template at the scene's root; null when it cannot be built, with a
    // fatal content error "Level <path> could not be built: <what>" (the run ends this frame).
    static engine::SceneObject* Build(int32_t levelNumber);
};
