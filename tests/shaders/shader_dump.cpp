// shader_dump DIR: writes every shader program of the renderer as GLSL ES 3.00 files
// (NAME.vert, NAME.frag) so the build can check that the renderer stays within that subset.
#include <cstdio>
#include <fstream>
#include <string>

#include "engine/render/gl/Shaders.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: shader_dump DIR\n");
        return 2;
    }
    for (const auto& p : engine::ShaderPrograms()) {
        for (const auto& [ext, body] : {std::pair{".vert", &p.vertex}, {".frag", &p.fragment}}) {
            const std::string path = std::string(argv[1]) + "/" + p.name + ext;
            std::ofstream out(path, std::ios::binary);
            out << engine::GLSL_ES_HEADER << *body;
            if (!out) {
                std::fprintf(stderr, "shader_dump: cannot write %s\n", path.c_str());
                return 1;
            }
            std::printf("%s\n", path.c_str());
        }
    }
    return 0;
}
