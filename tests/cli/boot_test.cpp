// Boots the real game headless and checks what its trace, exit code and files show.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "getaway_version.h"
#include "support/GameRun.h"

using namespace testsupport;

namespace {

// One line of the --trace output: the run's time in seconds, the frame number, and the rest of the
// line, such as "step Tweens" or "event Events.Core.Init".
struct TraceLine {
    double t;
    long long frame;
    std::string what;
};

// Keeps only the lines that carry the trace prefix and drops other output. The order of the lines
// is kept, and the tests rely on it when they compare neighbouring entries.
std::vector<TraceLine> TraceOf(const std::string& err) {
    std::vector<TraceLine> out;
    for (auto& l : Lines(err)) {
        double t = 0;
        long long frame = 0;
        // %n stores how many characters were read and does not count towards sscanf's result, so 2
        // means both numbers were found. For "[trace] t=0.4 frame=24 step Tweens" used becomes 23
        // and the rest is "step Tweens". It stays 0 if parsing stops before %n.
        int used = 0;
        if (std::sscanf(l.c_str(), "[trace] t=%lf frame=%lld %n", &t, &frame, &used) == 2 &&
            used > 0)
            out.push_back({t, frame, l.substr(static_cast<size_t>(used))});
    }
    return out;
}

// Compares the whole text, not a prefix. The result points into the vector passed in, so that
// vector must outlive it and must not be changed meanwhile.
std::vector<const TraceLine*> Matching(const std::vector<TraceLine>& t, const std::string& what) {
    std::vector<const TraceLine*> out;
    for (auto& l : t)
        if (l.what == what) out.push_back(&l);
    return out;
}

// Gives the first match, or npos if there is none, so a caller has to check the result before
// using it as an index.
size_t IndexOf(const std::vector<TraceLine>& t, const std::string& what) {
    for (size_t i = 0; i < t.size(); ++i)
        if (t[i].what == what) return i;
    return std::string::npos;
}

}  // namespace

