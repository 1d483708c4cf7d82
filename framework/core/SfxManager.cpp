/*
 * Loads named sounds from JSON assets and plays them on a fixed pool of audio sources. Read()
 * loads the assets, and Init(), run later from the loading queue, creates the sources and prepares
 * the clips; until then a play returns a handle without a source. A play looks up the sound, picks
 * a clip, takes a source and returns a handle to it. Sources move between `availableSources` and
 * `busySources`: GetNextSource() marks them busy and a periodic sweep gives finished ones back.
 */
#include "framework/core/SfxManager.h"

#include <algorithm>
#include <cstdio>

#include "engine/audio/AudioEngine.h"
#include "engine/core/SceneObject.h"
#include "engine/log/Log.h"
#include "framework/core/EventManager.h"
#include "framework/core/Preferences.h"
#include "framework/core/ResourceManager.h"
#include "framework/core/Utils/DRandom.h"

using engine::AudioSource;
using engine::FieldReader;
using engine::Json;
using engine::Log;

namespace {
constexpr const char* SOURCE_OBJECT_NAME = "SFXSource";

// `where` grows with the nesting so that an error points at the exact entry, such as
// "SfxConfig/soundEffects[2]/clips[0]".
SoundEffect ReadSound(const Json& j, const std::string& file, const std::string& where) {
    if (!j.is_object())
        throw engine::ContentError(file, where, "", "a sound effect is a JSON object");
    FieldReader r(j, file, where, nullptr);
    SoundEffect s;
    r.Required("id", s.id);
    r.Optional("volume", s.volume);
    // The order matters: the field is inspected only once it is known to exist. The code after
    // this relies on Fail() not returning.
    if (!r.Has("clips") || !r.Raw("clips").is_array() || r.Raw("clips").empty())
        r.Fail("clips", "a sound needs at least one clip");
    const Json& clips = r.Raw("clips");
    for (size_t i = 0; i < clips.size(); ++i) {
        std::string at = where + "/clips[" + std::to_string(i) + "]";
        if (!clips[i].is_object())
            throw engine::ContentError(file, at, "", "a clip is a JSON object");
        FieldReader cr(clips[i], file, at, nullptr);
        SoundEffect::Clip c;
        cr.Required("audioClip", c.name);
        cr.Optional("volume", c.volume);
        // Checking the name at load time reports a misspelt clip here instead of at its first
        // play. The clip itself stays null until LoadAudio().
        if (!engine::AudioClips::Exists(c.name))
            cr.Fail("audioClip", "no sound is called \"" + c.name + "\"");
        s.clips.push_back(std::move(c));
    }
    return s;
}
}  // namespace

// The pointer refers into `soundEffects`, so it is valid only while that list is unchanged.
const SoundEffect* SfxConfig::Get(const std::string& soundId) const {
    for (auto& s : soundEffects)
        if (s.id == soundId) return &s;
    return nullptr;
}

std::shared_ptr<SfxConfig> SfxConfig::LoadAsset(const std::string& name) {
    auto c = std::make_shared<SfxConfig>();
    engine::Assets::Read(name, [&](FieldReader& r) {
        r.Required("id", c->id);
        // A configuration without this field is accepted and simply has no sounds.
        if (!r.Has("soundEffects")) return;
        const Json& list = r.Raw("soundEffects");
        if (!list.is_array()) r.Fail("soundEffects", "expected an array of sound effects");
        for (size_t i = 0; i < list.size(); ++i)
            c->soundEffects.push_back(
                ReadSound(list[i], r.File(), name + "/soundEffects[" + std::to_string(i) + "]"));
    });
    return c;
}

SfxManagerConfig SfxManagerConfig::LoadAsset(const std::string& name) {
    SfxManagerConfig c;
    engine::Assets::Read(name, [&c](FieldReader& r) {
        r.Optional("audioMixerGroup", c.audioMixerGroup);
        // Checked outside the optional read, so the default group name is verified too.
        if (!engine::AudioMixer::Main().HasGroup(c.audioMixerGroup))
            r.Fail("audioMixerGroup", "no mixer group is called \"" + c.audioMixerGroup + "\"");
    });
    return c;
}

void SfxManager::Read(FieldReader& r) {
    r.Optional("coreConfig", coreConfigAsset);
    r.Optional("defaultSfxConfig", defaultSfxConfigAsset);
    // Read with the scene, so a broken asset stops the boot with a message naming it.
    coreConfig = SfxManagerConfig::LoadAsset(coreConfigAsset);
    defaultSfxConfig = SfxConfig::LoadAsset(defaultSfxConfigAsset);
}

void SfxManager::OnCreated() {
    sfxConfigs.clear();
    availableSources.clear();
    busySources.clear();
}

