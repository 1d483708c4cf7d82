/*
 * Sets up the OpenGL programs and vertex layouts, runs a frame and reads its pixels back. Until
 * Init has succeeded, Draw only resets the counters and stores the frame size. After that it draws
 * the views in order and lays the UI over them, with streamed vertices passing through
 * StreamTriangles, which also counts them. Shutdown undoes Init and lets it run again.
 */
#include "engine/render/gl/GlRenderer.h"

#include <cstddef>
#include <cstring>

namespace engine {

GlRenderer::~GlRenderer() = default;

bool GlRenderer::Init(std::string& error) {
    if (ready_) return true;
    // The chain stops at the first program that fails, so `error` holds that one's message.
    // Buffers are created only once all of these are built.
    if (!mesh_.Build("mesh", error) || !meshLamps_.Build("mesh_lamps", error) ||
        !shadow_.Build("shadow", error) || !billboard_.Build("billboard", error) ||
        !uiPrograms_[UI_PROGRAM_ANY].Build("ui", error) ||
        !uiPrograms_[UI_PROGRAM_SIMPLE].Build("ui_simple", error) ||
        !outline_.Build("outline", error))
        return false;
    // Two triangles forming a unit square that lies flat at y = 0, centred on the origin.
    const float quad[] = {-0.5f, 0, -0.5f, 0.5f, 0, -0.5f, 0.5f,  0, 0.5f,
                          -0.5f, 0, -0.5f, 0.5f, 0, 0.5f,  -0.5f, 0, 0.5f};
    gl::GenVertexArrays(1, &quadVao_);
    gl::GenBuffers(1, &quadVbo_);
    gl::BindVertexArray(quadVao_);
    gl::BindBuffer(GL_ARRAY_BUFFER, quadVbo_);
    gl::BufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
    gl::EnableVertexAttribArray(0);
    gl::VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 3 * sizeof(float), nullptr);

    gl::GenVertexArrays(1, &streamVao_);
    gl::GenBuffers(1, &streamVbo_);
    gl::BindVertexArray(streamVao_);
    gl::BindBuffer(GL_ARRAY_BUFFER, streamVbo_);
    // Nine floats make a stride of 36 bytes: position at 0, texture coordinates at 12, colour at
    // 20. Each pointer call records the buffer bound at that moment, so the buffer must be bound
    // first.
    const GLsizei stride = sizeof(Vertex2);
    gl::EnableVertexAttribArray(0);
    gl::VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
    gl::EnableVertexAttribArray(1);
    gl::VertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride,
                            reinterpret_cast<void*>(offsetof(Vertex2, u)));
    gl::EnableVertexAttribArray(2);
    gl::VertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride,
                            reinterpret_cast<void*>(offsetof(Vertex2, r)));

    gl::GenVertexArrays(1, &uiVao_);
    gl::GenBuffers(1, &uiVbo_);
    gl::BindVertexArray(uiVao_);
    gl::BindBuffer(GL_ARRAY_BUFFER, uiVbo_);
    const GLsizei uiStride = sizeof(UiVertex);
    auto attribute = [&](GLuint index, GLint size, size_t offset) {
        gl::EnableVertexAttribArray(index);
        gl::VertexAttribPointer(index, size, GL_FLOAT, GL_FALSE, uiStride,
                                reinterpret_cast<void*>(offset));
    };
    attribute(0, 3, offsetof(UiVertex, at));
    attribute(1, 2, offsetof(UiVertex, at) + offsetof(Vertex2, u));
    attribute(2, 4, offsetof(UiVertex, at) + offsetof(Vertex2, r));
    // An attribute holds at most four floats, so the eight of UiStyle take two locations: mode to
    // clockwise at byte 36, width to fill at byte 52. Reordering its fields changes what the
    // shader reads.
    attribute(3, 4, offsetof(UiVertex, style));
    attribute(4, 4, offsetof(UiVertex, style) + offsetof(UiStyle, width));
    gl::BindVertexArray(0);
    ready_ = true;
    return true;
}

