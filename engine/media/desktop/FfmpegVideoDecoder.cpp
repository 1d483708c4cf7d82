// The video decoder module: local video files through libavformat, libavcodec and
// libswscale, loaded by the program when it opens its first video (VideoDecoderModule.cpp), so
// that a run that plays none never maps these libraries. A file whose video stream fits in
// the buffer is read once when opened and replayed from memory; a larger one is read from the
// file as it plays.
#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "engine/media/desktop/VideoDecoderApi.h"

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
// Plane starts and padding in a pooled frame, as libavcodec's own frames have them.
constexpr size_t PLANE_ALIGN = 64;
constexpr size_t PLANE_PADDING = 16 + PLANE_ALIGN - 1;

std::string AvError(int code) {
    char buf[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, buf, sizeof buf);
    return buf;
}

// Where each plane of a decoded frame lies inside one pooled buffer.
struct FrameLayout {
    int format = AV_PIX_FMT_NONE, width = 0, height = 0;
    int linesize[4] = {};
    size_t offset[4] = {};
    bool present[4] = {};  // a palette plane has no line size but is there
    size_t size = 0;

    bool Fits(const AVFrame* f) const {
        return f->format == format && f->width == width && f->height == height;
    }

    bool Compute(AVCodecContext* c, const AVFrame* f) {
        auto pixFmt = static_cast<AVPixelFormat>(f->format);
        int w = f->width, h = f->height;
        int strideAlign[AV_NUM_DATA_POINTERS];
        avcodec_align_dimensions2(c, &w, &h, strideAlign);
        // Widen until every plane's line meets the decoder's alignment; the planes are not
        // aligned one by one, some decoders expect their lines in proportion.
        for (;;) {
            if (av_image_fill_linesizes(linesize, pixFmt, w) < 0) return false;
            int unaligned = 0;
            for (int i = 0; i < 4; ++i) unaligned |= linesize[i] % strideAlign[i];
            if (!unaligned) break;
            w += w & ~(w - 1);
        }
        ptrdiff_t lines[4] = {linesize[0], linesize[1], linesize[2], linesize[3]};
        size_t planes[4];
        if (av_image_fill_plane_sizes(planes, pixFmt, h, lines) < 0) return false;
        size = 0;
        for (int i = 0; i < 4; ++i) {
            offset[i] = size;
            present[i] = planes[i] > 0;
            if (planes[i])
                size += (planes[i] + PLANE_PADDING + PLANE_ALIGN - 1) & ~(PLANE_ALIGN - 1);
        }
        format = f->format;
        width = f->width;
        height = f->height;
        return size > 0 && size <= static_cast<size_t>(INT32_MAX);
    }
};

class FfmpegVideoDecoder {
public:
    explicit FfmpegVideoDecoder(size_t bufferedBytes) : bufferedBytes_(bufferedBytes) {}

    ~FfmpegVideoDecoder() {
        sws_freeContext(sws_);
        av_frame_free(&frame_);
        av_packet_free(&packet_);
        ReleasePackets();
        avcodec_free_context(&codec_);
        av_buffer_pool_uninit(&pool_);  // the memory goes once the last frame is returned
        avformat_close_input(&format_);
    }

    bool Open(const char* path, std::string& error) {
        AVDictionary* opts = nullptr;
        // Only local files: a name that looks like a URL never reaches the network.
        av_dict_set(&opts, "protocol_whitelist", "file", 0);
        int rc = avformat_open_input(&format_, path, nullptr, &opts);
        av_dict_free(&opts);
        if (rc < 0) return Fail(error, "cannot open: " + AvError(rc));
        if ((rc = avformat_find_stream_info(format_, nullptr)) < 0)
            return Fail(error, "no stream information: " + AvError(rc));
        const AVCodec* dec = nullptr;
        stream_ = av_find_best_stream(format_, AVMEDIA_TYPE_VIDEO, -1, -1, &dec, 0);
        if (stream_ < 0 || !dec) return Fail(error, "no video stream that can be decoded");
        for (unsigned i = 0; i < format_->nb_streams; ++i)
            if (static_cast<int>(i) != stream_) format_->streams[i]->discard = AVDISCARD_ALL;
        codec_ = avcodec_alloc_context3(dec);
        if (!codec_) return Fail(error, "out of memory");
        AVStream* st = format_->streams[stream_];
        if ((rc = avcodec_parameters_to_context(codec_, st->codecpar)) < 0)
            return Fail(error, "cannot start the decoder: " + AvError(rc));
        // One thread: decoding stays on the caller's thread, in order, with nothing shared.
        codec_->thread_count = 1;
        codec_->thread_type = 0;
        // Decoded frames come from our pool, one buffer for all planes.
        codec_->opaque = this;
        codec_->get_buffer2 = GetBuffer;
        if ((rc = avcodec_open2(codec_, dec, nullptr)) < 0)
            return Fail(error, "cannot start the decoder: " + AvError(rc));
        if (codec_->width <= 0 || codec_->height <= 0 || codec_->width > MAX_SIDE ||
            codec_->height > MAX_SIDE)
            return Fail(error, "unsupported frame size " + std::to_string(codec_->width) + "x" +
                                   std::to_string(codec_->height));
        width_ = codec_->width;
        height_ = codec_->height;
        timeBase_ = av_q2d(st->time_base);
        AVRational rate = av_guess_frame_rate(format_, st, nullptr);
        frameDuration_ = rate.num > 0 && rate.den > 0 ? av_q2d(av_inv_q(rate)) : 1.0 / 30;
        packet_ = av_packet_alloc();
        frame_ = av_frame_alloc();
        if (!packet_ || !frame_) return Fail(error, "out of memory");
        return BufferPackets(error);
    }

