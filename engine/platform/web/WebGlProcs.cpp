// Apart from the renderer's headers: the ES 3.0 ones name the functions WebGL2 has.
#include <cstring>

#include <GLES3/gl3.h>
#include <emscripten/html5_webgl.h>

namespace engine {

namespace {
// WebGL2 clears depth with a float (glClearDepthf); the renderer's table has the double form.
void ClearDepthFromDouble(double depth) {
    glClearDepthf(static_cast<GLfloat>(depth));
}
}  // namespace

void* WebGlProcAddress(const char* name) {
    if (std::strcmp(name, "glClearDepth") == 0)
        return reinterpret_cast<void*>(&ClearDepthFromDouble);
    return emscripten_webgl_get_proc_address(name);
}

}  // namespace engine
