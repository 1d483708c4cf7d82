// The sound-effect player's pool rules, as the null backend records them.
#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "engine/audio/AudioEngine.h"
#include "engine/time/Time.h"
#include "framework/core/Preferences.h"
#include "framework/core/SfxManager.h"
#include "game/audio/GameSounds.h"
#include "support/KernelFixture.h"

using engine::AudioEngine;
using engine::AudioMixer;
using engine::AudioSource;
using namespace testsupport;

namespace {
// The clip is registered under its name because Sound looks its clips up there; a clip therefore
// has to be made before the first sound that uses it.
engine::ClipPtr TestClip(const std::string& name, float seconds) {
    auto c = std::make_shared<engine::AudioClip>();
    c->name = name;
    c->samples.assign(static_cast<size_t>(seconds * 44100), 0.1f);
    engine::AudioClips::Register(name, c);
    return c;
}

// The volume given here belongs to the whole sound. Each clip has one of its own, which starts at
// 1, and the two are multiplied when the sound is played.
SoundEffect Sound(const std::string& id, std::vector<std::string> clips, float volume = 1) {
    SoundEffect s;
    s.id = id;
    s.volume = volume;
    for (auto& c : clips) s.clips.push_back({c, engine::AudioClips::Get(c), 1});
    return s;
}

// Sets up a sound manager with a small configuration of its own. The clips are registered before
// the sounds that refer to them, and the configuration is in place before the manager's first
// frame. "long" lasts 2 s and outlives the few frames most tests run, while "short" is over after
// 0.05 s.
class SfxTest : public KernelTest {
protected:
    void SetUp() override {
        KernelTest::SetUp();
        AudioMixer::Main().Reset();
        AudioEngine::Get().ResetForTests();
        TestClip("long", 2.0f);
        TestClip("short", 0.05f);
        for (int i = 0; i < 3; ++i) TestClip("variant" + std::to_string(i), 0.05f);
        prefs = managers->AddComponent<Preferences>();
        sfx = managers->AddComponent<SfxManager>();
        auto config = std::make_shared<SfxConfig>();
        config->id = "default";
        config->soundEffects = {Sound("long", {"long"}), Sound("short", {"short"}, 0.8f),
                                Sound("three", {"variant0", "variant1", "variant2"}),
                                Sound("one", {"variant1"})};
        // Index 1 is "short". Its clip volume of 0.5 differs from the sound's 0.8, so that the
        // volume test can tell whether both are applied.
        config->soundEffects[1].clips[0].volume = 0.5f;
        sfx->defaultSfxConfig = config;
        Frames(1);
        sfx->Init();
    }
    // Finds a source by identity, not by what it plays; -1 means it does not belong to the pool.
    int IndexOf(const engine::Ref<AudioSource>& s) {
        for (size_t i = 0; i < sfx->sources.size(); ++i)
            if (sfx->sources[i] == s) return static_cast<int>(i);
        return -1;
    }
    Preferences* prefs = nullptr;
    SfxManager* sfx = nullptr;
};
}  // namespace

TEST_F(SfxTest, InitMakesEightFreeSourcesOnTheSourceObject) {
    ASSERT_EQ(sfx->sources.size(), 8u);
    EXPECT_EQ(sfx->availableSources.size(), 8u);
    EXPECT_TRUE(sfx->busySources.empty());
    // The sources share one object below the managers. A later test destroys that object to take
    // away all of them at once.
    auto* holder = managers->FindOrNull("SFXSource");
    ASSERT_NE(holder, nullptr);
    for (auto& s : sfx->sources) {
        EXPECT_EQ(s->Obj(), holder);
        EXPECT_EQ(s->MixerGroup(), "Sfx");
    }
}