TEST(Boot, FreshStartRunsTheLoadingQueueThenPreInitAndInit) {
    TempDir data;
    auto r = RunGetaway(data, {"--run-for", "3", "--trace"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto trace = TraceOf(r.err);

    // Every boot step, one pass every two frames, in queue order; "Analytics" is queued
    // at high priority and so runs first, then the steps in the order their managers first
    // ran.
    std::vector<std::string> expected = {"step Analytics", "step Tweens", "step Garbage collection",
                                         "step DebugConsole"};
    // Collects the step lines in trace order. rfind with position 0 can match only at the start of
    // the text, which makes it a prefix test.
    std::vector<const TraceLine*> steps;
    for (auto& l : trace)
        if (l.what.rfind("step ", 0) == 0) steps.push_back(&l);
    // Stops the test here if steps are missing, because the lines below index into the vector.
    ASSERT_GE(steps.size(), expected.size()) << r.err;
    // Only the first three steps have a fixed place. "DebugConsole" may come after other steps,
    // which the count below allows.
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(steps[i]->what, expected[i]);
    // Walks the steps once and moves on to the next expected name only when it is met, so extra
    // steps in between do no harm. The count reaches 4 only if all four names appear in this
    // order.
    size_t found = 0;
    for (auto* s : steps)
        if (found < expected.size() && s->what == expected[found]) ++found;
    EXPECT_EQ(found, expected.size()) << "steps out of order";
    // The first pass runs as the run starts, mid-frame; later passes at the end of every
    // second frame.
    EXPECT_GE(steps[1]->frame - steps[0]->frame, 1);
    // Starts at 2 because the gap between the first two steps is only required to be at least one
    // frame. Steps at frames 25, 26, 28 and 30 would pass.
    for (size_t i = 2; i < steps.size(); ++i)
        EXPECT_EQ(steps[i]->frame - steps[i - 1]->frame, 2) << steps[i]->what;
    // The boot scene stays visible for 0.4 s before the run begins.
    EXPECT_GE(steps[0]->t, 0.4 - 1e-6);

    auto pre = Matching(trace, "event Events.Core.PreInit");
    auto init = Matching(trace, "event Events.Core.Init");
    ASSERT_EQ(pre.size(), 1u);
    ASSERT_EQ(init.size(), 1u);
    EXPECT_EQ(init[0]->frame, pre[0]->frame + 1);
    // PreInit has to come in a later frame than the last loading step, not merely later in the
    // same one.
    EXPECT_GT(pre[0]->frame, steps.back()->frame);
    // End belongs to a restart, and a first start has no earlier run to end.
    EXPECT_EQ(Matching(trace, "event Events.Core.End").size(), 0u);

    auto settings = nlohmann::json::parse(ReadText(data / "settings.json"));
    // Compares the whole object, so a setting that is missing, added or changed fails, while the
    // order of the keys does not matter.
    EXPECT_EQ(settings, nlohmann::json::parse(R"({"language":"English","sound":1,"music":1,
                                                 "notifications":1,"vibration":1})"));
    // The SDK stand-in was initialised through its loading step.
    EXPECT_NE(ReadText(data / "analytics.jsonl").find("\"kind\":\"init\""), std::string::npos);
}

TEST(Boot, ResetRestartsTheGameSceneOnce) {
    struct Case {
        const char* name;
        const char* script;
        int ends;
    };
    // A leading + makes a script time relative to the line before, so the second case resets at 5
    // s and 5.1 s. Two resets that close must cause a single restart, while 5 s and 7 s cause two.
    const Case cases[] = {
        {"one reset", "5 console reset\n", 1},
        {"two resets 0.1 s apart", "5 console reset\n+0.1 console reset\n", 1},
        {"two resets far apart", "5 console reset\n7 console reset\n", 2},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir data;
        auto r = RunGetaway(data, {"--run-for", "9", "--trace"}, c.script);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        auto trace = TraceOf(r.err);
        auto ends = Matching(trace, "event Events.Core.End");
        EXPECT_EQ(static_cast<int>(ends.size()), c.ends);
        // The start itself adds one PreInit and one Init to those of the restarts, so two restarts
        // give 3 of each.
        EXPECT_EQ(Matching(trace, "event Events.Core.PreInit").size(), 1u + c.ends);
        EXPECT_EQ(Matching(trace, "event Events.Core.Init").size(), 1u + c.ends);
        // Each restart: End, then PreInit in the same frame, Init one frame later.
        size_t i = IndexOf(trace, "event Events.Core.End");
        // Both checks must stop the test: the lines below read the entry at i and the one after
        // it.
        ASSERT_NE(i, std::string::npos);
        ASSERT_LT(i + 2, trace.size());
        EXPECT_EQ(trace[i + 1].what, "event Events.Core.PreInit");
        EXPECT_EQ(trace[i + 1].frame, trace[i].frame);
        auto inits = Matching(trace, "event Events.Core.Init");
        // The first Init belongs to the start of the program, so the one at index 1 belongs to the
        // first restart.
        EXPECT_EQ(inits[1]->frame, trace[i].frame + 1);
        EXPECT_GE(trace[i].t, 5.0);
    }
}

// At 0.5 s the boot scene's 0.4 s are over but Init has not yet run. The reset must neither cancel
// the boot nor add a restart, hence no End and exactly one PreInit and Init.
TEST(Boot, ResetDuringBootDoesNotStopIt) {
    TempDir data;
    auto r = RunGetaway(data, {"--run-for", "3", "--trace"}, "0.5 console reset\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto trace = TraceOf(r.err);
    EXPECT_EQ(Matching(trace, "event Events.Core.End").size(), 0u);
    EXPECT_EQ(Matching(trace, "event Events.Core.PreInit").size(), 1u);
    EXPECT_EQ(Matching(trace, "event Events.Core.Init").size(), 1u);
}

// Each case adds its arguments or its script to a one-second run. The program must refuse it with
// exit code 2, unlike the content errors further down, which exit with 1.
TEST(CommandLine, BadInputExitsTwoWithOneLineSayingWhatAndWhere) {
    struct Case {
        std::vector<std::string> args;
        std::string script;
        std::string expected;  // part of the error line
    };
    const Case cases[] = {
        {{"--fps", "0"}, "", "--fps expects an integer"},
        {{"--fps"}, "", "--fps needs a value"},
        {{"--screen", "1080by1920"}, "", "--screen expects WxH"},
        {{"--run-for", "soon"}, "", "--run-for expects seconds"},
        {{"--clock", "2026-13-45T99:00:00"}, "", "--clock expects YYYY-MM-DDTHH:MM:SS"},
        {{"--clock", "2026-02-30T10:00:00"}, "", "--clock expects YYYY-MM-DDTHH:MM:SS"},
        {{"--run-for", "0x10"}, "", "--run-for expects seconds"},
        {{"--run-for", "inf"}, "", "--run-for expects seconds"},
        {{"--script", "/tmp"}, "", "--script expects a file, \"/tmp\" is a folder"},
        {{"--config", "AppConfig.ads=" + std::string(65000, '[') + std::string(65000, ']')},
         "",
         "AppConfig.ads expects a boolean"},
        {{"--seed", "12345678901"}, "", "--seed expects a 32-bit integer"},
        {{"--config", "ads=false"}, "", "--config expects ASSET.FIELD=VALUE"},
        {{"--config", "AppConfig.noSuchField=1"}, "", "AppConfig has no field \"noSuchField\""},
        {{"--config", "NoAsset.x=1"}, "", "no configuration asset named \"NoAsset\""},
        {{"--config", "AppConfig.ads=maybe"}, "", "AppConfig.ads expects a boolean"},
        {{"--bogus"}, "", "unknown option \"--bogus\""},
        // The level checker's options, only with the checker and only sound values.
        {{"--seeds", "3"}, "", "--seeds needs --check-levels"},
        {{"--check-levels", "--seeds", "1.5"}, "", "--seeds expects a whole number"},
        {{"--check-levels", "--aim-noise", "-1"}, "", "--aim-noise expects degrees from 0 to 90"},
        {{"--check-levels", "--reaction-time", "nan"}, "", "--reaction-time expects seconds"},
        {{}, "1 touch down 10\n", "script.txt:1: touch down expects X Y [FINGER]"},
        {{}, "# comment\n\n2 jump\n", "script.txt:3: unknown action \"jump\""},
        {{}, "2 tap 1 1\n1 quit\n", "script.txt:2: time goes backwards"},
        {{}, "x quit\n", "script.txt:1: expected a time in seconds"},
        {{}, "1 key shift+NOPE\n", "script.txt:1: unknown key \"NOPE\""},
        {{}, "1 click UI/StartMenu/Play\n", "script.txt:1: click UI/StartMenu/Play: "},
        {{}, "1 console\n", "script.txt:1: console expects a command line"},
        // Control characters are shown escaped, never written raw to the terminal.
        {{}, "1 key \x1b[2J\n", "script.txt:1: unknown key \"\\x1B[2J\""},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.expected);
        TempDir data;
        // The case's arguments follow this pair, so a case about --run-for gives the option a
        // second time. If bad input were accepted, the run would still end after a second.
        std::vector<std::string> args = {"--run-for", "1"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        auto r = RunGetaway(data, args, c.script);
        EXPECT_EQ(r.exitCode, 2) << r.err;
        EXPECT_NE(r.err.find(c.expected), std::string::npos) << r.err;
        EXPECT_EQ(Lines(r.err).size(), 1u) << r.err;
        // Matters most for the case with 130000 brackets, whose message must not repeat the whole
        // value.
        EXPECT_LT(r.err.size(), 600u) << "the line quotes too much of its input";
    }
}

TEST(CommandLine, HelpPrintsEveryOptionAndExitsZero) {
    for (const char* flag : {"--help", "-h"}) {
        ProcessOptions o;
        o.args = {flag};
        auto r = testsupport::Run(GETAWAY_BIN, o);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        // Written out in full, and the loop below takes its list of options from it. A new option
        // has to be added here in the place where the program prints it.
        const std::string synopsis =
            "usage: getaway [--headless] [--virtual-time] [--data-dir DIR] [--run-for "
            "SECONDS] [--fps N] [--screen WxH] [--dpi N] [--multisample N|auto] "
            "[--sound-device auto|on|off]\n"
            "               [--script FILE|-] [--seed N] [--clock YYYY-MM-DDTHH:MM:SS] "
            "[--trace] [--autoplay]\n"
            "               [--config KEY=VALUE]... [--check-levels] [--reaction-time SECONDS] "
            "[--aim-noise DEGREES] [--seeds N] [--jobs N] [--curve yes|no] [--curve-data FILE] "
            "[--summary] "
            "[--version] [--opened-from-notification ID]\n\n";
        // Must stop the test on a mismatch, since the substr below would throw if the output were
        // shorter than the synopsis.
        ASSERT_EQ(r.out.substr(0, synopsis.size()), synopsis);
        // Then each option of the synopsis, in its order, with a text saying what it does.
        auto described = Lines(r.out.substr(synopsis.size()));
        // Never set back between options, so a description that comes earlier than its place in
        // the synopsis is not found.
        size_t at = 0;
        for (size_t open = synopsis.find('['); open != std::string::npos;
             open = synopsis.find('[', open + 1)) {
            // Takes the text between the brackets, value name included: "[--fps N]" gives "--fps
            // N". Searching for the full text also keeps "--seed N" apart from "--seeds N".
            std::string option = synopsis.substr(open + 1, synopsis.find(']', open) - open - 1);
            while (at < described.size() && described[at].rfind("  " + option, 0) != 0) ++at;
            ASSERT_LT(at, described.size()) << option << " is not described (in this order)";
            // Skips the two spaces of indent and the option itself. What is left may be empty,
            // when the description has a line of its own.
            std::string text = described[at].substr(2 + option.size());
            // A long option's text starts on the next line, indented.
            if (text.empty() && at + 1 < described.size() &&
                described[at + 1].rfind("    ", 0) == 0)
                text = described[at + 1];
            EXPECT_NE(text.find_first_not_of(' '), std::string::npos) << option << " has no text";
        }
        // The synopsis does not list the help option, so the loop cannot cover it. It is expected
        // on the last line.
        EXPECT_EQ(described.back().rfind("  -h, --help", 0), 0u) << described.back();
        EXPECT_EQ(r.err, "");
    }
}

TEST(CommandLine, VersionPrintsTheBuildsVersion) {
    ProcessOptions o;
    o.args = {"--version"};
    auto r = testsupport::Run(GETAWAY_BIN, o);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, std::string("getaway ") + GETAWAY_VERSION + "\n");
    // Debian's version rules: starts with a digit, no spaces or dashes.
    const std::string v = GETAWAY_VERSION;
    // Guards the access to the first character below.
    ASSERT_FALSE(v.empty());
    // The cast is needed because isdigit is undefined for negative values, which a plain char can
    // hold.
    EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(v[0]))) << v;
    EXPECT_EQ(v.find_first_of(" -_"), std::string::npos) << v;
}

