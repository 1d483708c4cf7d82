// The mixer under the sound effects: resampling by pitch, decibel groups, clip ends, and the
// synthesised game sounds.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/audio/AudioEngine.h"
#include "engine/audio/Synth.h"
#include "engine/audio/SynthKit.h"
#include "game/audio/GameSounds.h"

using engine::AudioClip;
using engine::AudioEngine;
using engine::AudioMixer;

namespace {
// With equal samples throughout, the expected output is the value times the gain, wherever the
// voice happens to be in the clip. The clip lasts samples / rate seconds, so 4410 samples at the
// default rate are 0.1 s.
std::shared_ptr<AudioClip> Constant(float value, int samples, int rate = 44100) {
    auto c = std::make_shared<AudioClip>();
    c->name = "constant";
    c->sampleRate = rate;
    c->samples.assign(static_cast<size_t>(samples), value);
    return c;
}

// Frames until the voice stops, mixing in blocks of `block`.
int FramesUntilSilent(int voice, int block = 64) {
    // Mix writes two floats per frame, left and right interleaved.
    std::vector<float> out(static_cast<size_t>(block) * 2);
    int frames = 0;
    // The cap of ten seconds ends the loop if a voice never stops. The result is a multiple of the
    // block size, so a caller who needs the exact length has to pass a block of 1.
    while (AudioEngine::Get().IsPlaying(voice) && frames < 10 * 44100) {
        AudioEngine::Get().Mix(out.data(), block);
        frames += block;
    }
    return frames;
}

// The engine and the mixer are shared by the whole process, so both are reset before each test.
// The voice is created only after the engine reset. The mixer is reset again at the end, so that a
// group volume set by one test does not reach the next.
class AudioEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        AudioMixer::Main().Reset();
        AudioEngine::Get().ResetForTests();
        voice = AudioEngine::Get().CreateVoice();
    }
    void TearDown() override {
        AudioEngine::Get().DestroyVoice(voice);
        AudioMixer::Main().Reset();
    }
    int voice = 0;
};
}  // namespace

TEST_F(AudioEngineTest, PitchChangesHowLongAClipPlays) {
    auto clip = Constant(0.25f, 4410);  // 0.1 s
    struct Case {
        float pitch;
        int frames;
    };
    // The pitch is the number of input samples consumed per output frame: 4410 / 2 = 2205 and 4410
    // / 0.5 = 8820. The tolerance of 2 leaves room for rounding at the end of the clip.
    for (Case c : {Case{1, 4410}, Case{2, 2205}, Case{0.5f, 8820}}) {
        SCOPED_TRACE(c.pitch);
        AudioEngine::Get().Play(voice, clip, 1, c.pitch, false, "Sfx");
        EXPECT_NEAR(FramesUntilSilent(voice, 1), c.frames, 2);
    }
}

TEST_F(AudioEngineTest, ResamplingInterpolatesBetweenSamples) {
    auto ramp = std::make_shared<AudioClip>();
    ramp->name = "ramp";
    ramp->samples = {0.0f, 0.4f, 0.8f, 0.8f};
    // The read position moves by 0.5 a frame: 0, 0.5, 1, 1.5, 2, 2.5. At 1.5 the output is halfway
    // between 0.4 and 0.8, which is 0.6. The last two input samples are equal, so position 2.5
    // gives 0.8. The clip keeps its default sample rate, which has to match the output rate for
    // these steps to hold.
    AudioEngine::Get().Play(voice, ramp, 1, 0.5f, false, "Sfx");
    std::vector<float> out(6 * 2);
    AudioEngine::Get().Mix(out.data(), 6);
    // Half speed: every second output sample lies halfway between two input samples.
    const float expected[] = {0.0f, 0.2f, 0.4f, 0.6f, 0.8f, 0.8f};
    for (int i = 0; i < 6; ++i) {
        EXPECT_NEAR(out[2 * i], expected[i], 1e-5) << i;
        EXPECT_FLOAT_EQ(out[2 * i], out[2 * i + 1]) << "both channels carry the same sample";
    }
}

