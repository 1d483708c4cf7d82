#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "engine/render/gl/GlApi.h"

namespace engine {

// One linked shader program and the locations of the uniforms asked for so far.
struct GlProgram {
    GLuint id = 0;
    std::unordered_map<std::string, GLint> uniforms;
    GLint U(const char* name);
    // Compiles and links the named program of Shaders.h behind the context's version line;
    // false with the compiler's or linker's message.
    bool Build(const std::string& name, std::string& error);
    void Destroy();
};

}  // namespace engine