    int Width() const { return width_; }
    int Height() const { return height_; }
    double FrameDuration() const { return frameDuration_; }

    // `rgba` holds Width() x Height() pixels.
    bool Next(uint8_t* rgba, size_t bytes, double& seconds, std::string& error) {
        for (;;) {
            if (!held_) {
                int rc = avcodec_receive_frame(codec_, frame_);
                if (rc == AVERROR_EOF) return false;
                if (rc == 0) {
                    held_ = true;
                } else if (rc != AVERROR(EAGAIN)) {
                    return Fail(error, "damaged frame: " + AvError(rc));
                }
            }
            if (held_) {
                // Frames carry the pass of the loop whose packet began them.
                if (frame_->reordered_opaque > pass_) return false;  // this pass is over
                held_ = false;
                if (frame_->reordered_opaque == pass_) return Convert(rgba, bytes, seconds, error);
                av_frame_unref(frame_);  // left from a pass cut short
                continue;
            }
            if (draining_) return false;
            if (!SendNextPacket(error)) return false;
        }
    }

    bool Rewind(std::string& error) {
        // At the end of a pass the decoder is already into the next one: nothing to undo.
        if (held_ && frame_->reordered_opaque == pass_ + 1) {
            ++pass_;
            return true;
        }
        if (!buffered_) {
            int rc = av_seek_frame(format_, stream_, 0, AVSEEK_FLAG_BACKWARD);
            if (rc < 0) return Fail(error, "cannot go back to the start: " + AvError(rc));
        }
        av_frame_unref(frame_);
        held_ = false;
        avcodec_flush_buffers(codec_);
        nextPacket_ = 0;
        pass_ = sendPass_ = 0;
        draining_ = false;
        return true;
    }

private:
    // Reads the video stream's packets into memory when they fit, so a frame costs no read and
    // the loop no seek. A read error is kept and reported where playback reaches it.
    bool BufferPackets(std::string& error) {
        size_t bytes = 0;
        for (;;) {
            int rc = av_read_frame(format_, packet_);
            if (rc == AVERROR_EOF) break;
            if (rc < 0) {
                readError_ = "cannot read: " + AvError(rc);
                break;
            }
            if (packet_->stream_index != stream_) {
                av_packet_unref(packet_);
                continue;
            }
            bytes += static_cast<size_t>(packet_->size);
            if (bytes > bufferedBytes_) {
                av_packet_unref(packet_);
                ReleasePackets();
                readError_.clear();
                buffered_ = false;
                return Rewind(error);
            }
            AVPacket* kept = av_packet_alloc();
            if (!kept) return Fail(error, "out of memory");
            av_packet_move_ref(kept, packet_);
            packets_.push_back(kept);
        }
        buffered_ = true;
        return Rewind(error);
    }

    void ReleasePackets() {
        for (AVPacket*& p : packets_) av_packet_free(&p);
        packets_.clear();
    }

    // Hands the decoder its next packet, or the end of the stream. A buffered stream that
    // starts with a key frame carries straight on with its first packet again: the decoder
    // needs no flush at the loop (which would throw away and rebuild its state), and the new
    // pass's key frame pushes out the last frames of the old one.
    bool SendNextPacket(std::string& error) {
        int rc;
        codec_->reordered_opaque = sendPass_;
        if (buffered_) {
            if (nextPacket_ == packets_.size()) {
                if (!readError_.empty()) return Fail(error, readError_);
                if (packets_.empty() || !(packets_[0]->flags & AV_PKT_FLAG_KEY)) return Drain();
                nextPacket_ = 0;
                codec_->reordered_opaque = ++sendPass_;
            }
            rc = avcodec_send_packet(codec_, packets_[nextPacket_]);
            if (rc != AVERROR(EAGAIN)) ++nextPacket_;
        } else {
            rc = av_read_frame(format_, packet_);
            if (rc == AVERROR_EOF) return Drain();
            if (rc < 0) return Fail(error, "cannot read: " + AvError(rc));
            if (packet_->stream_index == stream_) rc = avcodec_send_packet(codec_, packet_);
            av_packet_unref(packet_);
        }
        if (rc < 0 && rc != AVERROR(EAGAIN)) return Fail(error, "damaged packet: " + AvError(rc));
        return true;
    }