TEST_F(SfxTest, TheNinthPlayInOneFrameStopsTheOldestAndReusesItsSource) {
    std::vector<PlayingSoundEffect> plays;
    // No frame runs between the plays, so none of the 2 s clips can end and the ninth play finds
    // no free source.
    for (int i = 0; i < 9; ++i) plays.push_back(sfx->Play("long"));
    std::set<int> firstEight;
    for (int i = 0; i < 8; ++i) firstEight.insert(IndexOf(plays[i].source));
    EXPECT_EQ(firstEight.size(), 8u);
    EXPECT_EQ(IndexOf(plays[8].source), IndexOf(plays[0].source));
    // The reused source is now the newest busy one.
    ASSERT_EQ(sfx->busySources.size(), 8u);
    // busySources is ordered by age, oldest at the front. Taking over a source moves it to the
    // back, so the second play is now the oldest.
    EXPECT_EQ(sfx->busySources.back(), plays[0].source);
    EXPECT_EQ(sfx->busySources.front(), plays[1].source);
    // Nine plays reached the mixer; the ninth restarted the first one's voice.
    auto recorded = AudioEngine::Get().Plays();
    ASSERT_EQ(recorded.size(), 9u);
    EXPECT_EQ(recorded[8].voice, recorded[0].voice);
    EXPECT_NEAR(AudioEngine::Get().Position(plays[8].source->Voice()), 0, 1e-9);
}

TEST_F(SfxTest, StealingSkipsPlayingLoopsUnlessEverySourceLoops) {
    std::vector<PlayingSoundEffect> plays;
    for (int i = 0; i < 8; ++i) plays.push_back(sfx->Play("long"));
    // Makes the oldest source a loop, so the ninth play has to pass over it and take the second
    // oldest, which then moves to the back of the queue.
    plays[0].source->SetLoop(true);
    auto ninth = sfx->Play("long");
    EXPECT_EQ(ninth.source, plays[1].source) << "the oldest source that is not a playing loop";
    for (auto& s : sfx->sources) s->SetLoop(true);
    // Only a loop that is playing is spared, so the sources are started again after the flag is
    // set. The first source is still at the front of the queue and is the one given up.
    for (auto& s : sfx->sources) s->Play();
    auto tenth = sfx->Play("long");
    EXPECT_EQ(tenth.source, sfx->busySources.back());
    EXPECT_EQ(tenth.source, plays[0].source) << "every source loops: the oldest is taken anyway";
    EXPECT_FALSE(tenth.source->Loop()) << "a play never loops";
}

TEST_F(SfxTest, VolumeFollowsTheSoundPreference) {
    auto on = sfx->Play("short");
    // The factor 0.8 is the volume of the sound and one 0.5 is that of its clip, both set in
    // SetUp. The other 0.5 is applied by the manager while sound is on. Together they give 0.2.
    EXPECT_FLOAT_EQ(on.volume, 0.5f * 0.8f * 0.5f);
    EXPECT_FLOAT_EQ(on.source->Volume(), on.volume);
    Frames(1);
    // Starts at a value other than the expected 0, so a read that wrote nothing would be noticed.
    float db = 1;
    ASSERT_TRUE(AudioMixer::Main().GetFloat("SfxVolume", db));
    EXPECT_FLOAT_EQ(db, 0);

    prefs->SetSound(false);
    EXPECT_FLOAT_EQ(SfxManager::GetMasterVolume(), 0);
    auto off = sfx->Play("short");
    EXPECT_TRUE(off.source) << "a silent play still takes a source";
    EXPECT_FLOAT_EQ(off.volume, 0);
    EXPECT_FLOAT_EQ(off.source->Volume(), 0);
    // Only one frame, about 0.017 s, has passed, so the first 0.05 s sound still holds its source
    // beside the silent one.
    EXPECT_EQ(sfx->busySources.size(), 2u);
    // Checked over several frames because the level has to stay down, not just drop once.
    for (int i = 0; i < 3; ++i) {
        Frames(1);
        ASSERT_TRUE(AudioMixer::Main().GetFloat("SfxVolume", db));
        EXPECT_FLOAT_EQ(db, -80);
    }
    prefs->SetSound(true);
    Frames(1);
    ASSERT_TRUE(AudioMixer::Main().GetFloat("SfxVolume", db));
    EXPECT_FLOAT_EQ(db, 0);
}

