/*
 * Turns a named pair of shader sources into a linked GL program and looks up its uniforms. Build
 * puts the version line that suits the context in front of both sources, compiles them and links
 * them; drawing code then sets uniforms through the locations U returns. A GL context must be
 * current for all of it.
 */
#include "engine/render/gl/GlProgram.h"

#include <cstring>

#include "engine/render/gl/Shaders.h"

namespace engine {

namespace {
std::string VersionLine() {
    const char* v = reinterpret_cast<const char*>(gl::GetString(GL_VERSION));
    bool es = v && std::strstr(v, "OpenGL ES");
    return es ? GLSL_ES_HEADER : "#version 330 core\n";
}

GLuint Compile(GLenum kind, const std::string& src, std::string& error) {
    GLuint s = gl::CreateShader(kind);
    const char* text = src.c_str();
    gl::ShaderSource(s, 1, &text, nullptr);
    gl::CompileShader(s);
    GLint ok = 0;
    gl::GetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        gl::GetShaderInfoLog(s, sizeof log, nullptr, log);
        error = std::string(kind == GL_VERTEX_SHADER ? "vertex" : "fragment") + " shader: " + log;
        gl::DeleteShader(s);
        return 0;
    }
    return s;
}
}  // namespace

// Asks GL once per name and keeps the answer, even the -1 for a name the program does not use,
// which GL ignores when it is set.
GLint GlProgram::U(const char* name) {
    auto it = uniforms.find(name);
    if (it != uniforms.end()) return it->second;
    GLint loc = gl::GetUniformLocation(id, name);
    uniforms[name] = loc;
    return loc;
}

bool GlProgram::Build(const std::string& name, std::string& error) {
    const ShaderProgramSource& src = FindShaderProgram(name);
    const std::string version = VersionLine();
    GLuint v = Compile(GL_VERTEX_SHADER, version + src.vertex, error);
    if (!v) return false;
    GLuint f = Compile(GL_FRAGMENT_SHADER, version + src.fragment, error);
    if (!f) {
        gl::DeleteShader(v);
        return false;
    }
    id = gl::CreateProgram();
    gl::AttachShader(id, v);
    gl::AttachShader(id, f);
    // Must come before linking to take effect: attribute i of the list gets location i, the index
    // the vertex arrays use.
    for (size_t i = 0; i < src.attributes.size(); ++i)
        gl::BindAttribLocation(id, static_cast<GLuint>(i), src.attributes[i]);
    gl::LinkProgram(id);
    // Still attached, the shaders are only marked here and go when the program does.
    gl::DeleteShader(v);
    gl::DeleteShader(f);
    GLint ok = 0;
    gl::GetProgramiv(id, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        gl::GetProgramInfoLog(id, sizeof log, nullptr, log);
        error = std::string("shader link: ") + log;
        return false;
    }
    return true;
}

// The reset also drops the cached locations, which hold only for the deleted program.
void GlProgram::Destroy() {
    if (id) gl::DeleteProgram(id);
    *this = GlProgram{};
}

}  // namespace engine
