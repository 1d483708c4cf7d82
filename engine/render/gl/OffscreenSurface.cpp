/*
 * Gives RenderSystem somewhere to draw without a window: an EGL context made current with no EGL
 * surface, plus two framebuffers that stand in for a screen. CreateOffscreenSurface checks the
 * size, builds the object and calls Open, and returns it only when Open succeeds. A frame then
 * goes Begin, draw calls, End. fbo_[0] with rbo_[0] and rbo_[1] takes the drawing, and fbo_[1]
 * with rbo_[2] receives the finished colour, which End leaves bound for reading. Reasons for
 * failure travel back as text in `error`.
 */
#include <algorithm>
#include <cstdio>

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include "engine/render/gl/GlApi.h"
#include "engine/render/gl/RenderSystem.h"

namespace engine {

namespace {
void* EglProc(const char* name) {
    return reinterpret_cast<void*>(eglGetProcAddress(name));
}

std::string EglError(const char* what) {
    char buf[96];
    // eglGetError also resets the stored code, so it is called once, straight after the call that
    // failed. A long `what` is cut to fit the buffer.
    std::snprintf(buf, sizeof buf, "%s failed (EGL error 0x%04x)", what, eglGetError());
    return buf;
}

// Draws into a multisampled framebuffer and resolves it into a plain one to read from.
class OffscreenSurface : public RenderSystem::Surface {
public:
    OffscreenSurface(int w, int h) : width_(w), height_(h) {}
    ~OffscreenSurface() override {
        if (display_ != EGL_NO_DISPLAY) {
            if (context_ != EGL_NO_CONTEXT &&
                eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_)) {
                gl::DeleteFramebuffers(2, fbo_);
                gl::DeleteRenderbuffers(3, rbo_);
            }
            // A context that is still current is only marked for deletion by eglDestroyContext, so
            // it is released first.
            eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
            if (context_ != EGL_NO_CONTEXT) eglDestroyContext(display_, context_);
            // The display stays initialised: terminating it unloads the driver, whose
            // leftovers then show up as leaks of unknown modules at exit.
        }
    }

    bool Open(std::string& error) {
        // An extension function has to be looked up at run time. If the lookup gives null, or the
        // call yields no display, the default display is tried next.
        auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
            eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (getPlatformDisplay)
            display_ =
                getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (display_ == EGL_NO_DISPLAY) display_ = eglGetDisplay(EGL_DEFAULT_DISPLAY);
        if (display_ == EGL_NO_DISPLAY) {
            error = "no EGL display";
            return false;
        }
        EGLint major = 0, minor = 0;
        if (!eglInitialize(display_, &major, &minor)) {
            error = EglError("eglInitialize");
            eglTerminate(display_);
            // With display_ back at EGL_NO_DISPLAY the destructor skips all its EGL calls.
            display_ = EGL_NO_DISPLAY;
            return false;
        }
        // EGL starts out bound to OpenGL ES. Without this call the context below would not be
        // created as a desktop OpenGL one.
        if (!eglBindAPI(EGL_OPENGL_API)) {
            error = EglError("eglBindAPI");
            return false;
        }
        const EGLint attribs[] = {EGL_CONTEXT_MAJOR_VERSION,
                                  3,
                                  EGL_CONTEXT_MINOR_VERSION,
                                  3,
                                  EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                  EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                  EGL_NONE};
        // No config is given because no EGL surface is ever attached; the colour and depth formats
        // come from the renderbuffers below.
        context_ = eglCreateContext(display_, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attribs);
        if (context_ == EGL_NO_CONTEXT) {
            error = EglError("eglCreateContext (OpenGL 3.3 core, no surface)");
            return false;
        }
        if (!eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_)) {
            error = EglError("eglMakeCurrent");
            return false;
        }
        std::string missing;
        if (!gl::Load(EglProc, missing)) {
            error = "the OpenGL function " + missing + " is missing";
            return false;
        }
        GLint maxSamples = 0;
        gl::GetIntegerv(GL_MAX_SAMPLES, &maxSamples);
        // A driver maximum of 8 gives 4 samples and a maximum of 2 gives 2. With 0 or 1, `storage`
        // below takes the plain path.
        samples_ = std::min(4, static_cast<int>(maxSamples));
        gl::GenFramebuffers(2, fbo_);
        gl::GenRenderbuffers(3, rbo_);
        // Colour and depth of fbo_[0] both go through this helper and so get the same sample
        // count; a framebuffer whose attachments differ in samples is incomplete.
        auto storage = [&](GLuint rb, GLenum format) {
            gl::BindRenderbuffer(GL_RENDERBUFFER, rb);
            auto multisample = reinterpret_cast<PFNGLRENDERBUFFERSTORAGEMULTISAMPLEPROC>(
                EglProc("glRenderbufferStorageMultisample"));
            if (samples_ > 1 && multisample)
                multisample(GL_RENDERBUFFER, samples_, format, width_, height_);
            else
                gl::RenderbufferStorage(GL_RENDERBUFFER, format, width_, height_);
        };
        gl::BindFramebuffer(GL_FRAMEBUFFER, fbo_[0]);
        storage(rbo_[0], GL_RGBA8);
        gl::FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, rbo_[0]);
        storage(rbo_[1], GL_DEPTH_COMPONENT24);
        gl::FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, rbo_[1]);
        if (gl::CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            error = "the offscreen framebuffer is incomplete";
            return false;
        }
        // The resolve target has no depth buffer, since End copies only colour into it.
        gl::BindFramebuffer(GL_FRAMEBUFFER, fbo_[1]);
        gl::BindRenderbuffer(GL_RENDERBUFFER, rbo_[2]);
        gl::RenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width_, height_);
        gl::FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, rbo_[2]);
        if (gl::CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            error = "the offscreen resolve framebuffer is incomplete";
            return false;
        }
        return true;
    }

    bool Begin() override {
        // The context is made current again each frame, so it does not matter if another one was
        // current on this thread in between.
        if (!eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_)) return false;
        gl::BindFramebuffer(GL_FRAMEBUFFER, fbo_[0]);
        return true;
    }
    void End() override {
        gl::BindFramebuffer(GL_READ_FRAMEBUFFER, fbo_[0]);
        gl::BindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo_[1]);
        // Source and destination rectangles are identical because a multisample resolve cannot
        // scale.
        gl::BlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT,
                            GL_NEAREST);
        // This moves both the read and the draw binding to the resolved copy. Pixel reads after
        // End depend on it, and the next Begin has to bind fbo_[0] again.
        gl::BindFramebuffer(GL_FRAMEBUFFER, fbo_[1]);
    }
    int Width() const override { return width_; }
    int Height() const override { return height_; }

private:
    int width_, height_;
    int samples_ = 1;
    EGLDisplay display_ = EGL_NO_DISPLAY;
    EGLContext context_ = EGL_NO_CONTEXT;
    GLuint fbo_[2] = {};
    GLuint rbo_[3] = {};
};
}  // namespace

std::unique_ptr<RenderSystem::Surface> CreateOffscreenSurface(int width, int height,
                                                              std::string& error) {
    // Sizes are refused before any EGL work: 8192x8192 passes, while 8193x1 and 0x600 do not.
    if (width <= 0 || height <= 0 || width > 8192 || height > 8192) {
        error = "the screen size " + std::to_string(width) + "x" + std::to_string(height) +
                " cannot be drawn offscreen";
        return nullptr;
    }
    auto s = std::make_unique<OffscreenSurface>(width, height);
    if (!s->Open(error)) return nullptr;
    return s;
}

}  // namespace engine
