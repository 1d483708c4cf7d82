#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/content/Content.h"
#include "engine/core/Component.h"
#include "engine/routine/Routine.h"
#include "framework/core/SingleInstance.h"

// One sound by name, with one or more variants.
struct SoundEffect {
    struct Clip {
        std::string name;
        engine::ClipPtr audioClip;
        float volume = 1;
    };
    std::string id;
    float volume = 1;
    std::vector<Clip> clips;
};

// A named list of sounds (a configuration asset, content/Config/<Name>.json).
class SfxConfig {
public:
    std::string id;
    std::vector<SoundEffect> soundEffects;

    const std::string& Id() const { return id; }
    const std::vector<SoundEffect>& SoundEffects() const { return soundEffects; }
    // The first sound named `soundId`, or null.
    const SoundEffect* Get(const std::string& soundId) const;

    // Throws engine::ContentError naming the file, the sound and the field.
    static std::shared_ptr<SfxConfig> LoadAsset(const std::string& name);
};

// The mixer group every pooled source plays into.
struct SfxManagerConfig {
    std::string audioMixerGroup = "Sfx";
    const std::string& AudioMixerGroup() const { return audioMixerGroup; }
    static SfxManagerConfig LoadAsset(const std::string& name);
};

// What a play hands back. Safe to keep and use after its source was reused or destroyed;
// a play that found nothing to play has no source and ignores every call.
struct PlayingSoundEffect {
    std::string id;
    engine::ClipPtr clip;
    engine::Ref<engine::AudioSource> source;
    float volume = 0;
    float volumeModifier = 1;

    void SetPitch(float pitch) {
        if (auto* s = source.Get()) s->SetPitch(pitch);
    }
};

// Plays short sound effects by name on a pool of eight audio sources.
class SfxManager : public SingleInstance<SfxManager> {
public:
    static constexpr int SOURCE_COUNT = 8;
    static constexpr float VOLUME_MULTIPLIER = 0.5f;
    static constexpr float BUSY_SOURCES_UPDATE_INTERVAL = 0.1f;
    static constexpr const char* DEFAULT_CONFIG_ID = "default";
    static constexpr const char* VOLUME_PARAMETER = "SfxVolume";
    static constexpr float VOLUME_ON_DB = 0.0f;
    static constexpr float VOLUME_OFF_DB = -80.0f;

    void Read(engine::FieldReader& r) override;
    void OnCreated() override;
    void OnFirstRun() override;
    void OnFrame() override;

    void Init();
    void OnInit();

    PlayingSoundEffect Play(const std::string& id);
    PlayingSoundEffect Play(const SoundEffect& sound, bool extraRandom);
    // Returns a handle without a source when no configuration has the id `config`.
    PlayingSoundEffect Play(const std::string& config, const std::string& id);
    const SoundEffect* Get(const std::string& id) const;
    void Stop(const PlayingSoundEffect& soundEffect);
    void AddConfig(std::shared_ptr<SfxConfig> config);

    static void LoadAudio(SoundEffect::Clip& clip);
    static void LoadAudio(std::vector<SoundEffect::Clip>& clips);
    static float GetMasterVolume();

    // Authored: the names of the configuration assets.
    std::string coreConfigAsset = "SfxManagerConfig";
    std::string defaultSfxConfigAsset = "SfxConfig";

    SfxManagerConfig coreConfig;
    std::shared_ptr<SfxConfig> defaultSfxConfig;
    std::vector<std::shared_ptr<SfxConfig>> sfxConfigs;
    std::vector<engine::Ref<engine::AudioSource>> sources;
    std::vector<engine::Ref<engine::AudioSource>> availableSources;
    std::vector<engine::Ref<engine::AudioSource>> busySources;
    // Keyed by the sound's clip list.
    std::map<const std::vector<SoundEffect::Clip>*, int> lastRandomIndices;

    int GetRandomSoundIndex(const std::vector<SoundEffect::Clip>& sounds, bool extraRandom);
    engine::AudioSource* GetNextSource();

private:
    engine::Routine BusySourcesSweep();
    PlayingSoundEffect Silent(const std::string& id) const;
    bool initialized_ = false;
};

// The entry point other parts use to reach the sound-effect player.
class AudioManager : public SingleInstance<AudioManager> {
public:
    void OnCreated() override;
    SfxManager* Sfx() const { return sfx; }
    SfxManager* sfx = nullptr;
};
