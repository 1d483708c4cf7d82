#pragma once

#include <string>

// Placeholder until the sound work lands: plays nothing. The desktop client work replaces
// this file with the pooled sound-effect player.
struct PlayingSoundEffect {
    std::string id;
    void SetPitch(float) {}
};

class SfxManager {
public:
    static inline SfxManager* instance = nullptr;
    PlayingSoundEffect Play(const std::string& id) { return {id}; }
};

class AudioManager {
public:
    static inline AudioManager* instance = nullptr;
    SfxManager* Sfx() { return SfxManager::instance; }
};
