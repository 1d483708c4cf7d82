// The video decoder is a module the game opens when its first video plays: the game links
// none of FFmpeg's libraries, and a module that is missing or broken costs the videos only.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/GameRun.h"

#ifdef VIDEO_MODULE
using namespace testsupport;
namespace fs = std::filesystem;

namespace {

const char* const VIDEO_LIBRARIES[] = {"libavcodec", "libavformat", "libswscale", "libavutil"};

std::string Tool(const std::string& program, std::vector<std::string> args) {
    ProcessOptions o;
    o.args = std::move(args);
    auto r = Run(program, o);
    EXPECT_EQ(r.exitCode, 0) << program << ": " << r.startError << r.err;
    return r.out;
}

TEST(VideoModule, TheGameLinksNoVideoLibraryAndTheModuleLinksThemAll) {
    // ldd follows every library the game needs, so one brought in by another shows too.
    const std::string game = Tool("ldd", {GETAWAY_BIN});
    const std::string module = Tool("readelf", {"-d", VIDEO_MODULE});
    for (const char* lib : VIDEO_LIBRARIES) {
        EXPECT_EQ(game.find(lib), std::string::npos) << "the game loads " << lib << " at start";
        EXPECT_NE(module.find(std::string("[") + lib), std::string::npos)
            << "the module does not need " << lib;
    }
}

std::vector<std::string> Loads(const std::string& err) {
    std::vector<std::string> out;
    for (const auto& l : Lines(err))
        if (l.find("video decoder loaded ") != std::string::npos) out.push_back(l);
    return out;
}

TEST(VideoModule, OpenedWhenTheFirstVideoPlaysAndNotWithoutOne) {
    TempDir withVideo, without;
    auto r = RunGetaway(withVideo, {"--run-for", "4", "--trace"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto loads = Loads(r.err);
    ASSERT_EQ(loads.size(), 1u) << r.err;
    EXPECT_NE(loads[0].find(fs::canonical(VIDEO_MODULE).string()), std::string::npos) << loads[0];
    // After the start menu is up: the start itself loaded nothing.
    EXPECT_GT(r.err.find(loads[0]), r.err.find("state READY_TO_PLAY")) << r.err;

    r = RunGetaway(without,
                   {"--run-for", "4", "--trace", "--config", "AppConfig.crossPromotion=false"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(Loads(r.err).empty()) << r.err;
}

struct BrokenModule {
    const char* what;
    const char* bytes;  // the module file's bytes; null for no file
    const char* reason;
};

void PrintTo(const BrokenModule& c, std::ostream* os) {
    *os << c.what;
}

class VideoModuleBroken : public ::testing::TestWithParam<BrokenModule> {};

// A copy of the game in a folder of its own, where the module is looked for beside it.
TEST_P(VideoModuleBroken, WarnsOnceNamingTheFileAndTheGamePlaysOn) {
    TempDir dir;
    const fs::path bin = dir / "bin";
    fs::create_directories(bin);
    fs::copy_file(GETAWAY_BIN, bin / "getaway");
    const fs::path moduleFile =
        bin / fs::relative(VIDEO_MODULE, fs::path(GETAWAY_BIN).parent_path());
    const fs::path installedPlace =
        dir.Path() / fs::relative(VIDEO_MODULE, fs::path(GETAWAY_BIN).parent_path());
    if (GetParam().bytes) WriteText(moduleFile, GetParam().bytes);
    const fs::path reported = GetParam().bytes ? moduleFile : installedPlace;

    TempDir data;
    ProcessOptions o;
    // Long enough for the start menu to show its ads more than once.
    o.args = {"--headless", "--data-dir", data.Path().string(), "--run-for", "12"};
    o.timeoutSeconds = 120;
    auto r = testsupport::Run((bin / "getaway").string(), o);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::vector<std::string> warnings;
    for (const auto& l : Lines(r.err))
        if (l.find("[warning] Video") == 0) warnings.push_back(l);
    ASSERT_EQ(warnings.size(), 1u) << r.err;
    EXPECT_NE(warnings[0].find("Video decoder " + reported.string() + " cannot be loaded: "),
              std::string::npos)
        << warnings[0];
    EXPECT_NE(warnings[0].find(GetParam().reason), std::string::npos) << warnings[0];
}

const BrokenModule BROKEN[] = {
    {"Missing", nullptr, "No such file or directory"},
    {"NotALibrary", "not a library\n", "file too short"},
};

INSTANTIATE_TEST_SUITE_P(Modules, VideoModuleBroken, ::testing::ValuesIn(BROKEN),
                         [](const auto& info) { return std::string(info.param.what); });

}  // namespace
#endif
