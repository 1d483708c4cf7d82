// The pictures the UI names from the content folder: drawn as textures, decoded only when
// something is drawn, and a picture that is not there is a content error naming it.
#include <gtest/gtest.h>

#include "engine/render/ImageCodec.h"
#include "support/GameRun.h"
#include "unit/gameplay/FixtureContent.h"

using namespace testsupport;
using namespace gameplaytest;

namespace {

const char* SETTINGS_ICON = "Resources/UI/Images/icon-settings.png";

// A copy of the shipped content (one walking level) to change pictures in.
struct ContentCopy {
    ContentCopy() : content(MakeFixtureContent(dir.Path(), {"walk"})) {}
    ProcessResult Run(const std::string& script) {
        return RunGetaway(data, {"--run-for", "4"}, script,
                          {{"GETAWAY_CONTENT_DIR", content.string()}});
    }
    TempDir dir, data;
    std::filesystem::path content;
};

// Pixels of exactly this colour (within a small rounding margin).
int CountColour(const engine::RgbaImage& img, int r, int g, int b) {
    int n = 0;
    for (size_t i = 0; i + 3 < img.pixels.size(); i += 4)
        if (std::abs(img.pixels[i] - r) <= 6 && std::abs(img.pixels[i + 1] - g) <= 6 &&
            std::abs(img.pixels[i + 2] - b) <= 6)
            ++n;
    return n;
}

}  // namespace

TEST(UiImages, AMissingPictureIsAContentErrorNamingItAndTheFileThatNamesIt) {
    ContentCopy c;
    std::filesystem::remove(c.content / SETTINGS_ICON);
    auto r = c.Run("");
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_NE(r.err.find("[error] content error: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("StartMenu.json"), std::string::npos) << r.err;
    EXPECT_NE(
        r.err.find("the image \"" + std::string(SETTINGS_ICON) + "\" is not in the content folder"),
        std::string::npos)
        << r.err;
}

TEST(UiImages, TheNamedPictureIsWhatTheScreenShows) {
    ContentCopy c;
    // A magenta square in place of the settings icon: nothing else on the start screen has
    // that colour, and the icon's white tint leaves it as it is.
    engine::RgbaImage square{32, 32, {}};
    for (int i = 0; i < 32 * 32; ++i) square.pixels.insert(square.pixels.end(), {255, 0, 255, 255});
    WriteText(c.content / SETTINGS_ICON, engine::EncodePng(square));
    auto r = c.Run("3 screenshot\n3.1 quit\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    engine::RgbaImage shot;
    ASSERT_TRUE(engine::DecodeImage(ReadText(c.data / "Screenshots/Screenshot-1.png"), shot));
    // The icon is about 100 pixels across on a 1080 x 1920 screen.
    EXPECT_GT(CountColour(shot, 255, 0, 255), 3000);
}

TEST(UiImages, APictureIsDecodedOnlyWhenDrawnAndAnUnreadableOneIsReportedOnce) {
    ContentCopy c;
    WriteText(c.content / SETTINGS_ICON, "not a picture");
    // Headless with nothing drawn: the picture is never read, so nothing to report.
    auto quiet = c.Run("");
    EXPECT_EQ(quiet.exitCode, 0) << quiet.err;
    EXPECT_EQ(quiet.err.find("could not be read"), std::string::npos) << quiet.err;
    // Drawn twice: one line, the game goes on, the button keeps its plain look.
    auto drawn = c.Run("3 screenshot\n3.5 screenshot\n3.6 quit\n");
    EXPECT_EQ(drawn.exitCode, 0) << drawn.err;
    const std::string line = "[error] The image ";
    const size_t at = drawn.err.find(line);
    ASSERT_NE(at, std::string::npos) << drawn.err;
    EXPECT_NE(drawn.err.find("icon-settings.png could not be read", at), std::string::npos)
        << drawn.err;
    EXPECT_EQ(drawn.err.find(line, at + 1), std::string::npos) << "reported once";
    EXPECT_TRUE(std::filesystem::exists(c.data / "Screenshots/Screenshot-2.png"));
}
