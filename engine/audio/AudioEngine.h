#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/RecentRecords.h"

namespace engine {

// A sound held in memory: mono float samples.
struct AudioClip {
    std::string name;
    int sampleRate = 44100;
    std::vector<float> samples;
    float Length() const {
        return sampleRate > 0 ? static_cast<float>(samples.size()) / sampleRate : 0.0f;
    }
};
using ClipPtr = std::shared_ptr<const AudioClip>;

// Clips by name. Synthesised sounds are read on first use from the files the build made of
// them (engine/audio/ClipFile.h), and made again only where those are missing.
class AudioClips {
public:
    // Null when the name is neither registered nor one of the synthesised sounds.
    static ClipPtr Get(const std::string& name);
    static bool Exists(const std::string& name);
    static void Register(const std::string& name, ClipPtr clip);
};

// Mixer groups with a volume in decibels each, exposed as named parameters ("SfxVolume").
// A group's gain is its own times its parents'; -80 dB and below is silence.
class AudioMixer {
public:
    static constexpr float SILENT_DB = -80.0f;

    static AudioMixer& Main();
    // False when no group exposes the parameter.
    bool SetFloat(const std::string& parameter, float decibels);
    bool GetFloat(const std::string& parameter, float& decibels) const;
    bool HasGroup(const std::string& group) const;
    // Linear gain of a group through its parents; 1 for an unknown group.
    float GroupGain(const std::string& group) const;
    // Back to 0 dB everywhere.
    void Reset();
    static float DecibelsToGain(float decibels);

private:
    AudioMixer();
    struct Group {
        std::string name, parent, parameter;
        float decibels = 0;
    };
    const Group* FindGroup(const std::string& name) const;
    mutable std::mutex mutex_;
    std::vector<Group> groups_;
};

// Voices that audio sources play on, mixed into a stereo stream. Without a device the voices
// advance on the frame clock instead, so "is it still playing" means the same everywhere.
class AudioEngine {
public:
    static constexpr int OUTPUT_RATE = 44100;

    struct PlayRecord {
        int voice = 0;
        std::string clip;
        float volume = 0;
        float pitch = 1;
        bool loop = false;
        std::string group;
    };

    static AudioEngine& Get();

    int CreateVoice();
    void DestroyVoice(int voice);
    void Play(int voice, ClipPtr clip, float volume, float pitch, bool loop,
              const std::string& group);
    void Stop(int voice);
    void SetVolume(int voice, float volume);
    void SetPitch(int voice, float pitch);
    void SetLoop(int voice, bool loop);
    bool IsPlaying(int voice) const;
    // Seconds into the clip (of the clip's own time).
    double Position(int voice) const;

    // Adds every playing voice into `stereo` (frames * 2 floats, cleared first).
    void Mix(float* stereo, int frames, int outputRate = OUTPUT_RATE);
    // Without a device: move playback on by this much real time, once per frame number.
    void AdvanceForFrame(int64_t frame, double seconds);
    void SetDeviceActive(bool active);
    bool DeviceActive() const;

    // Every play since the start (or the last clear), oldest first.
    // The newest plays (at most RecentRecords::CAPACITY).
    std::vector<PlayRecord> Plays() const;
    void ClearPlays();
    void ResetForTests();

private:
    AudioEngine() = default;
    struct Voice {
        ClipPtr clip;
        double cursor = 0;  // in clip samples
        float volume = 1, pitch = 1;
        bool loop = false, playing = false;
        std::string group;
    };
    void Step(Voice& v, int frames, int outputRate, float* stereo);
    mutable std::mutex mutex_;
    std::unordered_map<int, Voice> voices_;
    int nextVoice_ = 1;
    bool deviceActive_ = false;
    int64_t lastAdvancedFrame_ = -1;
    RecentRecords<PlayRecord> plays_;
};

}  // namespace engine