TEST_F(AudioEngineTest, MixerGroupsScaleByDecibelsThroughTheirParents) {
    auto clip = Constant(0.5f, 1000);
    std::vector<float> out(2);
    struct Case {
        float sfxDb, masterDb, volume;
        float expected;
    };
    // A level in decibels scales by 10^(dB / 20), so -6.0206 dB halves the signal. The fourth row
    // multiplies the clip's 0.5 by the master's 0.5 and the play's volume of 0.5, giving 0.125,
    // though the voice plays in the "Sfx" group. At -80 dB the factor is 0.0001, so what could
    // remain, 0.00005, is within the tolerance of silence.
    const Case cases[] = {
        {0, 0, 1, 0.5f},    {-80, 0, 1, 0.0f}, {-6.0206f, 0, 1, 0.25f}, {0, -6.0206f, 0.5f, 0.125f},
        {-120, 0, 1, 0.0f},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sfxDb << " dB / " << c.masterDb << " dB");
        ASSERT_TRUE(AudioMixer::Main().SetFloat("SfxVolume", c.sfxDb));
        ASSERT_TRUE(AudioMixer::Main().SetFloat("MasterVolume", c.masterDb));
        // Only one of the clip's 1000 frames is mixed, so the voice is still playing when the next
        // row calls Play on it again. The new volume has to replace the old one.
        AudioEngine::Get().Play(voice, clip, c.volume, 1, false, "Sfx");
        AudioEngine::Get().Mix(out.data(), 1);
        EXPECT_NEAR(out[0], c.expected, 1e-4);
    }
    float db = 0;
    // An unknown parameter is reported through the return value, for setting and reading alike.
    EXPECT_FALSE(AudioMixer::Main().SetFloat("NoSuchVolume", 0));
    EXPECT_FALSE(AudioMixer::Main().GetFloat("NoSuchVolume", db));
}

TEST_F(AudioEngineTest, LoopsWrapAndLoudMixesAreClamped) {
    auto clip = Constant(0.9f, 10);
    int other = AudioEngine::Get().CreateVoice();
    AudioEngine::Get().Play(voice, clip, 1, 1, true, "Sfx");
    AudioEngine::Get().Play(other, clip, 1, 1, true, "Sfx");
    // The 100 frames run through the 10-sample clip ten times, so a loop that did not wrap would
    // have gone silent long before the end.
    std::vector<float> out(100 * 2);
    AudioEngine::Get().Mix(out.data(), 100);
    EXPECT_TRUE(AudioEngine::Get().IsPlaying(voice));
    for (float s : out) EXPECT_LE(std::fabs(s), 1.0f);
    // Index 198 is the left channel of the last frame, number 99. The two voices add up to 1.8
    // there, which is clamped to exactly 1.
    EXPECT_FLOAT_EQ(out[198], 1.0f);
    // The fixture destroys only its own voice, so the second one has to be released here.
    AudioEngine::Get().DestroyVoice(other);
}

TEST_F(AudioEngineTest, WithoutADeviceVoicesAdvanceOncePerFrame) {
    auto clip = Constant(0.1f, 4410);
    AudioEngine::Get().Play(voice, clip, 1, 1, false, "Sfx");
    // The clip lasts 0.1 s. Frame 7 counts once and leaves the voice at 0.06 s; frame 8 brings it
    // to 0.11 s, past the end. Had the repeated call counted, the voice would have ended already
    // at 0.12 s.
    AudioEngine::Get().AdvanceForFrame(7, 0.06);
    AudioEngine::Get().AdvanceForFrame(7, 0.06);  // the same frame again: no further
    EXPECT_NEAR(AudioEngine::Get().Position(voice), 0.06, 1e-3);
    EXPECT_TRUE(AudioEngine::Get().IsPlaying(voice));
    AudioEngine::Get().AdvanceForFrame(8, 0.05);
    EXPECT_FALSE(AudioEngine::Get().IsPlaying(voice));
}

