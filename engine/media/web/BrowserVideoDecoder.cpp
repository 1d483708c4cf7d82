#include "engine/media/web/BrowserVideoDecoder.h"

#include <string>

extern "C" {
int engine_web_video_open(const char* path, char* error, int errorSize);
int engine_web_video_next(int id, int* width, int* height, double* seconds, double* frameSeconds,
                          char* error, int errorSize);
void engine_web_video_target(int id, const void* pixels);
int engine_web_video_rewind(int id, char* error, int errorSize);
void engine_web_video_close(int id);
}

namespace engine {

namespace {
constexpr int ERROR_SIZE = 256;
// Until the element has measured the spacing of its pictures.
constexpr double DEFAULT_FRAME_SECONDS = 1.0 / 30.0;

class BrowserVideoDecoder : public VideoDecoder {
public:
    ~BrowserVideoDecoder() override {
        if (id_) engine_web_video_close(id_);
    }

    bool Open(const std::string& path, std::string& error) override {
        char why[ERROR_SIZE] = {};
        id_ = engine_web_video_open(path.c_str(), why, ERROR_SIZE);
        if (!id_) error = why;
        return id_ != 0;
    }
    int Width() const override { return width_; }
    int Height() const override { return height_; }
    double FrameDuration() const override { return frameSeconds_; }

    // The element plays by itself; a call takes the newest picture it has (the same one
    // again when it has no newer one). Until its first picture the target keeps what it
    // shows; a file the browser cannot play fails here, once the element has tried.
    bool Next(CpuTexture& into, double& seconds, std::string& error) override {
        int w = 0, h = 0;
        char why[ERROR_SIZE] = {};
        switch (engine_web_video_next(id_, &w, &h, &seconds, &frameSeconds_, why, ERROR_SIZE)) {
            case -1:
                error = why;
                return false;
            case 0:
                return false;  // the end: a looping player rewinds
            case 1:
                width_ = w;
                height_ = h;
                // The upload of this buffer takes the element's picture; only its size is used.
                into.Resize(w, h);
                engine_web_video_target(id_, into.rgba.data());
                return true;
            default:
                seconds = 0;
                return true;
        }
    }

    bool Rewind(std::string& error) override {
        char why[ERROR_SIZE] = {};
        if (engine_web_video_rewind(id_, why, ERROR_SIZE)) return true;
        error = why;
        return false;
    }

private:
    int id_ = 0;
    int width_ = 0, height_ = 0;
    double frameSeconds_ = DEFAULT_FRAME_SECONDS;
};
}  // namespace

std::unique_ptr<VideoDecoder> CreateBrowserVideoDecoder() {
    return std::make_unique<BrowserVideoDecoder>();
}

}  // namespace engine