TEST(CommandLine, ScriptFromStandardInputAndQuit) {
    TempDir data;
    ProcessOptions o;
    // No --run-for is given, so the script's quit has to end the run.
    o.args = {"--headless", "--data-dir", data.Path().string(), "--script", "-", "--trace"};
    o.stdinText = "1.5 quit\n";
    auto r = testsupport::Run(GETAWAY_BIN, o);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto trace = TraceOf(r.err);
    // back() on an empty vector is undefined, so an empty trace has to stop the test.
    ASSERT_FALSE(trace.empty());
    // Nothing may be traced after the quit at 1.5 s. The small margin allows for rounding in the
    // printed time.
    EXPECT_LE(trace.back().t, 1.5 + 1e-6);
}

TEST(Content, MalformedFileExitsOneNamingFileObjectAndField) {
    struct Case {
        std::string file;
        std::string text;
        std::vector<std::string> expected;
    };
    // Sound except for the last component, where farClip is text instead of a number, so the error
    // has to name exactly that field.
    const std::string scene = R"({"objects":[{"name":"Managers","components":[
        {"type":"DoNotDestroyOnLoad"},{"type":"EventManager"},{"type":"MessageManager"},
        {"type":"App","config":"AppConfig"},{"type":"Camera","farClip":"far"}]}]})";
    // The expected parts show how a place is named. Nested objects are joined with a slash, as in
    // "A/B", and a field follows its component's type. An unknown type is given by index instead,
    // as components[0].type. JSON that breaks off has no object to name, so only the file is
    // expected.
    const Case cases[] = {
        {"Scenes/StartupScene.json",
         scene,
         {"Scenes/StartupScene.json", "object Managers", "field Camera.farClip",
          "expected a number"}},
        {"Scenes/StartupScene.json",
         "{\"objects\": [ {\"name\": ",
         {"Scenes/StartupScene.json", "malformed JSON"}},
        {"Scenes/StartupScene.json",
         R"({"objects":[{"name":"A","children":[{"name":"B","components":[{"type":"Nope"}]}]}]})",
         {"object A/B", "field components[0].type", "unknown component type \"Nope\""}},
        {"Scenes/StartupScene.json",
         R"({"objects":[{"name":"Car","components":[{"type":"MeshRenderer","mesh":"van"}]}]})",
         {"object Car", "field MeshRenderer.mesh", "no mesh named \"van\" is registered"}},
        {"Config/AppConfig.json",
         R"({"ads": "yes"})",
         {"Config/AppConfig.json", "object AppConfig", "field ads", "expected true or false"}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.file + ": " + c.text);
        TempDir data;
        // A copy of the shipped content with one file replaced.
        auto content = data / "content";
        // The recursive option is needed to bring subfolders such as Scenes and Config along.
        // Working on a copy leaves the shipped content unchanged.
        std::filesystem::copy(GETAWAY_CONTENT, content, std::filesystem::copy_options::recursive);
        WriteText(content / c.file, c.text);
        // The environment variable makes the program read the altered copy.
        auto r =
            RunGetaway(data, {"--run-for", "3"}, "", {{"GETAWAY_CONTENT_DIR", content.string()}});
        EXPECT_EQ(r.exitCode, 1) << r.err;
        auto errors = 0;
        for (auto& l : Lines(r.err))
            if (l.rfind("[error] content error:", 0) == 0) {
                ++errors;
                // Looks in this one line rather than in the whole output, so file, object and
                // field must all be named together.
                for (auto& e : c.expected) EXPECT_NE(l.find(e), std::string::npos) << l;
            }
        // Also catches a run with no content error at all, for which the loop above would have
        // checked nothing.
        EXPECT_EQ(errors, 1) << r.err;
    }
}

