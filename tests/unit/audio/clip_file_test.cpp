// The sounds the build synthesises into files: what a start reads is what it would have made,
// to the bit, and a file that is not a whole clip is refused.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/audio/ClipFile.h"
#include "engine/audio/Synth.h"
#include "engine/storage/BuildPaths.h"
#include "engine/storage/DataPaths.h"
#include "game/audio/GameSounds.h"

namespace {

TEST(BuiltClips, HoldExactlyTheSamplesTheSynthesiserMakes) {
    RegisterGameSounds();
    const auto names = engine::Synth::Names();
    // Without this an empty list of names would let the loop below pass without comparing a single
    // file.
    ASSERT_GT(names.size(), 10u);
    for (const std::string& name : names) {
        std::string bytes;
        ASSERT_TRUE(engine::ReadFile(
            std::filesystem::path(GETAWAY_BUILT_SOUNDS_DIR) / (name + ".clip"), bytes))
            << name;
        std::string error;
        const engine::ClipPtr built = engine::DecodeClip(bytes, name, &error);
        ASSERT_TRUE(built) << name << ": " << error;
        const engine::ClipPtr made = engine::Synth::Make(name);
        EXPECT_EQ(built->sampleRate, made->sampleRate) << name;
        ASSERT_EQ(built->samples.size(), made->samples.size()) << name;
        // Comparing bytes is stricter than comparing floats, which would take 0 and -0 as equal.
        // The sizes were asserted equal above, which keeps the comparison inside both buffers;
        // each sample takes 4 bytes.
        EXPECT_EQ(
            std::memcmp(built->samples.data(), made->samples.data(), made->samples.size() * 4), 0)
            << name;
    }
}

TEST(BuiltClips, AreRefusedUnlessWhole) {
    engine::AudioClip clip;
    clip.sampleRate = 44100;
    clip.samples = {0.5f, -0.25f, 1e-30f};
    const std::string good = engine::EncodeClip(clip);
    ASSERT_TRUE(engine::DecodeClip(good, "c"));
    std::string huge = good;
    // The sample count is stored at bytes 8 to 11. Set to 4294967295 at 44100 samples a second it
    // claims about 27 hours of sound. The file is also far too short for that count, so the
    // expected message requires the length limit to be checked before the file size.
    huge[8] = huge[9] = huge[10] = huge[11] = '\xff';
    std::string slow = good;
    // The sample rate sits in bytes 4 to 7, right after the four bytes of the magic.
    slow[4] = slow[5] = slow[6] = slow[7] = 0;
    const struct {
        const char* what;
        std::string bytes;
        const char* error;
    } cases[] = {
        {"empty", "", "not a clip file"},
        {"other magic", "WAVE" + good.substr(4), "not a clip file"},
        {"cut", good.substr(0, good.size() - 1), "cut or padded"},
        {"padded", good + "x", "cut or padded"},
        {"a count past ten minutes", huge, "longer than ten minutes"},
        {"a rate of 0", slow, "sample rate out of range"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(engine::DecodeClip(c.bytes, "c", &error)) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
    }
}

}  // namespace
