#include "engine/media/desktop/FfmpegVideoDecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace engine {

namespace {
// Larger frames are refused: the ad is small, and a hostile file could ask for gigabytes.
constexpr int MAX_SIDE = 4096;

std::string AvError(int code) {
    char buf[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, buf, sizeof buf);
    return buf;
}

class FfmpegVideoDecoder : public VideoDecoder {
public:
    ~FfmpegVideoDecoder() override {
        sws_freeContext(sws_);
        av_frame_free(&frame_);
        av_packet_free(&packet_);
        avcodec_free_context(&codec_);
        avformat_close_input(&format_);
    }

    bool Open(const std::string& path, std::string& error) override {
        AVDictionary* opts = nullptr;
        // Only local files: a name that looks like a URL never reaches the network.
        av_dict_set(&opts, "protocol_whitelist", "file", 0);
        int rc = avformat_open_input(&format_, path.c_str(), nullptr, &opts);
        av_dict_free(&opts);
        if (rc < 0) return Fail(error, "cannot open: " + AvError(rc));
        if ((rc = avformat_find_stream_info(format_, nullptr)) < 0)
            return Fail(error, "no stream information: " + AvError(rc));
        const AVCodec* dec = nullptr;
        stream_ = av_find_best_stream(format_, AVMEDIA_TYPE_VIDEO, -1, -1, &dec, 0);
        if (stream_ < 0 || !dec) return Fail(error, "no video stream that can be decoded");
        codec_ = avcodec_alloc_context3(dec);
        if (!codec_) return Fail(error, "out of memory");
        AVStream* st = format_->streams[stream_];
        if ((rc = avcodec_parameters_to_context(codec_, st->codecpar)) < 0 ||
            (rc = avcodec_open2(codec_, dec, nullptr)) < 0)
            return Fail(error, "cannot start the decoder: " + AvError(rc));
        if (codec_->width <= 0 || codec_->height <= 0 || codec_->width > MAX_SIDE ||
            codec_->height > MAX_SIDE)
            return Fail(error, "unsupported frame size " + std::to_string(codec_->width) + "x" +
                                   std::to_string(codec_->height));
        timeBase_ = av_q2d(st->time_base);
        AVRational rate = av_guess_frame_rate(format_, st, nullptr);
        frameDuration_ = rate.num > 0 && rate.den > 0 ? av_q2d(av_inv_q(rate)) : 1.0 / 30;
        packet_ = av_packet_alloc();
        frame_ = av_frame_alloc();
        if (!packet_ || !frame_) return Fail(error, "out of memory");
        return true;
    }

    int Width() const override { return codec_ ? codec_->width : 0; }
    int Height() const override { return codec_ ? codec_->height : 0; }
    double FrameDuration() const override { return frameDuration_; }

    bool Next(CpuTexture& into, double& seconds, std::string& error) override {
        for (;;) {
            int rc = avcodec_receive_frame(codec_, frame_);
            if (rc == 0) return Convert(into, seconds, error);
            if (rc == AVERROR_EOF) return false;
            if (rc != AVERROR(EAGAIN)) return Fail(error, "damaged frame: " + AvError(rc));
            if (draining_) return false;
            rc = av_read_frame(format_, packet_);
            if (rc == AVERROR_EOF) {
                draining_ = true;
                avcodec_send_packet(codec_, nullptr);
                continue;
            }
            if (rc < 0) return Fail(error, "cannot read: " + AvError(rc));
            if (packet_->stream_index == stream_) rc = avcodec_send_packet(codec_, packet_);
            av_packet_unref(packet_);
            if (rc < 0 && rc != AVERROR(EAGAIN))
                return Fail(error, "damaged packet: " + AvError(rc));
        }
    }

    bool Rewind(std::string& error) override {
        int rc = av_seek_frame(format_, stream_, 0, AVSEEK_FLAG_BACKWARD);
        if (rc < 0) return Fail(error, "cannot go back to the start: " + AvError(rc));
        avcodec_flush_buffers(codec_);
        draining_ = false;
        return true;
    }

private:
    bool Convert(CpuTexture& into, double& seconds, std::string& error) {
        if (frame_->width != codec_->width || frame_->height != codec_->height) {
            av_frame_unref(frame_);
            return Fail(error, "the frame size changed inside the stream");
        }
        sws_ = sws_getCachedContext(sws_, frame_->width, frame_->height,
                                    static_cast<AVPixelFormat>(frame_->format), frame_->width,
                                    frame_->height, AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr,
                                    nullptr);
        if (!sws_) {
            av_frame_unref(frame_);
            return Fail(error, "no conversion to RGBA for this pixel format");
        }
        into.Resize(frame_->width, frame_->height);
        uint8_t* dst[4] = {into.rgba.data(), nullptr, nullptr, nullptr};
        int dstStride[4] = {frame_->width * 4, 0, 0, 0};
        sws_scale(sws_, frame_->data, frame_->linesize, 0, frame_->height, dst, dstStride);
        int64_t pts = frame_->best_effort_timestamp;
        seconds = pts == AV_NOPTS_VALUE ? 0 : static_cast<double>(pts) * timeBase_;
        av_frame_unref(frame_);
        return true;
    }

    static bool Fail(std::string& error, std::string why) {
        error = std::move(why);
        return false;
    }

    AVFormatContext* format_ = nullptr;
    AVCodecContext* codec_ = nullptr;
    AVPacket* packet_ = nullptr;
    AVFrame* frame_ = nullptr;
    SwsContext* sws_ = nullptr;
    int stream_ = -1;
    double timeBase_ = 0;
    double frameDuration_ = 1.0 / 30;
    bool draining_ = false;
};
}  // namespace

std::unique_ptr<VideoDecoder> CreateFfmpegVideoDecoder() {
    return std::make_unique<FfmpegVideoDecoder>();
}

}  // namespace engine