// Renaming a child that a screen needs stops the start with one line naming the layout the
// screen was built from and the path it looked for.
TEST(Content, ALayoutMissingAChildItsScreenNeedsExitsOneNamingLayoutAndPath) {
    // The layout is a file name under Resources/UI without its ending, and the child is the name
    // to change in it.
    struct Case {
        std::string layout, child, expected;
    };
    // The missing child is given as the path from the object where the search began. That may be
    // several levels deep, as in "Panel/Sound/SoundButton", or start below the layout's root, as
    // with RateOffer/Box.
    const Case cases[] = {
        {"StartMenu", "ButtonsBar",
         "content/Resources/UI/StartMenu.json: object GameUI/Canvas/StartMenu: missing child "
         "\"ButtonsBar\""},
        {"WinMenu", "NextButton",
         "UI/WinMenu.json: object GameUI/Canvas/WinMenu: missing child "
         "\"NextButton\""},
        {"FailMenu", "Texts",
         "UI/FailMenu.json: object GameUI/Canvas/FailMenu: missing child "
         "\"Banner/Texts\""},
        {"SettingsMenu", "SoundButton",
         "UI/SettingsMenu.json: object GameUI/Canvas/SettingsMenu: missing child "
         "\"Panel/Sound/SoundButton\""},
        {"RateOffer", "LightMask",
         "UI/RateOffer.json: object GameUI/Canvas/RateOffer/Box: "
         "missing child \"RateButton/LightMask\""},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.layout + " without " + c.child);
        TempDir data;
        auto content = data / "content";
        std::filesystem::copy(GETAWAY_CONTENT, content, std::filesystem::copy_options::recursive);
        auto file = content / "Resources/UI" / (c.layout + ".json");
        std::string text = ReadText(file);
        // The quotes are part of the search, so "Texts" cannot match inside a longer name. Only
        // the first occurrence is renamed.
        auto at = text.find("\"" + c.child + "\"");
        ASSERT_NE(at, std::string::npos);
        // The 2 covers the quotes, which the new text brings back. The file stays valid JSON, so
        // the failure comes from the lookup and not from the parser.
        text.replace(at, c.child.size() + 2, "\"" + c.child + "Renamed\"");
        WriteText(file, text);
        auto r =
            RunGetaway(data, {"--run-for", "3"}, "", {{"GETAWAY_CONTENT_DIR", content.string()}});
        EXPECT_EQ(r.exitCode, 1) << r.err;
        std::vector<std::string> errors;
        // Broader than the prefix test used for malformed files: a second error or an exception
        // message would be collected too and break the count of one.
        for (auto& l : Lines(r.err))
            if (l.find("error") != std::string::npos || l.find("exception") != std::string::npos)
                errors.push_back(l);
        ASSERT_EQ(errors.size(), 1u) << r.err;
        // The one line found must also begin as a content error.
        EXPECT_EQ(errors[0].rfind("[error] content error: ", 0), 0u) << errors[0];
        EXPECT_NE(errors[0].find(c.expected), std::string::npos) << errors[0];
    }
}
