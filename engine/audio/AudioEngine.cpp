/*
 * Turns named sounds into stereo samples. A clip is found or made once and cached by name, a voice
 * plays it with its own cursor, and the voice's level is scaled by its mixer group's gain. Cursors
 * move in one of two ways: Mix moves them while it produces samples, and AdvanceForFrame moves
 * them by elapsed time when no device is active. The clip cache, the mixer and the engine each
 * have their own mutex; mixing takes the engine's first and then the mixer's, so mixer code must
 * not call back into the engine.
 */
#include "engine/audio/AudioEngine.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "engine/audio/ClipFile.h"
#include "engine/audio/Synth.h"
#include "engine/storage/DataPaths.h"

namespace engine {

namespace {
struct ClipRegistry {
    std::mutex mutex;
    std::unordered_map<std::string, ClipPtr> clips;
};
// Built on first call, so clips can be registered from other static initialisers.
ClipRegistry& Clips() {
    static ClipRegistry r;
    return r;
}

// The build's copy of a synthesised clip; null when there is none (or it does not read, in
// which case making it again costs only time).
ClipPtr LoadBuilt(const std::string& name) {
    // Names come from content: only plain ones become file names.
    if (name.empty() || name.size() > 64 || !std::all_of(name.begin(), name.end(), [](char c) {
            return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_';
        }))
        return nullptr;
    // Only names with a recipe are looked up on disk, so a stray file in a clip folder does not
    // become a sound.
    if (!Synth::Has(name)) return nullptr;
    // The first folder whose file decodes wins; a damaged file only moves the search on to the
    // next folder.
    for (const auto& folder : BuiltClipFolders()) {
        std::string bytes;
        if (ReadFile(folder / (name + ".clip"), bytes))
            if (ClipPtr clip = DecodeClip(bytes, name)) return clip;
    }
    return nullptr;
}
}  // namespace

// The lock is held while the clip is read or made, so two callers asking for one name share a
// single clip. A recipe therefore must not call AudioClips itself: the mutex is not recursive.
ClipPtr AudioClips::Get(const std::string& name) {
    auto& r = Clips();
    std::lock_guard lock(r.mutex);
    if (auto it = r.clips.find(name); it != r.clips.end()) return it->second;
    ClipPtr made = LoadBuilt(name);
    if (!made) made = Synth::Make(name);
    // A miss is not stored, so a recipe registered later under this name is still found.
    if (made) r.clips[name] = made;
    return made;
}

// Answers without reading or making the clip.
bool AudioClips::Exists(const std::string& name) {
    {
        auto& r = Clips();
        std::lock_guard lock(r.mutex);
        if (r.clips.count(name)) return true;
    }
    return Synth::Has(name);
}

// Replaces a cached clip of the same name, and hides a synthesised one because Get looks here
// first. Voices already playing the old clip keep it through their own pointer.
void AudioClips::Register(const std::string& name, ClipPtr clip) {
    auto& r = Clips();
    std::lock_guard lock(r.mutex);
    r.clips[name] = std::move(clip);
}

// --- mixer

AudioMixer::AudioMixer() {
    groups_ = {{"Master", "", "MasterVolume", 0},
               {"Sfx", "Master", "SfxVolume", 0},
               {"Music", "Master", "MusicVolume", 0}};
}

AudioMixer& AudioMixer::Main() {
    static AudioMixer m;
    return m;
}

float AudioMixer::DecibelsToGain(float decibels) {
    if (!(decibels > SILENT_DB)) return 0.0f;  // also NaN
    // Gain is 10^(dB/20), with boosts capped at +20 dB: -20 dB gives 0.1, 0 dB gives 1, and +30 dB
    // gives 10.
    return std::pow(10.0f, std::min(decibels, 20.0f) / 20.0f);
}

// Takes no lock: callers already hold mutex_, and locking it again would deadlock.
const AudioMixer::Group* AudioMixer::FindGroup(const std::string& name) const {
    for (auto& g : groups_)
        if (g.name == name) return &g;
    return nullptr;
}

// Looks up the exposed parameter ("SfxVolume"), not the group name. The value is stored as given;
// the limits apply when it becomes a gain.
bool AudioMixer::SetFloat(const std::string& parameter, float decibels) {
    std::lock_guard lock(mutex_);
    for (auto& g : groups_)
        if (g.parameter == parameter) {
            g.decibels = decibels;
            return true;
        }
    return false;
}

// Leaves `decibels` untouched when it returns false.
bool AudioMixer::GetFloat(const std::string& parameter, float& decibels) const {
    std::lock_guard lock(mutex_);
    for (auto& g : groups_)
        if (g.parameter == parameter) {
            decibels = g.decibels;
            return true;
        }
    return false;
}

bool AudioMixer::HasGroup(const std::string& group) const {
    std::lock_guard lock(mutex_);
    return FindGroup(group) != nullptr;
}

float AudioMixer::GroupGain(const std::string& group) const {
    std::lock_guard lock(mutex_);
    float gain = 1;
    const Group* g = FindGroup(group);
    // Bounded walk: the table is fixed and acyclic, but a bad parent must not hang the mix.
    for (int depth = 0; g && depth < 8; ++depth) {
        // Gains multiply up the chain: Sfx at -20 dB under Master at -20 dB gives 0.1 * 0.1 =
        // 0.01.
        gain *= DecibelsToGain(g->decibels);
        g = g->parent.empty() ? nullptr : FindGroup(g->parent);
    }
    return gain;
}

void AudioMixer::Reset() {
    std::lock_guard lock(mutex_);
    for (auto& g : groups_) g.decibels = 0;
}

// --- engine

AudioEngine& AudioEngine::Get() {
    static AudioEngine e;
    return e;
}

int AudioEngine::CreateVoice() {
    std::lock_guard lock(mutex_);
    // Ids count up and are not reused after DestroyVoice, so a stale id finds nothing instead of
    // another source's voice.
    int id = nextVoice_++;
    voices_[id] = Voice{};
    return id;
}

void AudioEngine::DestroyVoice(int voice) {
    std::lock_guard lock(mutex_);
    voices_.erase(voice);
}

void AudioEngine::Play(int voice, ClipPtr clip, float volume, float pitch, bool loop,
                       const std::string& group) {
    std::lock_guard lock(mutex_);
    auto it = voices_.find(voice);
    if (it == voices_.end()) return;
    Voice& v = it->second;
    // Recorded before the clip is moved away on the next line, since the record needs its name.
    // Plays with a null clip are recorded too, with an empty name.
    plays_.Add(PlayRecord{voice, clip ? clip->name : "", volume, pitch, loop, group});
    v.clip = std::move(clip);
    v.cursor = 0;
    v.volume = volume;
    v.pitch = pitch;
    v.loop = loop;
    v.group = group;
    // A null or empty clip leaves the voice idle, so IsPlaying is false straight away.
    v.playing = v.clip && !v.clip->samples.empty();
}

// Keeps the clip and the cursor, so Position still tells where playback stopped; Play starts again
// from 0.
void AudioEngine::Stop(int voice) {
    std::lock_guard lock(mutex_);
    if (auto it = voices_.find(voice); it != voices_.end()) it->second.playing = false;
}

void AudioEngine::SetVolume(int voice, float volume) {
    std::lock_guard lock(mutex_);
    if (auto it = voices_.find(voice); it != voices_.end()) it->second.volume = volume;
}

void AudioEngine::SetPitch(int voice, float pitch) {
    std::lock_guard lock(mutex_);
    if (auto it = voices_.find(voice); it != voices_.end()) it->second.pitch = pitch;
}

void AudioEngine::SetLoop(int voice, bool loop) {
    std::lock_guard lock(mutex_);
    if (auto it = voices_.find(voice); it != voices_.end()) it->second.loop = loop;
}

bool AudioEngine::IsPlaying(int voice) const {
    std::lock_guard lock(mutex_);
    auto it = voices_.find(voice);
    return it != voices_.end() && it->second.playing;
}

// Measured on the clip's own rate, whatever the pitch: cursor 22050 in a 44100 Hz clip is 0.5 s.
double AudioEngine::Position(int voice) const {
    std::lock_guard lock(mutex_);
    auto it = voices_.find(voice);
    if (it == voices_.end() || !it->second.clip || it->second.clip->sampleRate <= 0) return 0;
    return it->second.cursor / it->second.clip->sampleRate;
}

void AudioEngine::Step(Voice& v, int frames, int outputRate, float* stereo) {
    const auto& s = v.clip->samples;
    const double n = static_cast<double>(s.size());
    // Pitch is a playback-rate factor: resampled by linear interpolation.
    const double step =
        std::max(0.0f, v.pitch) * static_cast<double>(v.clip->sampleRate) / outputRate;
    // Read once per block, so a volume change is heard from the next block on.
    const float gain = v.volume * AudioMixer::Main().GroupGain(v.group);
    for (int f = 0; f < frames; ++f) {
        // Checked before the samples are read, which keeps the index below the clip's size.
        if (v.cursor >= n) {
            if (v.loop && n > 0) {
                // Keeps the overshoot so a loop does not drift: cursor 100.5 in a 100-sample clip
                // continues at 0.5.
                v.cursor = std::fmod(v.cursor, n);
            } else {
                v.playing = false;
                return;
            }
        }
        // A silent voice skips only the adding; its cursor still moves, so it ends on time and is
        // in the right place when turned up again.
        if (gain != 0) {
            size_t i = static_cast<size_t>(v.cursor);
            float frac = static_cast<float>(v.cursor - static_cast<double>(i));
            float a = s[i];
            // After the last sample a loop blends towards its first one, and a single play towards
            // silence.
            float b = i + 1 < s.size() ? s[i + 1] : (v.loop ? s[0] : 0.0f);
            float sample = (a + (b - a) * frac) * gain;
            stereo[2 * f] += sample;
            stereo[2 * f + 1] += sample;
        }
        v.cursor += step;
        if (step == 0) return;  // held still: nothing more changes in this block
    }
}

void AudioEngine::Mix(float* stereo, int frames, int outputRate) {
    std::fill(stereo, stereo + 2 * static_cast<size_t>(frames), 0.0f);
    std::lock_guard lock(mutex_);
    for (auto& [id, v] : voices_)
        if (v.playing && v.clip) Step(v, frames, outputRate, stereo);
    // Clamped after all voices are summed: 0.8 and 0.8 give 1, while 0.8, 0.8 and -0.8 still give
    // 0.8.
    for (int i = 0; i < 2 * frames; ++i) stereo[i] = std::clamp(stereo[i], -1.0f, 1.0f);
}

// Does nothing while a device is active, since Mix then moves the cursors and they would advance
// twice. Several callers may pass the same frame number; the first one counts.
void AudioEngine::AdvanceForFrame(int64_t frame, double seconds) {
    std::lock_guard lock(mutex_);
    if (deviceActive_ || frame == lastAdvancedFrame_) return;
    lastAdvancedFrame_ = frame;
    // Time becomes whole output frames: 1/60 s is 735. Negative time counts as none.
    int frames = static_cast<int>(std::lround(std::max(0.0, seconds) * OUTPUT_RATE));
    if (frames <= 0) return;
    for (auto& [id, v] : voices_) {
        if (!v.playing || !v.clip) continue;
        // Same end-of-clip rule as mixing, without touching samples.
        const double n = static_cast<double>(v.clip->samples.size());
        const double step =
            std::max(0.0f, v.pitch) * static_cast<double>(v.clip->sampleRate) / OUTPUT_RATE;
        v.cursor += step * frames;
        if (v.cursor >= n) {
            if (v.loop && n > 0)
                v.cursor = std::fmod(v.cursor, n);
            else
                v.playing = false;
        }
    }
}

void AudioEngine::SetDeviceActive(bool active) {
    std::lock_guard lock(mutex_);
    deviceActive_ = active;
}

bool AudioEngine::DeviceActive() const {
    std::lock_guard lock(mutex_);
    return deviceActive_;
}

std::vector<AudioEngine::PlayRecord> AudioEngine::Plays() const {
    std::lock_guard lock(mutex_);
    return plays_.Copy();
}

void AudioEngine::ClearPlays() {
    std::lock_guard lock(mutex_);
    plays_.Clear();
}

// Voices keep their ids, so sources holding them stay valid. The frame number returns to -1 so
// that a test starting at frame 0 advances.
void AudioEngine::ResetForTests() {
    std::lock_guard lock(mutex_);
    for (auto& [id, v] : voices_) v.playing = false;
    plays_.Clear();
    lastAdvancedFrame_ = -1;
}

}  // namespace engine
