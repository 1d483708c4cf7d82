#pragma once

#include <string>
#include <vector>

namespace engine {

// One shader program's sources without their version line: the renderer puts the desktop
// GL 3.3 or GLES 3.0 line in front, and the build checks them as GLSL ES 3.00.
struct ShaderProgramSource {
    std::string name;
    std::string vertex;
    std::string fragment;
    std::vector<const char*> attributes;  // bound to locations 0, 1, ... in this order
};

const std::vector<ShaderProgramSource>& ShaderPrograms();
// The sprite program drawing shape number `shape` (0 to MAX_SHAPE, as the shaders number them).
inline constexpr int MAX_SHAPE = 16;
std::string SpriteProgramName(int shape);
// The program called `name`; an unknown name is a programming error and aborts loudly.
const ShaderProgramSource& FindShaderProgram(const std::string& name);

// The version and precision lines of GLSL ES 3.00, as a GLES 3.0 driver gets them.
inline constexpr const char* GLSL_ES_HEADER =
    "#version 300 es\nprecision highp float;\nprecision highp int;\n";

}  // namespace engine
