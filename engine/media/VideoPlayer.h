#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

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

// Plays a video file into a named texture, on the unscaled clock, looping. The same frames
// are decoded with or without a window, so a damaged file shows in headless runs too.
class VideoPlayer : public Component {
public:
    void Read(FieldReader& r) override;
    void OnFrame() override;
    void OnDestroyed() override;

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

    int64_t FramesDecoded() const { return framesDecoded_; }
    // Why playback stopped by itself; empty while fine.
    const std::string& Error() const { return error_; }

private:
    std::unique_ptr<VideoDecoder> decoder_;
    bool playing_ = false;
    double clock_ = 0;      // seconds played since the last start of the loop
    double nextFrame_ = 0;  // time of the frame to decode next
    int64_t framesDecoded_ = 0;
    std::string error_;
};

void RegisterMediaComponents();

}  // namespace engine