void SfxManager::OnFirstRun() {
    // Init() is queued because creating the sources and clips belongs to the loading phase.
    ResourceManager::instance->AddToLoadingQueue([this] { Init(); }, "SfxManager");
    EventManager::instance->AddListener<Events::Core::Init>(this, [this] { OnInit(); });
}

void SfxManager::Init() {
    // An existing child of this name is used as the holder, so a scene can supply its own.
    engine::SceneObject* holder = Obj()->FindOrNull(SOURCE_OBJECT_NAME);
    if (!holder) holder = engine::SceneObject::Create(SOURCE_OBJECT_NAME, Obj());
    sources.clear();
    for (int i = 0; i < SOURCE_COUNT; ++i) {
        auto* s = holder->AddComponent<AudioSource>();
        s->SetMixerGroup(coreConfig.AudioMixerGroup());
        sources.push_back(s);
    }
    // A source is in at most one of the two lists, so room for SOURCE_COUNT in each is enough.
    availableSources.reserve(SOURCE_COUNT);
    busySources.reserve(SOURCE_COUNT);
    availableSources = sources;
    busySources.clear();
    StartRoutine(BusySourcesSweep());
    lastRandomIndices.clear();
    if (!defaultSfxConfig) defaultSfxConfig = std::make_shared<SfxConfig>();
    AddConfig(defaultSfxConfig);
    // Covers configurations added before this point as well. Clips of those added later are
    // fetched when they are played.
    for (auto& config : sfxConfigs)
        for (auto& sound : config->soundEffects) LoadAudio(sound.clips);
    initialized_ = true;
}

// Returns the whole pool to its idle state when the Init event fires. Before Init() has run there
// are no sources to reset.
void SfxManager::OnInit() {
    if (!initialized_) return;
    availableSources = sources;
    busySources.clear();
    for (auto& s : sources)
        if (s && s->IsPlaying()) s->Stop();
}

void SfxManager::OnFrame() {
    // Play() fixes a source's volume when it starts, so this mixer level is what silences sounds
    // already playing when the setting is switched off.
    engine::AudioMixer::Main().SetFloat(VOLUME_PARAMETER,
                                        GetMasterVolume() > 0 ? VOLUME_ON_DB : VOLUME_OFF_DB);
}

engine::Routine SfxManager::BusySourcesSweep() {
    while (true) {
        co_await engine::Seconds(BUSY_SOURCES_UPDATE_INTERVAL);
        // In place: both lists hold room for every source, so a sweep never allocates.
        std::erase_if(busySources, [this](const engine::Ref<AudioSource>& s) {
            // A destroyed source leaves the busy list without going back to the pool.
            if (!s) return true;
            if (s->IsPlaying()) return false;
            availableSources.push_back(s);
            return true;
        });
    }
}

float SfxManager::GetMasterVolume() {
    // Without a Preferences instance sound counts as on, giving 0.5; switched off it gives 0.
    bool on = !Preferences::instance || Preferences::instance->IsSoundOn();
    return on ? VOLUME_MULTIPLIER : 0.0f;
}

// Searches just the configurations whose id is DEFAULT_CONFIG_ID. Several may share that id: the
// earliest added wins, and later ones fill in sounds it lacks.
const SoundEffect* SfxManager::Get(const std::string& id) const {
    for (auto& config : sfxConfigs) {
        if (config->id != DEFAULT_CONFIG_ID) continue;
        if (const SoundEffect* s = config->Get(id)) return s;
    }
    return nullptr;
}

PlayingSoundEffect SfxManager::Silent(const std::string& id) const {
    PlayingSoundEffect p;
    p.id = id;
    return p;
}

PlayingSoundEffect SfxManager::Play(const std::string& id) {
    const SoundEffect* s = Get(id);
    if (!s) {
        Log::Error("Sound effect \"" + id + "\" is not in the default sound configuration");
        return Silent(id);
    }
    return Play(*s, false);
}

// The first configuration with this id decides. Unlike Get(), the search does not go on to a later
// one with the same id when the sound is missing.
PlayingSoundEffect SfxManager::Play(const std::string& config, const std::string& id) {
    for (auto& c : sfxConfigs) {
        if (c->id != config) continue;
        if (const SoundEffect* s = c->Get(id)) return Play(*s, false);
        Log::Error("Sound effect \"" + id + "\" is not in the sound configuration \"" + config +
                   "\"");
        return Silent(id);
    }
    Log::Error("No sound configuration is called \"" + config + "\" (sound effect \"" + id + "\")");
    return Silent(id);
}

