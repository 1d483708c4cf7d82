#include "engine/media/VideoPlayer.h"

#include "engine/content/Content.h"
#include "engine/log/Log.h"
#include "engine/time/Time.h"

namespace engine {

namespace {
// After a long pause, skip ahead instead of decoding every missed frame at once.
constexpr int MAX_FRAMES_PER_STEP = 4;
}  // namespace

void VideoPlayer::Read(FieldReader& r) {
    r.Optional("url", url);
    r.Optional("targetTexture", targetTexture);
    r.Optional("isLooping", isLooping);
}

void VideoPlayer::OnDestroyed() {
    Stop();
}

void VideoPlayer::Stop() {
    playing_ = false;
    decoder_.reset();
    clock_ = nextFrame_ = 0;
}

void VideoPlayer::ClearTarget(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    CpuTexture& t = TextureStore::Acquire(targetTexture);
    if (t.width == 0) t.Resize(2, 2);
    t.Fill(r, g, b, a);
}

void VideoPlayer::Play() {
    error_.clear();
    if (!decoder_) {
        decoder_ = VideoDecoder::create ? VideoDecoder::create() : nullptr;
        if (!decoder_) {
            error_ = "this build cannot decode video";
            // A build that has a decoder it could not load has said so once already.
            if (VideoDecoder::create) {
                playing_ = false;
                return;
            }
        } else if (!decoder_->Open(url, error_)) {
            decoder_.reset();
        }
    } else if (!decoder_->Rewind(error_)) {
        decoder_.reset();
    }
    if (!decoder_) {
        Log::Warning("Video " + url + ": " + error_);
        playing_ = false;
        return;
    }
    playing_ = true;
    clock_ = nextFrame_ = 0;
    Advance(0);
}

void VideoPlayer::OnFrame() {
    if (playing_) Advance(clock_ + Time::UnscaledDeltaTime());
}

void VideoPlayer::Advance(double seconds) {
    if (!playing_ || !decoder_) return;
    clock_ = seconds;
    CpuTexture& target = TextureStore::Acquire(targetTexture);
    for (int n = 0; n < MAX_FRAMES_PER_STEP && nextFrame_ <= clock_; ++n) {
        double t = 0;
        if (decoder_->Next(target, t, error_)) {
            target.Touch();
            ++framesDecoded_;
            nextFrame_ = t + decoder_->FrameDuration();
            continue;
        }
        if (!error_.empty() || !isLooping || !decoder_->Rewind(error_)) {
            if (!error_.empty()) Log::Warning("Video " + url + ": " + error_);
            playing_ = false;
            return;
        }
        clock_ = nextFrame_ = 0;
        break;
    }
    if (nextFrame_ < clock_ - 1.0) clock_ = nextFrame_;  // fell far behind: no catching up
}

void RegisterMediaComponents() {
    ComponentRegistry::Register<VideoPlayer>("VideoPlayer");
}

}  // namespace engine
