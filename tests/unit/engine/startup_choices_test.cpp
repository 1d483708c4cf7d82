// What the window decides at start-up from what the system reports: samples per pixel from
// the GL renderer and the option, and whether to open a sound device at all.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <string>

#include "engine/app/CommandLine.h"
#include "engine/app/WindowFit.h"
#include "engine/audio/SoundOutput.h"
#include "engine/render/Multisampling.h"

namespace engine {
namespace {

// A window that is too big is scaled by the smaller of two ratios, 95 % of the usable width over
// its width and 92 % of the usable height over its height. For 1080x1920 on 1280x1200 the height
// decides: 1104 / 1920 = 0.575, and 1080 * 0.575 = 621. For 1920x1080 the width decides: 1216 /
// 1920 leaves a height of 684. Sizes of zero or less become 1 and do not count as scaled.
TEST(StartupChoices, TheWindowKeepsItsSizeUnlessTheDisplayIsTooSmallThenKeepsItsShape) {
    struct Case {
        int w, h, usableW, usableH;
        WindowFit fit;
    } cases[] = {
        {540, 960, 1280, 1200, {540, 960, false}},
        {1080, 1920, 1280, 1200, {621, 1104, true}},  // 92 % of the height
        {1920, 1080, 1280, 1200, {1216, 684, true}},  // 95 % of the width
        {540, 960, 0, 0, {540, 960, false}},          // nothing known of the display
        {0, -5, 1280, 1200, {1, 1, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        const WindowFit fit = FitWindow(c.w, c.h, c.usableW, c.usableH);
        EXPECT_EQ(fit.width, c.fit.width);
        EXPECT_EQ(fit.height, c.fit.height);
        EXPECT_EQ(fit.scaled, c.fit.scaled);
    }
}

// With nothing asked, a GPU gets 4 samples and a renderer known by its name to run on the CPU gets
// none. An explicit number overrides the renderer's name. Both are capped at what the driver
// offers, so 16 asked with 8 available gives 8, and the automatic 4 becomes 2 where the driver has
// 2.
TEST(StartupChoices, SamplesFollowTheOptionElseTheRenderer) {
    const char* gpu = "Mesa Intel(R) UHD Graphics 620 (KBL GT2)";
    const char* cpu = "llvmpipe (LLVM 15.0.6, 256 bits)";
    struct Case {
        // Empty means automatic, which differs from 0: that turns multisampling off even on a GPU.
        std::optional<int> asked;
        const char* renderer;
        int maxSamples;
        int samples;
    } cases[] = {
        {std::nullopt, gpu, 8, 4},
        {std::nullopt, cpu, 8, 0},
        {std::nullopt, "softpipe", 8, 0},
        {std::nullopt, "Software Rasterizer", 8, 0},
        // A browser's WebGL on the CPU, as its unmasked renderer names it.
        {std::nullopt,
         "ANGLE (Google, Vulkan 1.3.0 (SwiftShader Device (Subzero)), SwiftShader driver)", 8, 0},
        {std::nullopt, "", 8, 4},   // unknown: treated as a GPU
        {std::nullopt, gpu, 2, 2},  // never more than the driver has
        {std::nullopt, gpu, 0, 0},
        {4, cpu, 8, 4},  // forced on under a software renderer
        {0, gpu, 8, 0},  // forced off
        {1, gpu, 8, 0},  // one sample is no multisampling
        {16, gpu, 8, 8},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WindowSamples(c.asked, c.renderer, c.maxSamples), c.samples)
            << c.renderer << " asked " << (c.asked ? std::to_string(*c.asked) : "auto") << " max "
            << c.maxSamples;
}

// The driver variable is decisive: "dummy" means no output even with a server socket and a card
// present, and "alsa" means there is one though nothing else was found. Without it, a server
// socket, a server address or a playback node is enough by itself.
TEST(StartupChoices, ASoundDeviceIsOpenedOnlyWhereTheSystemHasAnOutput) {
    struct Case {
        const char* what;
        std::map<std::string, std::string> env;
        std::set<std::string> files;
        bool node;
        bool has;
    } cases[] = {
        {"nothing at all", {{"XDG_RUNTIME_DIR", "/run/user/7"}}, {}, false, false},
        {"a sound server's socket",
         {{"XDG_RUNTIME_DIR", "/run/user/7"}},
         {"/run/user/7/pulse/native"},
         false,
         true},
        {"another sound server's socket",
         {{"XDG_RUNTIME_DIR", "/run/user/7"}},
         {"/run/user/7/pipewire-0"},
         false,
         true},
        {"a system-wide server", {}, {"/run/pulse/native"}, false, true},
        {"a server named in the environment", {{"PULSE_SERVER", "tcp:host"}}, {}, false, true},
        {"a sound card", {}, {}, true, true},
        {"a driver that plays nothing",
         {{"SDL_AUDIODRIVER", "dummy"}},
         {"/run/pulse/native"},
         true,
         false},
        {"a driver chosen by hand", {{"SDL_AUDIODRIVER", "alsa"}}, {}, false, true},
    };
    for (const auto& c : cases) {
        // The probe answers from the case's own data, so the result does not depend on the sound
        // setup of the machine running the test. Its functions hold c by reference and are used
        // only within this pass of the loop.
        SoundOutputProbe probe;
        probe.env = [&](const char* name) {
            auto it = c.env.find(name);
            // An unset variable reads as an empty string.
            return it == c.env.end() ? std::string() : it->second;
        };
        // Paths must match in full, so the cases also fix how the socket's path is built from
        // XDG_RUNTIME_DIR: /run/user/7 plus /pulse/native or /pipewire-0.
        probe.exists = [&](const std::string& path) { return c.files.count(path) > 0; };
        probe.hasPlaybackNode = [&] { return c.node; };
        EXPECT_EQ(SystemHasSoundOutput(probe), c.has) << c.what;
    }
}

TEST(StartupChoices, TheOptionsParseOrSayWhatIsWrong) {
    CommandLine cl("getaway");
    struct Case {
        const char* option;
        const char* value;
        const char* error;  // empty: taken
    } cases[] = {
        {"--multisample", "4", ""},
        {"--multisample", "0", ""},
        {"--multisample", "auto", ""},
        {"--multisample", "17",
         "command line: --multisample expects auto or a number of samples from 0 to 16, got "
         "\"17\""},
        {"--multisample", "on",
         "command line: --multisample expects auto or a number of samples from 0 to 16, got "
         "\"on\""},
        {"--sound-device", "on", ""},
        {"--sound-device", "off", ""},
        {"--sound-device", "auto", ""},
        {"--sound-device", "yes",
         "command line: --sound-device expects auto, on or off, got \"yes\""},
    };
    for (const auto& c : cases) {
        // Options and error are new for each case, so neither a value nor a message can carry over
        // from the one before.
        Options o;
        std::string error;
        // The program's name is argv[0], so an option and its value make a count of 3.
        const char* argv[] = {"getaway", c.option, c.value};
        EXPECT_EQ(cl.Parse(3, argv, o, error), *c.error == '\0') << c.option << " " << c.value;
        // This holds for accepted values too: a successful Parse must leave the error empty.
        EXPECT_EQ(error, c.error);
    }
    Options o;
    std::string error;
    const char* argv[] = {"getaway", "--multisample", "2", "--sound-device", "off"};
    ASSERT_TRUE(cl.Parse(5, argv, o, error)) << error;
    EXPECT_EQ(o.multisample, 2);
    EXPECT_EQ(o.soundDevice, Options::SoundDevice::Off);
    // The last of two equal options wins. Since auto is stored as an empty optional, it has to
    // clear the 2 given earlier on this line, and o also still holds a 2 from the Parse above.
    const char* back[] = {"getaway", "--multisample", "2", "--multisample", "auto"};
    ASSERT_TRUE(cl.Parse(5, back, o, error)) << error;
    EXPECT_FALSE(o.multisample.has_value());
    // Without the option, the sound device is left to automatic choice.
    EXPECT_EQ(Options{}.soundDevice, Options::SoundDevice::Auto);
}

}  // namespace
}  // namespace engine
