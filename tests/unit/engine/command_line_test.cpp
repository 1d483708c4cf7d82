// The engine's command line with flags contributed by the program above it.
#include "engine/app/CommandLine.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

using namespace engine;

namespace {
// A newline at the end of the text adds no empty line, and an empty text gives no lines.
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
    // The handlers count their calls, which shows that a repeated flag runs its handler each time
    // and an absent one does not run it at all.
    cl.AddFlag("--demo", OptionGroup::Playback, [&] { ++demo; });
    cl.AddFlag("--bake-lights", OptionGroup::Other, [&] { ++bake; });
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
    // Flags belong to the CommandLine object they were added to, so this second one knows nothing
    // of the first one's.
    const char* other[] = {"othergame", "--demo"};
    EXPECT_FALSE(plain.Parse(2, other, o, error));
    EXPECT_EQ(error, "command line: unknown option \"--demo\"");
}

TEST(CommandLine, UsageNamesTheProgramAndListsEachFlagOnItsGroupsLine) {
    CommandLine cl("og");
    // The handlers can be null because this test only asks for the usage text and never parses.
    // The flags are added out of group order, so their lines must follow from the group.
    cl.AddFlag("--bake-lights", OptionGroup::Other, nullptr);
    cl.AddFlag("--demo", OptionGroup::Playback, nullptr);
    cl.AddFlag("--fast-boot", OptionGroup::Session, nullptr);
    cl.AddFlag("--slow-boot", OptionGroup::Session, nullptr);
    cl.Describe("--demo", "plays the demo");
    // The synopsis, then a blank line and what each option does.
    const std::string usage = cl.Usage();
    // Cuts at the blank line but keeps the newline before it, leaving one line for each of the
    // three groups used here.
    auto lines = LinesOf(usage.substr(0, usage.find("\n\n") + 1));
    ASSERT_EQ(lines.size(), 3u) << usage;
    // The description starts at column 32: two spaces, the six characters of the flag, then 24
    // spaces.
    EXPECT_NE(usage.find("\n  --demo" + std::string(24, ' ') + "plays the demo\n"),
              std::string::npos)
        << usage;
    EXPECT_NE(usage.find("\n  --headless  "), std::string::npos) << usage;
    // As long as "usage: og", so the brackets of the later lines stand under the first one.
    const std::string indent(9, ' ');
    // rfind with position 0 can match only at the start of the line, which makes it a prefix test.
    EXPECT_EQ(lines[0].rfind("usage: og [--headless] ", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1].rfind(indent + " [--script FILE|-] ", 0), 0u) << lines[1];
    EXPECT_EQ(lines[2].rfind(indent + " [--config KEY=VALUE]... ", 0), 0u) << lines[2];
    // After the group's engine options, in the order they were added.
    auto endsWith = [](const std::string& line, const std::string& tail) {
        // The size check comes first because the subtraction below would wrap around for a line
        // shorter than the tail.
        return line.size() >= tail.size() &&
               line.compare(line.size() - tail.size(), tail.size(), tail) == 0;
    };
    EXPECT_TRUE(endsWith(lines[0], " [--sound-device auto|on|off] [--fast-boot] [--slow-boot]"))
        << lines[0];
    EXPECT_TRUE(endsWith(lines[1], " [--trace] [--demo]")) << lines[1];
    EXPECT_TRUE(endsWith(lines[2], " [--config KEY=VALUE]... [--bake-lights]")) << lines[2];
}

TEST(CommandLine, ContributedOptionsTakeTheirValueOrSayWhatIsWrong) {
    CommandLine cl("othergame");
    std::string level;
    // The handler answers with an empty string when it takes the value, or with the words that
    // Parse puts after the option's name.
    cl.AddOption("--level", "N", OptionGroup::Playback, [&](const std::string& v) -> std::string {
        // The empty value needs its own test: find_first_not_of finds nothing in it and would let
        // it through as a number.
        if (v.empty() || v.find_first_not_of("0123456789") != std::string::npos)
            return "expects a number, got \"" + v + "\"";
        level = v;
        return "";
    });
    Options o;
    std::string error;
    const char* good[] = {"othergame", "--level", "12", "--headless"};
    ASSERT_TRUE(cl.Parse(4, good, o, error)) << error;
    EXPECT_EQ(level, "12");
    EXPECT_TRUE(o.headless);
    const char* bad[] = {"othergame", "--level", "x"};
    EXPECT_FALSE(cl.Parse(3, bad, o, error));
    EXPECT_EQ(error, "command line: --level expects a number, got \"x\"");
    // With no value following, the error is worded by Parse, not by the handler.
    const char* missing[] = {"othergame", "--level"};
    EXPECT_FALSE(cl.Parse(2, missing, o, error));
    EXPECT_EQ(error, "command line: --level needs a value");
    EXPECT_NE(cl.Usage().find("[--level N]"), std::string::npos) << cl.Usage();
}
