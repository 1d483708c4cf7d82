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
    SetProducer(false);
    decoder_.reset();
    frameTimes_.clear();
    timed_ = behind_ = false;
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
        pass_ = decodedPass_ = 0;
    } else if (!decoder_->Rewind(error_)) {
        decoder_.reset();
    } else {
        decodedPass_ = ++pass_;
    }
    if (!decoder_) {
        Log::Warning("Video " + url + ": " + error_);
        playing_ = false;
        return;
    }
    if (!timed_) frameTimes_.clear();  // the first pass is timed again from its start
    decoded_ = nextIndex_ = 0;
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
        if (DecodeNext(target, t)) {
            ++framesDecoded_;
            nextFrame_ = t + decoder_->FrameDuration();
            continue;
        }
        if (!EndOfPass()) return;
        clock_ = nextFrame_ = 0;
        break;
    }
    if (nextFrame_ < clock_ - 1.0) clock_ = nextFrame_;  // fell far behind: no catching up
}

bool VideoPlayer::DecodeNext(CpuTexture& target, double& t) {
    if (timed_) {
        if (nextIndex_ == frameTimes_.size()) return false;
        t = frameTimes_[nextIndex_];
        shownFrame_ = nextIndex_++;
        behind_ = true;
        return true;
    }
    if (!decoder_->Next(target, t, error_)) return false;
    target.Touch();
    ++decoded_;
    if (decodeOnDraw) frameTimes_.push_back(t);
    return true;
}

// The pass ended (or the stream broke): false when playback stopped.
bool VideoPlayer::EndOfPass() {
    if (!error_.empty() || !isLooping) {
        Fail();
        return false;
    }
    if (timed_) {
        ++pass_;
        nextIndex_ = 0;
        return true;
    }
    if (!decoder_->Rewind(error_)) {
        Fail();
        return false;
    }
    decodedPass_ = ++pass_;
    decoded_ = nextIndex_ = 0;
    // A first pass decoded whole times the later ones; they are decoded when drawn.
    if (decodeOnDraw && !frameTimes_.empty()) {
        timed_ = true;
        SetProducer(true);
    }
    return true;
}

void VideoPlayer::CatchUp() {
    if (!behind_ || !decoder_) return;
    behind_ = false;
    CpuTexture& target = TextureStore::Acquire(targetTexture);
    // The decoder is in another pass, or past the frame: from the start of the pass again.
    if (decodedPass_ != pass_ || decoded_ > shownFrame_) {
        if (!decoder_->Rewind(error_)) return Fail();
        decodedPass_ = pass_;
        decoded_ = 0;
    }
    while (decoded_ <= shownFrame_) {
        double t = 0;
        if (!decoder_->Next(target, t, error_)) {
            if (error_.empty()) error_ = "the stream ended earlier than on its first pass";
            return Fail();
        }
        ++decoded_;
    }
    target.Touch();
}

void VideoPlayer::Fail() {
    if (!error_.empty()) Log::Warning("Video " + url + ": " + error_);
    playing_ = false;
}

void VideoPlayer::SetProducer(bool on) {
    if (on == producing_) return;
    producing_ = on;
    TextureStore::SetProducer(
        targetTexture, on ? std::function<void()>([this] { CatchUp(); }) : std::function<void()>());
}

void RegisterMediaComponents() {
    ComponentRegistry::Register<VideoPlayer>("VideoPlayer");
}

}  // namespace engine
