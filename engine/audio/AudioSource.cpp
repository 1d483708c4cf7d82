/*
 * Ties one component to one voice of the shared audio engine, from constructor to destructor. Read
 * fills in the settings, Play hands them to the engine together, and the volume, pitch and loop
 * setters update the stored value and the voice at once. A clip or mixer group changed through its
 * setter is only stored, so it reaches the voice at the next Play.
 */
#include "engine/audio/AudioSource.h"

#include "engine/content/Content.h"
#include "engine/time/Time.h"

namespace engine {

AudioSource::AudioSource() : voice_(AudioEngine::Get().CreateVoice()) {}

AudioSource::~AudioSource() {
    AudioEngine::Get().DestroyVoice(voice_);
}

void AudioSource::Read(FieldReader& r) {
    std::string clip;
    // An absent clip field leaves clip_ as it was, while a name that finds no sound is reported
    // against the field.
    if (r.Optional("clip", clip)) {
        clip_ = AudioClips::Get(clip);
        if (!clip_) r.Fail("clip", "no sound is called \"" + clip + "\"");
    }
    r.Optional("volume", volume_);
    r.Optional("pitch", pitch_);
    r.Optional("loop", loop_);
    r.Optional("mixerGroup", mixerGroup_);
}

void AudioSource::OnFrame() {
    // Without a sound device, playback time follows the frame clock (once per frame).
    AudioEngine::Get().AdvanceForFrame(Time::FrameCount(), Time::UnscaledDeltaTime());
}

void AudioSource::OnDisabled() {
    Stop();
}

void AudioSource::Play() {
    AudioEngine::Get().Play(voice_, clip_, volume_, pitch_, loop_, mixerGroup_);
}

void AudioSource::Stop() {
    AudioEngine::Get().Stop(voice_);
}

bool AudioSource::IsPlaying() const {
    return AudioEngine::Get().IsPlaying(voice_);
}

void AudioSource::SetVolume(float volume) {
    volume_ = volume;
    AudioEngine::Get().SetVolume(voice_, volume);
}

void AudioSource::SetPitch(float pitch) {
    pitch_ = pitch;
    AudioEngine::Get().SetPitch(voice_, pitch);
}

void AudioSource::SetLoop(bool loop) {
    loop_ = loop;
    AudioEngine::Get().SetLoop(voice_, loop);
}

void RegisterAudioComponents() {
    ComponentRegistry::Register<AudioSource>("AudioSource");
}

}  // namespace engine
