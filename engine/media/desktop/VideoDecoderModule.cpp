/*
 * Finds a shared library near the running program, loads it with dlopen and wraps the table of C
 * calls it exports in a VideoDecoder. Load runs once, through the static in TheModule, so both
 * public functions share one result and a failed load is not tried again. Each decoder pairs the
 * table with an opaque handle from create, passes its calls on and turns integer results into bool
 * and error text.
 */
#include "engine/media/desktop/VideoDecoderModule.h"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>
#include <vector>

#include "engine/log/Log.h"
#include "engine/media/desktop/VideoDecoderApi.h"

namespace engine {

namespace {
namespace fs = std::filesystem;

struct Module {
    const VideoDecoderApi* api = nullptr;
    std::string file;
};

// Where the program's install or build tree keeps the module, relative to the program's folder:
// <prefix>/bin/.. or <build>/tests/.. for an installed program and the tests, the build tree's
// root for a program built there.
std::vector<fs::path> Candidates() {
    std::error_code ec;
    fs::path exe = fs::canonical("/proc/self/exe", ec);
    if (ec) return {};
    const fs::path dir = exe.parent_path();
    const fs::path rel = fs::path(VIDEO_MODULE_DIR) / VIDEO_MODULE_FILE;
    // A program at /opt/app/bin/game looks under /opt/app first, then under /opt/app/bin.
    return {dir.parent_path() / rel, dir / rel};
}

Module Load() {
    Module m;
    const auto candidates = Candidates();
    if (candidates.empty()) {
        Log::Warning("Video decoder: the program's own path is not known; videos are not shown");
        return m;
    }
    // The first that is there; when none is, the install's place is the one reported.
    fs::path file = candidates.front();
    for (const fs::path& c : candidates) {
        std::error_code ec;
        if (fs::exists(c, ec)) {
            file = c;
            break;
        }
    }
    std::string failure;
    // RTLD_NOW resolves the module's functions here, so an absent library or symbol fails now with
    // a reason and not in the middle of playback.
    if (void* lib = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL); !lib) {
        const char* why = dlerror();
        failure = std::string("cannot be loaded: ") + (why ? why : "unknown reason");
    } else {
        auto entry =
            reinterpret_cast<const VideoDecoderApi* (*)()>(dlsym(lib, VIDEO_DECODER_ENTRY));
        const VideoDecoderApi* api = entry ? entry() : nullptr;
        // The version is compared before any function pointer of the table is used, as another
        // version may order them differently.
        if (api && api->version == VIDEO_DECODER_API_VERSION) {
            // Kept loaded for the rest of the run: FFmpeg's libraries do not all unload cleanly.
            m.api = api;
            m.file = file.string();
            if (Trace::Enabled()) Trace::Line("video decoder loaded " + m.file);
            return m;
        }
        failure = entry ? "cannot be used: it was built for another version of the program"
                        : "cannot be used: it has no " VIDEO_DECODER_ENTRY;
        dlclose(lib);
    }
    Log::Warning("Video decoder " + file.string() + " " + failure + "; videos are not shown");
    return m;
}

const Module& TheModule() {
    static const Module module = Load();
    return module;
}

class ModuleVideoDecoder : public VideoDecoder {
public:
    ModuleVideoDecoder(const VideoDecoderApi* api, void* decoder) : api_(api), d_(decoder) {}
    // The handle goes back to the module that made it, whose code must still be loaded at this
    // point.
    ~ModuleVideoDecoder() override { api_->destroy(d_); }

    bool Open(const std::string& path, std::string& error) override {
        if (api_->open(d_, path.c_str())) return true;
        error = api_->error(d_);
        return false;
    }
    int Width() const override { return api_->width(d_); }
    int Height() const override { return api_->height(d_); }
    double FrameDuration() const override { return api_->frameDuration(d_); }

    bool Next(CpuTexture& into, double& seconds, std::string& error) override {
        // Sized before the call, because the module writes width x height RGBA pixels straight
        // into this buffer.
        into.Resize(Width(), Height());
        const int got = api_->next(d_, into.rgba.data(), into.rgba.size(), &seconds);
        // The end of the stream (0) and a failure (-1) both return false; just the failure writes
        // `error`.
        if (got < 0) error = api_->error(d_);
        return got > 0;
    }

    bool Rewind(std::string& error) override {
        if (api_->rewind(d_)) return true;
        error = api_->error(d_);
        return false;
    }

private:
    const VideoDecoderApi* api_;
    void* d_;
};
}  // namespace

std::unique_ptr<VideoDecoder> CreateModuleVideoDecoder(size_t bufferedBytes) {
    const Module& m = TheModule();
    if (!m.api) return nullptr;
    void* d = m.api->create(bufferedBytes);
    // Null therefore means no usable module or no memory for a decoder.
    if (!d) return nullptr;
    return std::make_unique<ModuleVideoDecoder>(m.api, d);
}

const std::string& LoadedVideoModule() {
    return TheModule().file;
}

}  // namespace engine