TEST_F(SfxTest, PitchBelongsToOnePlayAndResetsOnTheNext) {
    auto a = sfx->Play("long");
    auto b = sfx->Play("long");
    a.SetPitch(1.5f);
    EXPECT_FLOAT_EQ(a.source->Pitch(), 1.5f);
    EXPECT_FLOAT_EQ(b.source->Pitch(), 1.0f);
    // A new level frees every source: the next play takes the first one again.
    EventManager::instance->Call<Events::Core::Init>();
    auto c = sfx->Play("long");
    // The event restores the pool to its first order. If the two used sources had been put behind
    // the six untouched ones, a different source would be taken here.
    ASSERT_EQ(c.source, a.source);
    EXPECT_FLOAT_EQ(c.source->Pitch(), 1.0f);
    EXPECT_FLOAT_EQ(AudioEngine::Get().Plays().back().pitch, 1.0f);
}

TEST_F(SfxTest, TheSweepFreesStoppedSourcesOnTheScaledClock) {
    auto p = sfx->Play("short");  // 0.05 s
    ASSERT_EQ(sfx->busySources.size(), 1u);
    // At 60 frames a second 4 frames are 0.067 s and 8 are 0.133 s. The sweep comes between the
    // two, so a finished sound can hold its source for a while.
    Frames(4);  // 0.067 s: the sound is over, the sweep has not run yet
    EXPECT_FALSE(p.source->IsPlaying());
    EXPECT_EQ(sfx->busySources.size(), 1u);
    Frames(4);
    EXPECT_TRUE(sfx->busySources.empty());
    EXPECT_EQ(sfx->availableSources.back(), p.source) << "freed sources go to the end";

    engine::Time::SetTimeScale(0);
    auto q = sfx->Play("short");
    // 30 frames are half a second of real time, ten times the length of the sound, and still no
    // sweep runs at a time scale of 0.
    Frames(30);
    EXPECT_FALSE(q.source->IsPlaying()) << "playback runs on real time";
    EXPECT_EQ(sfx->busySources.size(), 1u) << "the sweep waits while time stands still";
    engine::Time::SetTimeScale(1);
    Frames(8);
    EXPECT_TRUE(sfx->busySources.empty());
}

TEST_F(SfxTest, ANewSceneStartFreesAndSilencesEverySource) {
    for (int i = 0; i < 5; ++i) sfx->Play("long");
    // No frame has run since the plays and the clips last 2 s, so the sources can only be silent
    // below because this event stops them.
    EventManager::instance->Call<Events::Core::Init>();
    EXPECT_EQ(sfx->availableSources.size(), 8u);
    EXPECT_TRUE(sfx->busySources.empty());
    for (auto& s : sfx->sources) EXPECT_FALSE(s->IsPlaying());
}

TEST_F(SfxTest, ExtraRandomNeverRepeatsAVariant) {
    const SoundEffect* three = sfx->Get("three");
    ASSERT_NE(three, nullptr);
    std::string last;
    std::set<std::string> seen;
    for (int i = 0; i < 60; ++i) {
        // Passing true asks for a variant other than the last one played.
        auto p = sfx->Play(*three, true);
        EXPECT_NE(p.clip->name, last) << "play " << i;
        last = p.clip->name;
        seen.insert(last);
    }
    // Switching back and forth between two variants would also avoid repeats, so all three must
    // have come up.
    EXPECT_EQ(seen.size(), 3u);
    const SoundEffect* one = sfx->Get("one");
    // A sound with a single clip has no other choice, so here the repeat is allowed.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(sfx->Play(*one, true).clip->name, "variant1");
}

