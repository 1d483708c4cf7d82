// Apart from the renderer's headers: the ES 3.0 ones name the functions WebGL2 has.
#include <cstring>

#include <GLES3/gl3.h>
#include <emscripten/html5_webgl.h>

// web_video.js: copies a video element's picture when `pixels` is a video's target buffer.
extern "C" int engine_web_video_upload(const void* pixels, GLenum target, GLint level,
                                       GLint internalFormat, GLint x, GLint y, GLsizei width,
                                       GLsizei height, GLenum format, GLenum type);

namespace engine {

namespace {
// WebGL2 clears depth with a float (glClearDepthf); the renderer's table has the double form.
void ClearDepthFromDouble(double depth) {
    glClearDepthf(static_cast<GLfloat>(depth));
}

// Texture uploads: a video's target texture takes the picture from the browser's video
// element, every other one the pixels given.
void TexImage2DOrVideo(GLenum target, GLint level, GLint internalFormat, GLsizei width,
                       GLsizei height, GLint border, GLenum format, GLenum type,
                       const void* pixels) {
    if (pixels && engine_web_video_upload(pixels, target, level, internalFormat, 0, 0, width,
                                          height, format, type))
        return;
    glTexImage2D(target, level, internalFormat, width, height, border, format, type, pixels);
}

void TexSubImage2DOrVideo(GLenum target, GLint level, GLint x, GLint y, GLsizei width,
                          GLsizei height, GLenum format, GLenum type, const void* pixels) {
    if (pixels &&
        engine_web_video_upload(pixels, target, level, -1, x, y, width, height, format, type))
        return;
    glTexSubImage2D(target, level, x, y, width, height, format, type, pixels);
}
}  // namespace

void* WebGlProcAddress(const char* name) {
    if (std::strcmp(name, "glClearDepth") == 0)
        return reinterpret_cast<void*>(&ClearDepthFromDouble);
    if (std::strcmp(name, "glTexImage2D") == 0) return reinterpret_cast<void*>(&TexImage2DOrVideo);
    if (std::strcmp(name, "glTexSubImage2D") == 0)
        return reinterpret_cast<void*>(&TexSubImage2DOrVideo);
    return emscripten_webgl_get_proc_address(name);
}

}  // namespace engine