void GlRenderer::Shutdown() {
    if (!ready_) return;
    meshes_.Clear();
    for (auto& [k, t] : fontTextures_) gl::DeleteTextures(1, &t.texture);
    fontTextures_.clear();
    runtimeTextures_.Clear();
    gl::DeleteBuffers(1, &quadVbo_);
    gl::DeleteVertexArrays(1, &quadVao_);
    gl::DeleteBuffers(1, &streamVbo_);
    gl::DeleteVertexArrays(1, &streamVao_);
    gl::DeleteBuffers(1, &uiVbo_);
    gl::DeleteVertexArrays(1, &uiVao_);
    for (GlProgram* p : {&mesh_, &meshLamps_, &outline_, &shadow_, &billboard_}) p->Destroy();
    for (GlProgram& p : uiPrograms_) p.Destroy();
    for (auto& s : spritePrograms_) {
        s.program.Destroy();
        // Also clears the failed flag and the view number, so after another Init the shape is
        // compiled again and gets its view uniforms anew.
        s = SpriteShapeProgram{};
    }
    ready_ = false;
}

void GlRenderer::Draw(const FrameDraw& f) {
    // Reset before the early return, so a skipped frame reports zeros instead of the previous
    // frame's counts.
    stats_ = {};
    width_ = f.width;
    height_ = f.height;
    if (!ready_ || f.width <= 0 || f.height <= 0) return;
    gl::Viewport(0, 0, f.width, f.height);
    // glClear obeys the depth mask: with depth writes still off from earlier drawing, the depth
    // buffer would keep its old contents.
    gl::DepthMask(GL_TRUE);
    if (f.views.empty()) {
        // Nothing looks at the world (between scenes): a dark backdrop under the UI.
        gl::ClearColor(0.06f, 0.07f, 0.1f, 1);
        gl::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    for (const auto& v : f.views) DrawView(f, v);
    DrawUi(f);
    gl::BindVertexArray(0);
    gl::UseProgram(0);
}

void GlRenderer::StreamDraw(const std::vector<Vertex2>& vertices) {
    StreamTriangles(streamVao_, streamVbo_, vertices.data(), vertices.size(), sizeof(Vertex2));
}

void GlRenderer::StreamTriangles(GLuint vao, GLuint vbo, const void* vertices, size_t count,
                                 size_t stride) {
    if (count == 0) return;
    gl::BindVertexArray(vao);
    gl::BindBuffer(GL_ARRAY_BUFFER, vbo);
    // Respecifying the whole buffer lets the driver hand out fresh memory instead of waiting for
    // earlier draws that still read the old data.
    gl::BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(count * stride), vertices,
                   GL_STREAM_DRAW);
    gl::DrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(count));
    ++stats_.drawCalls;
    // Six vertices, one quad, count as two triangles.
    stats_.triangles += static_cast<int>(count / 3);
}

RgbaImage GlRenderer::ReadPixels(int width, int height) {
    RgbaImage img;
    if (width <= 0 || height <= 0) return img;
    img.width = width;
    img.height = height;
    std::vector<uint8_t> raw(static_cast<size_t>(width) * height * 4);
    // Rows are packed without padding, matching the size of `raw`.
    gl::PixelStorei(GL_PACK_ALIGNMENT, 1);
    gl::ReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    img.pixels.resize(raw.size());
    const size_t row = static_cast<size_t>(width) * 4;
    // OpenGL returns the bottom row first, so rows are copied in reverse: with height 3, output
    // row 0 comes from raw row 2.
    for (int y = 0; y < height; ++y)
        std::memcpy(&img.pixels[static_cast<size_t>(y) * row],
                    &raw[static_cast<size_t>(height - 1 - y) * row], row);
    // Blending can leave any alpha in the framebuffer, which would make the image partly
    // see-through, so every fourth byte is set to 255.
    for (size_t i = 3; i < img.pixels.size(); i += 4) img.pixels[i] = 255;
    return img;
}

}  // namespace engine