TEST_F(AudioEngineTest, PlaysAreRecordedWithTheirSettings) {
    auto clip = Constant(0.1f, 10);
    AudioEngine::Get().Play(voice, clip, 0.25f, 1.5f, true, "Sfx");
    auto plays = AudioEngine::Get().Plays();
    // Exactly one entry is expected because SetUp resets the engine. The play is recorded by the
    // call itself, with nothing mixed yet.
    ASSERT_EQ(plays.size(), 1u);
    EXPECT_EQ(plays[0].voice, voice);
    EXPECT_EQ(plays[0].clip, "constant");
    EXPECT_FLOAT_EQ(plays[0].volume, 0.25f);
    EXPECT_FLOAT_EQ(plays[0].pitch, 1.5f);
    EXPECT_TRUE(plays[0].loop);
}

TEST(Synth, RecipesAreFoundByTheNameTheyWereRegisteredUnder) {
    EXPECT_FALSE(engine::Synth::Has("test-beep"));
    EXPECT_FALSE(engine::Synth::Make("test-beep"));
    engine::Synth::Register("test-beep", [] {
        engine::synth::Buffer b(0.1);
        engine::synth::AddNote(b, 0, 0.1, 440, 1.0f, 10);
        return engine::synth::Finish("test-beep", b, 0.5f);
    });
    ASSERT_TRUE(engine::Synth::Has("test-beep"));
    // The clip is found under its recipe's name although no clip was registered for it. Its length
    // is 0.1 s * 44100 = 4410 samples.
    auto clip = engine::AudioClips::Get("test-beep");
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->samples.size(), 4410u);
    EXPECT_TRUE(engine::AudioClips::Exists("test-beep"));
    // A later recipe of the name replaces the earlier one.
    engine::Synth::Register("test-beep", [] {
        engine::synth::Buffer b(0.2);
        engine::synth::AddThud(b, 0, 0.2, 1.0f, 20, 0.5f, 100, 1u);
        return engine::synth::Finish("test-beep", b, 0.5f);
    });
    // Make runs the recipe directly, so this shows the replacement itself: 0.2 s * 44100 = 8820
    // samples.
    EXPECT_EQ(engine::Synth::Make("test-beep")->samples.size(), 8820u);
}

TEST(Synth, TheGameSoundsAreShortCleanAndAudible) {
    // The recipes must be registered before the loop looks the clips up by name.
    RegisterGameSounds();
    struct Sound {
        const char* name;
        float longest;  // seconds
    };
    // The music is a loop: ending silent, as it starts, is what makes its seam inaudible.
    for (auto [name, longest] :
         {Sound{"click", 1.5f}, Sound{"gem-pickup", 1.5f}, Sound{"win", 1.5f},
          Sound{"confetti-burst", 1.5f}, Sound{"footstep", 0.3f}, Sound{"gunshot", 1.0f},
          Sound{"danger-warning", 0.2f}, Sound{"fail", 1.5f}, Sound{"close-call", 1.0f},
          Sound{"officer-faced", 0.3f}, Sound{"door-slam", 0.5f}, Sound{"car-engine", 2.5f},
          Sound{"music", 10.0f}}) {
        SCOPED_TRACE(name);
        auto clip = engine::AudioClips::Get(name);
        ASSERT_TRUE(clip);
        EXPECT_EQ(clip->name, name);
        EXPECT_GT(clip->Length(), 0.02f);
        EXPECT_LT(clip->Length(), longest);
        float peak = 0;
        for (float s : clip->samples) {
            // This has to be checked before the peak is taken: std::max keeps the old peak when
            // the new value is NaN, so a broken sample would otherwise pass unnoticed.
            ASSERT_TRUE(std::isfinite(s));
            peak = std::max(peak, std::fabs(s));
        }
        EXPECT_GT(peak, 0.3f);
        EXPECT_LE(peak, 1.0f);
        // No click at either end.
        EXPECT_LT(std::fabs(clip->samples.front()), 0.05f);
        EXPECT_LT(std::fabs(clip->samples.back()), 0.05f);
        // The same samples every start-up.
        EXPECT_EQ(engine::Synth::Make(name)->samples, clip->samples);
    }
    EXPECT_FALSE(engine::AudioClips::Get("no-such-sound"));
}