// With `extraRandom` the same clip is not chosen twice in a row. For three clips with index 1 used
// last, a draw of 1 is repeated and a draw of 2 is returned and remembered.
int SfxManager::GetRandomSoundIndex(const std::vector<SoundEffect::Clip>& sounds,
                                    bool extraRandom) {
    int n = static_cast<int>(sounds.size());
    // One clip must leave here, since the loop below could never draw a different index.
    if (!extraRandom || n < 2) return Utils::DRandom::Index(n);
    int index = Utils::DRandom::Index(n);
    // The key is the list's address, so a copy of the same sound has its own memory of the last
    // clip.
    auto it = lastRandomIndices.find(&sounds);
    if (it != lastRandomIndices.end())
        while (index == it->second) index = Utils::DRandom::Index(n);
    lastRandomIndices[&sounds] = index;
    return index;
}

// Takes the source that has been idle longest, or takes over a busy one when none is idle. Returns
// null when the pool is empty or the chosen source has been destroyed.
AudioSource* SfxManager::GetNextSource() {
    engine::Ref<AudioSource> chosen;
    if (!availableSources.empty()) {
        chosen = availableSources.front();
        availableSources.erase(availableSources.begin());
    } else if (!busySources.empty()) {
        // Busy sources are ordered oldest first. The oldest one that is not a playing loop is
        // taken, so loops survive longest; if all eight are looping, the oldest loop is cut off.
        auto it = std::find_if(busySources.begin(), busySources.end(),
                               [](auto& s) { return !(s && s->IsPlaying() && s->Loop()); });
        if (it == busySources.end()) it = busySources.begin();
        chosen = *it;
        busySources.erase(it);
    }
    if (!chosen) return nullptr;
    // Appending keeps the oldest play at the front for the next takeover.
    busySources.push_back(chosen);
    return chosen.Get();
}

PlayingSoundEffect SfxManager::Play(const SoundEffect& sound, bool extraRandom) {
    if (sound.clips.empty()) {
        Log::Error("Sound effect \"" + sound.id + "\" has no clips to play");
        return Silent(sound.id);
    }
    const SoundEffect::Clip& clip =
        sound.clips[static_cast<size_t>(std::clamp(GetRandomSoundIndex(sound.clips, extraRandom), 0,
                                                   static_cast<int>(sound.clips.size()) - 1))];
    AudioSource* source = GetNextSource();
    if (!source) {
        Log::Warning("Sound effect \"" + sound.id + "\" played before the sound sources exist");
        return Silent(sound.id);
    }
    // For example, a master volume of 0.5, a sound at 0.8 and a clip at 0.5 give 0.2.
    float v = GetMasterVolume() * sound.volume * clip.volume;
    // A source taken over may still be playing, and an earlier user may have changed its pitch or
    // loop flag, so these are reset before the new clip starts.
    if (source->IsPlaying()) source->Stop();
    source->SetPitch(1);
    source->SetLoop(false);
    source->SetVolume(v);
    // The fallback serves sounds that did not go through LoadAudio(). The sound is const here, so
    // the fetched clip is not stored in it.
    source->SetClip(clip.audioClip ? clip.audioClip : engine::AudioClips::Get(clip.name));
    source->Play();
    if (engine::Trace::Enabled()) {
        auto at = std::find_if(sources.begin(), sources.end(),
                               [source](auto& s) { return s.Get() == source; });
        char volume[32];
        std::snprintf(volume, sizeof volume, "%.3f", v);
        engine::Trace::Line("sfx " + sound.id + " clip " + clip.name + " source " +
                            std::to_string(at - sources.begin()) + " volume " + volume);
    }
    PlayingSoundEffect p;
    p.id = sound.id;
    p.clip = source->Clip();
    p.source = source;
    p.volume = v;
    return p;
}

void SfxManager::Stop(const PlayingSoundEffect& soundEffect) {
    if (auto* s = soundEffect.source.Get(); s && s->IsPlaying()) s->Stop();
}

// Appending gives earlier configurations precedence in lookups. Null is ignored, so the loops over
// `sfxConfigs` need no check.
void SfxManager::AddConfig(std::shared_ptr<SfxConfig> config) {
    if (config) sfxConfigs.push_back(std::move(config));
}

void SfxManager::LoadAudio(SoundEffect::Clip& clip) {
    // Synthesised clips are made on first use; this makes them now, off the play path.
    if (!clip.audioClip) clip.audioClip = engine::AudioClips::Get(clip.name);
}

void SfxManager::LoadAudio(std::vector<SoundEffect::Clip>& clips) {
    for (auto& c : clips) LoadAudio(c);
}

void AudioManager::OnCreated() {
    // The lookup is on this component's own object, so the sound player has to be there already
    // when this hook runs.
    sfx = Obj()->GetComponent<SfxManager>();
}
