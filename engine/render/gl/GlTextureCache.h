#pragma once

#include <string>
#include <unordered_map>

#include "engine/render/TextureStore.h"
#include "engine/render/gl/GlApi.h"

namespace engine {

// GL copies of the run-time textures of the TextureStore, uploaded again only when their
// version changes; a same-sized frame is copied into the existing texture.
// A new texture with linear filtering and clamped edges, left bound.
GLuint CreateLinearClampedTexture();

class GlTextureCache {
public:
    // The texture bound to GL_TEXTURE_2D, or 0 when the store has no pixels of that name.
    GLuint Bind(const std::string& name);
    // Frees every texture; the context must still be current.
    void Clear();
    int Uploads() const { return uploads_; }

private:
    struct Entry {
        GLuint texture = 0;
        int width = 0, height = 0;
        uint64_t version = ~uint64_t{0};
    };
    std::unordered_map<std::string, Entry> entries_;
    int uploads_ = 0;
};

}  // namespace engine
