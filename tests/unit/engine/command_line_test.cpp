// The engine's command line with flags contributed by the program above it.
#include "engine/app/CommandLine.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

using namespace engine;

namespace {
std::vector<std::string> LinesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}
}  // namespace

TEST(CommandLine, ContributedFlagsParseBesideTheEnginesOptions) {
    CommandLine cl("othergame");
    int demo = 0, bake = 0;
    cl.AddFlag("--demo", OptionGroup::Playback, [&] { ++demo; });
    cl.AddFlag("--bake-lights", OptionGroup::Tools, [&] { ++bake; });
    const char* argv[] = {"othergame", "--fps", "30", "--demo", "--headless", "--demo"};
    Options o;
    std::string error;
    ASSERT_TRUE(cl.Parse(6, argv, o, error)) << error;
    EXPECT_EQ(demo, 2);
    EXPECT_EQ(bake, 0);
    EXPECT_EQ(o.fps, 30);
    EXPECT_TRUE(o.headless);

    // A flag another program added is unknown here.
    CommandLine plain("othergame");
    const char* other[] = {"othergame", "--demo"};
    EXPECT_FALSE(plain.Parse(2, other, o, error));
    EXPECT_EQ(error, "command line: unknown option \"--demo\"");
}

TEST(CommandLine, UsageNamesTheProgramListsFlagsInTheirGroupAndWraps) {
    CommandLine cl("og");
    cl.AddFlag("--bake-lights", OptionGroup::Tools, nullptr);
    cl.AddFlag("--demo", OptionGroup::Playback, nullptr);
    cl.AddFlag("--fast-boot", OptionGroup::Session, nullptr);
    auto lines = LinesOf(cl.Usage());
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0].rfind("usage: og [--headless] ", 0), 0u) << lines[0];
    std::string all;
    for (auto& l : lines) {
        EXPECT_LE(l.size(), 100u) << l;
        all += l + "\n";
    }
    for (size_t i = 1; i < lines.size(); ++i)
        EXPECT_EQ(lines[i].rfind(std::string(10, ' ') + "[", 0), 0u) << "aligned: " << lines[i];
    // Each flag after its group's engine options and before the next group's.
    auto at = [&](const char* item) { return all.find(item); };
    EXPECT_LT(at("[--dpi N]"), at("[--fast-boot]"));
    EXPECT_LT(at("[--fast-boot]"), at("[--script FILE|-]"));
    EXPECT_LT(at("[--trace]"), at("[--demo]"));
    EXPECT_LT(at("[--demo]"), at("[--config KEY=VALUE]..."));
    EXPECT_LT(at("[--config KEY=VALUE]..."), at("[--bake-lights]"));
}
