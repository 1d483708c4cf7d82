/*
 * Defines the function pointers, null at first, and fills them in list order, stopping at the
 * first one the loader can't find.
 */
#include "engine/render/gl/GlApi.h"

namespace engine::gl {

#define GETAWAY_GL_DEFINE(type, name) type name = nullptr;
GETAWAY_GL_FUNCTIONS(GETAWAY_GL_DEFINE)
#undef GETAWAY_GL_DEFINE

bool Load(ProcLoader loader, std::string& missing) {
// For Clear, #name makes the lookup string "glClear" while the pointer itself stays gl::Clear.
#define GETAWAY_GL_LOAD(type, name)                    \
    name = reinterpret_cast<type>(loader("gl" #name)); \
    if (!name) {                                       \
        missing = "gl" #name;                          \
        return false;                                  \
    }
    GETAWAY_GL_FUNCTIONS(GETAWAY_GL_LOAD)
#undef GETAWAY_GL_LOAD
    return true;
}

}  // namespace engine::gl
