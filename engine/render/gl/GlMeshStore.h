#pragma once

#include <cstdint>
#include <unordered_map>

#include "engine/render/Mesh.h"
#include "engine/render/gl/GlApi.h"

namespace engine {

// Vertex buffers of the meshes drawn so far, uploaded once per mesh and kept until cleared.
// A mesh is known by its address (models live as long as the library); one rebuilt in place
// (a static batch) changes its revision and is uploaded again into the same buffer.
class GlMeshStore {
public:
    struct GpuMesh {
        GLuint vao = 0, vbo = 0;
        GLsizei count = 0;
        uint64_t revision = 0;
    };
    GlMeshStore() = default;
    GlMeshStore(const GlMeshStore&) = delete;
    GlMeshStore& operator=(const GlMeshStore&) = delete;

    const GpuMesh& Upload(const MeshData& mesh);
    // Frees every buffer; the context must still be current.
    void Clear();
    size_t Size() const { return meshes_.size(); }

private:
    std::unordered_map<const MeshData*, GpuMesh> meshes_;
};

}  // namespace engine
