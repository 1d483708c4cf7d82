#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/render/TextureStore.h"

namespace engine {

// Reads a video file one frame after the other as RGBA at the video's own size.
class VideoDecoder {
public:
    virtual ~VideoDecoder() = default;
    // False with a reason when the file cannot be read or has no video stream it can decode.
    virtual bool Open(const std::string& path, std::string& error) = 0;
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    // Seconds each frame stays on screen.
    virtual double FrameDuration() const = 0;
    // Decodes the next frame into `into` (resized to the video's size) and gives its time in
    // seconds from the start. False at the end of the stream (error empty) or on a damaged
    // stream (error set).
    virtual bool Next(CpuTexture& into, double& seconds, std::string& error) = 0;
    // Back to the first frame.
    virtual bool Rewind(std::string& error) = 0;

    // The build's decoder; null when it has none. A hook that gives null has said why.
    static inline std::function<std::unique_ptr<VideoDecoder>()> create;
};

// Plays a video file into a named texture, on the unscaled clock, looping. The first pass of
// a file is decoded frame by frame with or without a window, so a damaged file shows in
// headless runs too. Where nothing draws every frame (`decodeOnDraw`, headless runs), later
// passes only keep the time of the frame to show, and the decoder catches up to it when the
// texture is drawn (a screenshot): the same picture at any moment, and a steady frame that
// decodes nothing.
class VideoPlayer : public Component {
public:
    void Read(FieldReader& r) override;
    void OnFrame() override;
    void OnDestroyed() override;
    // The texture's producer calls this player: it goes with it, however the player ends.
    ~VideoPlayer() override { SetProducer(false); }

    // Stops and forgets the open file; the texture keeps its pixels.
    void Stop();
    // Opens `url` (a file path) when not open yet and starts at the first frame.
    void Play();
    bool IsPlaying() const { return playing_; }
    // Clears the target texture, so no frame of the previous video shows.
    void ClearTarget(uint8_t r, uint8_t g, uint8_t b, uint8_t a);
    // Decodes frames up to `seconds` of playing time (one frame per call at most ahead).
    void Advance(double seconds);

    std::string url;
    std::string targetTexture = "video";
    bool isLooping = true;

    // Seconds played since the loop last started.
    double Position() const { return clock_; }
    // Frames shown so far (with decodeOnDraw, not all of them decoded).
    int64_t FramesDecoded() const { return framesDecoded_; }
    // Set for runs without a window, before any video plays; a player takes it when made.
    static inline bool decodeOnDrawDefault = false;
    bool decodeOnDraw = decodeOnDrawDefault;
    // Why playback stopped by itself; empty while fine.
    const std::string& Error() const { return error_; }

private:
    bool DecodeNext(CpuTexture& target, double& t);
    bool EndOfPass();
    // Decodes up to the frame the texture should show.
    void CatchUp();
    void Fail();
    void SetProducer(bool on);

    std::unique_ptr<VideoDecoder> decoder_;
    // Frame times of the first pass, once it was decoded whole; then later passes are timed
    // from them and decoded only when drawn.
    std::vector<double> frameTimes_;
    bool timed_ = false;
    size_t shownFrame_ = 0;    // index in its pass of the frame the texture should show
    size_t nextIndex_ = 0;     // index of the frame to show next
    int64_t pass_ = 0;         // passes started on this decoder
    int64_t decodedPass_ = 0;  // the pass the decoder is in
    size_t decoded_ = 0;       // frames of that pass it gave
    bool behind_ = false;      // the texture is not the frame to show yet
    bool producing_ = false;
    bool playing_ = false;
    double clock_ = 0;      // seconds played since the last start of the loop
    double nextFrame_ = 0;  // time of the frame to decode next
    int64_t framesDecoded_ = 0;
    std::string error_;
};

void RegisterMediaComponents();

}  // namespace engine