TEST_F(SfxTest, PlayByIdLooksOnlyInDefaultConfigurations) {
    auto other = std::make_shared<SfxConfig>();
    other->id = "menu";
    other->soundEffects = {Sound("chime", {"short"})};
    // Adding a configuration makes it reachable by its id but does not add it to those searched by
    // a plain sound id.
    sfx->AddConfig(other);
    auto missing = sfx->Play("chime");
    // A failed play still returns a handle. It carries the id that was asked for but no source.
    EXPECT_FALSE(missing.source);
    EXPECT_EQ(missing.id, "chime");
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "\"chime\""));
    auto found = sfx->Play("menu", "chime");
    EXPECT_TRUE(found.source);
    EXPECT_EQ(found.clip->name, "short");
    EXPECT_FALSE(sfx->Play("no-such-config", "chime").source);
}

TEST_F(SfxTest, PlaysThatFindNothingGiveASafeHandleAndSayWhich) {
    // Taken before the failed plays, to show at the end that none of them reached the audio
    // engine.
    size_t before = AudioEngine::Get().Plays().size();
    auto unknown = sfx->Play("no-such-sound");
    // Callers may use the handle without checking it: setting the pitch or stopping does nothing
    // when there is no source.
    unknown.SetPitch(1.2f);
    sfx->Stop(unknown);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "\"no-such-sound\""));
    SoundEffect empty;
    empty.id = "hollow";
    auto none = sfx->Play(empty, false);
    none.SetPitch(0.5f);
    EXPECT_FALSE(none.source);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "\"hollow\" has no clips"));
    EXPECT_EQ(AudioEngine::Get().Plays().size(), before);
    EXPECT_EQ(sfx->availableSources.size(), 8u) << "no source was taken";
}

TEST_F(SfxTest, AHandleOutlivesItsSource) {
    auto p = sfx->Play("long");
    // This destroys the sources while the handle still refers to one. After the next frame the
    // reference reads as null, so the calls below find nothing to act on.
    managers->FindOrNull("SFXSource")->Destroy();
    Frames(1);
    p.SetPitch(2);  // nothing to change, nothing to crash
    sfx->Stop(p);
    EXPECT_FALSE(p.source);
}

TEST(SfxConfigAsset, TheShippedDefaultsNameRealSounds) {
    // The sounds have to be registered before the asset is loaded, because loading refuses a clip
    // name it cannot find.
    RegisterGameSounds();
    auto c = SfxConfig::LoadAsset("SfxConfig");
    EXPECT_EQ(c->Id(), "default");
    for (const char* id : {"click", "gem-pickup", "win", "confetti-burst"}) {
        const SoundEffect* s = c->Get(id);
        ASSERT_NE(s, nullptr) << id;
        ASSERT_FALSE(s->clips.empty());
        EXPECT_TRUE(engine::AudioClips::Exists(s->clips[0].name));
    }
}

TEST(SfxConfigAsset, ABrokenAssetNamesTheSoundAndField) {
    testsupport::TempDir dir;
    auto content = dir / "content";
    WriteText(
        content / "Config" / "BadSfx.json",
        R"({"id": "default", "soundEffects": [{"id": "boom", "clips": [{"audioClip": "nope"}]},
                 {"id": "quiet", "clips": []}]})");
    // The content folder is a setting of the whole process, so the old one is kept and put back at
    // the end for the tests that read the shipped content.
    auto old = engine::DataPaths::Content();
    engine::DataPaths::SetContent(content);
    try {
        SfxConfig::LoadAsset("BadSfx");
        ADD_FAILURE() << "no error";
    } catch (const engine::ContentError& e) {
        // The message has to give the path to the clip by index, the field and the wrong value, so
        // that the entry can be found in a long file.
        EXPECT_NE(e.Line().find("soundEffects[0]/clips[0]"), std::string::npos) << e.Line();
        EXPECT_NE(e.Line().find("audioClip"), std::string::npos) << e.Line();
        EXPECT_NE(e.Line().find("\"nope\""), std::string::npos) << e.Line();
    }
    engine::DataPaths::SetContent(old);
}