    bool Drain() {
        draining_ = true;
        avcodec_send_packet(codec_, nullptr);
        return true;
    }

    static int GetBuffer(AVCodecContext* c, AVFrame* f, int flags) {
        auto* self = static_cast<FfmpegVideoDecoder*>(c->opaque);
        if (!(c->codec->capabilities & AV_CODEC_CAP_DR1))
            return avcodec_default_get_buffer2(c, f, flags);
        if (!self->pool_ || !self->layout_.Fits(f)) {
            av_buffer_pool_uninit(&self->pool_);
            if (!self->layout_.Compute(c, f)) return AVERROR(EINVAL);
            self->pool_ = av_buffer_pool_init(self->layout_.size, av_buffer_allocz);
            if (!self->pool_) return AVERROR(ENOMEM);
        }
        f->buf[0] = av_buffer_pool_get(self->pool_);
        if (!f->buf[0]) return AVERROR(ENOMEM);
        for (int i = 0; i < 4; ++i) {
            f->linesize[i] = self->layout_.linesize[i];
            f->data[i] =
                self->layout_.present[i] ? f->buf[0]->data + self->layout_.offset[i] : nullptr;
        }
        f->extended_data = f->data;
        return 0;
    }

    bool Convert(uint8_t* rgba, size_t bytes, double& seconds, std::string& error) {
        if (frame_->width != width_ || frame_->height != height_) {
            av_frame_unref(frame_);
            return Fail(error, "the frame size changed inside the stream");
        }
        if (bytes < static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4) {
            av_frame_unref(frame_);
            return Fail(error, "the picture given is smaller than a frame");
        }
        sws_ = sws_getCachedContext(sws_, frame_->width, frame_->height,
                                    static_cast<AVPixelFormat>(frame_->format), frame_->width,
                                    frame_->height, AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr,
                                    nullptr);
        if (!sws_) {
            av_frame_unref(frame_);
            return Fail(error, "no conversion to RGBA for this pixel format");
        }
        uint8_t* dst[4] = {rgba, nullptr, nullptr, nullptr};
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

    size_t bufferedBytes_;
    AVFormatContext* format_ = nullptr;
    AVCodecContext* codec_ = nullptr;
    AVPacket* packet_ = nullptr;
    AVFrame* frame_ = nullptr;
    SwsContext* sws_ = nullptr;
    AVBufferPool* pool_ = nullptr;
    FrameLayout layout_;
    std::vector<AVPacket*> packets_;  // the whole video stream, when buffered_
    size_t nextPacket_ = 0;
    int64_t pass_ = 0;       // the pass of the loop Next() gives frames of
    int64_t sendPass_ = 0;   // the pass of the packets being sent
    bool held_ = false;      // frame_ holds a decoded frame not given yet
    std::string readError_;  // where the buffered stream broke off
    bool buffered_ = false;
    int stream_ = -1;
    int width_ = 0, height_ = 0;  // as opened: a stream that changes size is refused
    double timeBase_ = 0;
    double frameDuration_ = 1.0 / 30;
    bool draining_ = false;
};
// The table's calls: a decoder and the error of its last failed call.
struct Handle {
    explicit Handle(size_t bufferedBytes) : decoder(bufferedBytes) {}
    FfmpegVideoDecoder decoder;
    std::string error;
};

Handle* H(void* d) {
    return static_cast<Handle*>(d);
}
const Handle* H(const void* d) {
    return static_cast<const Handle*>(d);
}

const VideoDecoderApi API = {
    VIDEO_DECODER_API_VERSION,
    [](size_t bufferedBytes) -> void* { return new (std::nothrow) Handle(bufferedBytes); },
    [](void* d) { delete H(d); },
    [](void* d, const char* path) -> int { return H(d)->decoder.Open(path, H(d)->error); },
    [](const void* d) { return H(d)->decoder.Width(); },
    [](const void* d) { return H(d)->decoder.Height(); },
    [](const void* d) { return H(d)->decoder.FrameDuration(); },
    [](void* d, uint8_t* rgba, size_t bytes, double* seconds) -> int {
        Handle* h = H(d);
        h->error.clear();
        if (h->decoder.Next(rgba, bytes, *seconds, h->error)) return 1;
        return h->error.empty() ? 0 : -1;
    },
    [](void* d) -> int { return H(d)->decoder.Rewind(H(d)->error); },
    [](const void* d) { return H(d)->error.c_str(); },
};
}  // namespace
}  // namespace engine

extern "C" __attribute__((visibility("default"))) const engine::VideoDecoderApi*
engine_video_decoder_api() {
    return &engine::API;
}
