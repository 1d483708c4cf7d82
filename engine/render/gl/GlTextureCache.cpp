/*
 * Keeps one GL texture per run-time texture name and brings it up to date as it is bound. Bind
 * looks the name up in the TextureStore, creates the texture on first use and uploads pixels only
 * when the store's version differs from the one uploaded last.
 */
#include "engine/render/gl/GlTextureCache.h"

namespace engine {

GLuint CreateLinearClampedTexture() {
    GLuint texture = 0;
    gl::GenTextures(1, &texture);
    gl::BindTexture(GL_TEXTURE_2D, texture);
    // The default minifying filter needs mipmaps, and a texture without them is incomplete;
    // GL_LINEAR needs only level 0.
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return texture;
}

GLuint GlTextureCache::Bind(const std::string& name) {
    const CpuTexture* t = TextureStore::Find(name);
    // With fewer than width * height * 4 bytes GL would read past the end of the vector. On this
    // return the previous binding stays as it was.
    if (!t || t->width <= 0 || t->height <= 0 ||
        t->rgba.size() < static_cast<size_t>(t->width) * t->height * 4)
        return 0;
    Entry& e = entries_[name];
    if (!e.texture) e.texture = CreateLinearClampedTexture();
    gl::BindTexture(GL_TEXTURE_2D, e.texture);
    if (e.version != t->version) {
        gl::PixelStorei(GL_UNPACK_ALIGNMENT, 1);
        // A new entry is 0 by 0, so its first upload takes the other branch, which allocates the
        // storage.
        if (e.width == t->width && e.height == t->height) {
            gl::TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, t->width, t->height, GL_RGBA,
                              GL_UNSIGNED_BYTE, t->rgba.data());
        } else {
            gl::TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t->width, t->height, 0, GL_RGBA,
                           GL_UNSIGNED_BYTE, t->rgba.data());
            e.width = t->width;
            e.height = t->height;
        }
        e.version = t->version;
        ++uploads_;
    }
    return e.texture;
}

void GlTextureCache::Clear() {
    for (auto& [name, e] : entries_) gl::DeleteTextures(1, &e.texture);
    entries_.clear();
}

}  // namespace engine
