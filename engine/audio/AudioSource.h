#pragma once

#include <string>

#include "engine/audio/AudioEngine.h"
#include "engine/core/Component.h"

namespace engine {

// Plays one clip at a time with a volume, a pitch and a loop flag into a mixer group.
// Changing volume or pitch while it plays takes effect at once.
class AudioSource : public Component {
public:
    AudioSource();
    ~AudioSource() override;

    void Read(FieldReader& r) override;
    void OnFrame() override;
    void OnDisabled() override;

    void Play();
    void Stop();
    bool IsPlaying() const;

    void SetClip(ClipPtr clip) { clip_ = std::move(clip); }
    const ClipPtr& Clip() const { return clip_; }
    void SetVolume(float volume);
    float Volume() const { return volume_; }
    void SetPitch(float pitch);
    float Pitch() const { return pitch_; }
    void SetLoop(bool loop);
    bool Loop() const { return loop_; }
    void SetMixerGroup(std::string group) { mixerGroup_ = std::move(group); }
    const std::string& MixerGroup() const { return mixerGroup_; }
    int Voice() const { return voice_; }

private:
    int voice_;
    ClipPtr clip_;
    float volume_ = 1, pitch_ = 1;
    bool loop_ = false;
    std::string mixerGroup_ = "Master";
};

void RegisterAudioComponents();

}  // namespace engine
