/*
 * Keeps one vertex array and one vertex buffer on the GPU for each mesh and sends the vertices
 * again only when the mesh's revision changes. Meshes are told apart by address, so a mesh must
 * stay where it is while in use here. Upload and Clear both need the GL context current.
 */
#include "engine/render/gl/GlMeshStore.h"

#include <cstddef>

namespace engine {

namespace {
void Free(GlMeshStore::GpuMesh& m) {
    gl::DeleteBuffers(1, &m.vbo);
    gl::DeleteVertexArrays(1, &m.vao);
}
}  // namespace

const GlMeshStore::GpuMesh& GlMeshStore::Upload(const MeshData& mesh) {
    auto [it, fresh] = meshes_.try_emplace(&mesh);
    GpuMesh& g = it->second;
    // An edit to the vertices that leaves the revision unchanged isn't uploaded.
    if (!fresh && g.revision == mesh.revision) return g;
    if (fresh) {
        gl::GenVertexArrays(1, &g.vao);
        gl::GenBuffers(1, &g.vbo);
    }
    gl::BindVertexArray(g.vao);
    gl::BindBuffer(GL_ARRAY_BUFFER, g.vbo);
    gl::BufferData(GL_ARRAY_BUFFER,
                   static_cast<GLsizeiptr>(mesh.vertices.size() * sizeof(MeshVertex)),
                   mesh.vertices.data(), GL_STATIC_DRAW);
    // The layout is set once: the vertex array remembers it along with the buffer bound at that
    // moment, and later uploads refill that same buffer. Locations 0 to 4 must match the shaders'
    // inputs.
    if (fresh) {
        const GLsizei stride = sizeof(MeshVertex);
        gl::EnableVertexAttribArray(0);
        gl::VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride,
                                reinterpret_cast<void*>(offsetof(MeshVertex, position)));
        gl::EnableVertexAttribArray(1);
        gl::VertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride,
                                reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
        gl::EnableVertexAttribArray(2);
        gl::VertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride,
                                reinterpret_cast<void*>(offsetof(MeshVertex, color)));
        gl::EnableVertexAttribArray(3);
        gl::VertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, stride,
                                reinterpret_cast<void*>(offsetof(MeshVertex, paint)));
        gl::EnableVertexAttribArray(4);
        gl::VertexAttribPointer(4, 1, GL_FLOAT, GL_FALSE, stride,
                                reinterpret_cast<void*>(offsetof(MeshVertex, part)));
    }
    g.count = static_cast<GLsizei>(mesh.vertices.size());
    g.revision = mesh.revision;
    // Unbinding keeps later attribute calls from changing this mesh's layout.
    gl::BindVertexArray(0);
    return g;
}

void GlMeshStore::Clear() {
    for (auto& [k, m] : meshes_) Free(m);
    meshes_.clear();
}

}  // namespace engine
