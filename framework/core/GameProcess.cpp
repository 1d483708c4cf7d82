#include "framework/core/GameProcess.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "engine/app/AppHooks.h"
#include "engine/app/Runner.h"
#include "engine/audio/ClipFile.h"
#include "engine/content/Content.h"
#include "engine/core/OutsideInput.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/net/HttpClient.h"
#include "engine/services/LocalNotifications.h"
#include "engine/services/Platform.h"
#include "engine/storage/DataFolderLock.h"
#include "engine/storage/DataPaths.h"
#include "engine/storage/FileWriteWorker.h"
#include "engine/storage/SettingsStore.h"
#include "engine/time/WallClock.h"
#include "framework/core/App.h"
#include "framework/core/DebugConsole.h"
#include "framework/core/Internal/GameSaveManager.h"
#include "framework/core/Utils/DRandom.h"
#include "framework/core/Utils/OS.h"

namespace fs = std::filesystem;

namespace {
// Headless runs start on a fixed local date so their output repeats.
constexpr const char* HEADLESS_DEFAULT_CLOCK = "2026-01-05T10:00:00";
// Longest a normal exit waits for queued saves: long enough for a busy, slow disk, since
// whatever is still queued when the process ends is lost.
constexpr double SAVE_FLUSH_SECONDS = 30.0;

fs::path FindContent(const GameProcess& process) {
    if (!process.contentEnvVar.empty())
        if (const char* env = std::getenv(process.contentEnvVar.c_str()); env && *env) return env;
    // Installed layout: <prefix>/bin/NAME beside <prefix>/<installedContent>.
    std::error_code ec;
    fs::path exe = fs::canonical("/proc/self/exe", ec);
    if (!ec && !process.installedContent.empty()) {
        fs::path installed = exe.parent_path().parent_path() / process.installedContent;
        if (fs::exists(installed / "Scenes/StartupScene.json", ec)) return installed;
    }
    return process.sourceContent;
}
// One line naming every file of the player's that this run could not write; empty when all
// reached the disk.
std::string NotSavedLine() {
    std::vector<std::string> names;
    if (auto* saves = Internal::GameSaveManager::instance) names = saves->NotSaved();
    if (engine::SettingsStore::LastSaveFailed() &&
        std::find(names.begin(), names.end(), "settings.json") == names.end())
        names.push_back("settings.json");
    if (names.empty()) return "";
    std::string line = "Could not save:";
    for (size_t i = 0; i < names.size(); ++i) line += (i ? ", " : " ") + names[i];
    return line;
}
}  // namespace

int RunGameProcess(int argc, const char* const* argv, const GameProcess& process) {
    const char* const PROGRAM = process.program.c_str();
    // Declared first, so the World (and everything it owns) ends after the runner and the
    // window, whichever way this returns.
    struct EndWorld {
        ~EndWorld() { engine::World::Destroy(); }
    } endWorld;
    engine::CommandLine commandLine(PROGRAM);
    const GameTool* chosen = nullptr;
    std::vector<const GameTool*> installs;
    std::vector<const GameTool*> flagged;
    // Each tool option given, with its tool: it needs the tool's flag too.
    std::vector<std::pair<const GameTool*, const GameTool::Option*>> toolOptions;
    for (const auto& tool : process.tools) {
        commandLine.AddFlag(tool.flag, tool.group, [&chosen, &installs, &flagged, &tool] {
            flagged.push_back(&tool);
            if (tool.run) chosen = &tool;
            if (tool.install &&
                std::find(installs.begin(), installs.end(), &tool) == installs.end())
                installs.push_back(&tool);
        });
        for (const auto& [name, text] : tool.help) commandLine.Describe(name, text);
        for (const auto& option : tool.options)
            commandLine.AddOption(option.name, option.valueName, tool.group,
                                  [&toolOptions, &tool, &option](const std::string& v) {
                                      toolOptions.emplace_back(&tool, &option);
                                      return option.take(v);
                                  });
    }
    bool summary = false, version = false;
    if (process.installSummary)
        commandLine.AddFlag("--summary", engine::OptionGroup::Other,
                            [&summary] { summary = true; });
    commandLine.AddFlag("--version", engine::OptionGroup::Other, [&version] { version = true; });
    if (process.installSummary)
        commandLine.Describe("--summary",
                             "prints one line at the end: levels played, won and lost, gems, time");
    commandLine.Describe("--version", "prints the program's name and the build's version");
    commandLine.Describe(
        "--opened-from-notification",
        "starts as if the player tapped notification ID (what " +
            (process.notificationTool.empty() ? std::string("the notification tool")
                                              : process.notificationTool) +
            " open passes)");
    // Set by the notification tool's `open`: the game starts as if that notification was tapped.
    int32_t openedFromNotification = -1;
    commandLine.AddOption("--opened-from-notification", "ID", engine::OptionGroup::Other,
                          [&openedFromNotification](const std::string& v) -> std::string {
                              int id = 0;
                              if (!engine::ReadNumber(v, 0, INT32_MAX, id))
                                  return "expects a notification id (a whole number from 0 to "
                                         "2147483647), got " +
                                         engine::Quote(v);
                              openedFromNotification = id;
                              return "";
                          });
    engine::Options options;
    std::string error;
    if (!commandLine.Parse(argc, argv, options, error)) {
        std::fprintf(stderr, "%s (%s --help lists the options)\n", error.c_str(), PROGRAM);
        return 2;
    }
    for (const auto& [tool, option] : toolOptions)
        if (!options.help && std::find(flagged.begin(), flagged.end(), tool) == flagged.end()) {
            std::fprintf(stderr, "command line: %s needs %s (%s --help lists the options)\n",
                         option->name.c_str(), tool->flag.c_str(), PROGRAM);
            return 2;
        }
    if (options.help) {
        std::fputs(commandLine.Usage().c_str(), stdout);
        return 0;
    }
    if (version) {
        std::printf("%s %s\n", PROGRAM, process.version.c_str());
        return 0;
    }
    engine::AppHooks::options = options;
    engine::Trace::SetEnabled(options.trace);
    engine::DataPaths::SetContent(FindContent(process));
    if (!process.sourceBuiltSounds.empty()) {
        // The source tree's own content: its sounds are the build tree's (an installed game
        // has them under its content).
        std::error_code ec;
        if (fs::equivalent(engine::DataPaths::Content(), process.sourceContent, ec))
            engine::AddBuiltClipFolder(process.sourceBuiltSounds);
    }
    if (engine::Trace::Enabled())
        engine::Trace::Line("content " + engine::DataPaths::Content().string());
    for (auto& [key, value] : options.config) engine::Assets::SetOverride(key, value);
    if (auto bad = engine::Assets::ValidateOverrides(); !bad.empty()) {
        std::fprintf(stderr, "%s\n", bad.c_str());
        return 2;
    }

    // The application's id, name and data folder come from its configuration, its version
    // from the build. A configuration that cannot be read stops the boot with its content
    // error, as any other does; until then the program's name stands for the folder.
    AppConfig appConfig;
    std::string appConfigError;
    try {
        appConfig = AppConfig::LoadAsset("AppConfig");
    } catch (const engine::ContentError& e) {
        appConfigError = e.Line();
    }
    App::SetVersion(process.version);
    Utils::OS::SetApplicationId(appConfig.applicationId);
    const std::string dataFolder = appConfig.dataFolder.empty() ? PROGRAM : appConfig.dataFolder;
    fs::path dataDir = options.dataDir.empty() ? engine::DataPaths::DefaultPersistent(dataFolder)
                                               : fs::path(options.dataDir);
    std::error_code ec;
    fs::create_directories(dataDir, ec);
    if (ec) {
        std::fprintf(stderr, "command line: --data-dir %s cannot be created: %s\n",
                     engine::Quote(dataDir.string()).c_str(), ec.message().c_str());
        return 2;
    }
    engine::DataPaths::SetPersistent(dataDir);
    engine::Platform::Get().SetDataDir(dataDir);
    engine::DataFolderLock lock(PROGRAM);
    if (!chosen) {  // a tool that replaces the game (the level checker) locks nothing
        std::string why, warning;
        if (!lock.Acquire(dataDir, why, warning)) {
            engine::Log::Error(why);
            return 1;
        }
        if (!warning.empty()) engine::Log::Warning(warning);
    }
    // The platform's notification service; the desktop's is a store in the data folder that
    // outlives the process.
    engine::LocalNotificationService::Install(
        engine::AppHooks::createNotificationService
            ? engine::AppHooks::createNotificationService(dataDir, openedFromNotification)
            : std::make_unique<engine::StoreNotificationService>(dataDir, openedFromNotification));

    // Tests trust their own loopback servers through this; verification always stays on.
    try {
        engine::Assets::Read("Network", [](engine::FieldReader& r) {
            r.Optional("caBundle", engine::HttpClient::Settings().caBundle);
        });
    } catch (const engine::ContentError& e) {
        std::fprintf(stderr, "%s\n", e.Line().c_str());
        return 2;
    }

    // A tool that replaces the game (the level checker runs it in child processes only).
    if (chosen) return chosen->run(options);

    if (process.registerComponents) process.registerComponents();
    bool headless = options.headless;
    std::unique_ptr<engine::PlatformBackend> backend;
    if (!headless) {
        std::string why = "this build has no window backend";
        if (engine::AppHooks::createDesktopBackend) {
            if (!appConfigError.empty()) {
                engine::Log::Error(appConfigError);
                return 1;
            }
            // The title carries the build's version, as the package does.
            const std::string title = appConfig.title + " " + process.version;
            backend = engine::AppHooks::createDesktopBackend(options, title, why);
        }
        if (!backend) {
            engine::Log::Warning("No window (" + why + "); running headless");
            headless = true;
        }
    }
    if (headless) {
        backend = std::make_unique<engine::HeadlessBackend>();
        if (engine::AppHooks::setUpHeadlessDrawing) engine::AppHooks::setUpHeadlessDrawing(options);
    }
    long long clockStart = 0;
    if (options.clock) {
        engine::ParseLocalDateTime(*options.clock, clockStart);
        engine::WallClock::SetStart(clockStart);
    } else if (headless || options.virtualTime) {
        engine::ParseLocalDateTime(HEADLESS_DEFAULT_CLOCK, clockStart);
        engine::WallClock::SetStart(clockStart);
    }
    engine::Platform::Get().SetPerformReal(!headless);
    if (options.seed) Utils::DRandom::SetSeed(*options.seed);

    engine::World& world = engine::World::Get();
    // Window tests replay like headless runs: game time never depends on how fast frames draw.
    const bool virtualTime = headless || options.virtualTime;
    engine::SceneLoader::SetDeterministic(virtualTime);
    engine::HttpClient::Get().SetDeterministic(virtualTime);
    if (virtualTime)
        world.SetClock(std::make_unique<engine::VirtualClock>(options.fps));
    else
        world.SetClock(std::make_unique<engine::RealClock>(!engine::AppHooks::runFrames));
    engine::InstallEngineSystems();

    engine::Runner runner(options, std::move(backend));
    for (const GameTool* tool : installs) tool->install(runner);
    if (summary) process.installSummary();
    engine::ScriptHost host;
    host.console = [](const std::string& line) { DebugConsole::Execute(line); };
    host.click = engine::AppHooks::click;
    host.dumpUi = engine::AppHooks::dumpUi;
    host.screenshot = engine::AppHooks::screenshot;
    runner.SetBeforeExit([] {
        // Nothing queued for the disk is lost on a normal exit.
        if (Internal::GameSaveManager::instance)
            Internal::GameSaveManager::instance->FlushBlocking(SAVE_FLUSH_SECONDS);
        for (auto& fn : engine::AppHooks::beforeExit) fn();
    });
    engine::AppHooks::quit = [&runner](int code) { runner.RequestQuit(code); };
    if (!runner.LoadScript(host, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }

    try {
        engine::SceneLoader::Load("StartupScene");
    } catch (const engine::ContentError& e) {
        engine::Log::Error(e.Line());
        return 1;
    }
    if (!engine::FatalContentError().empty()) return 1;
    auto end = [&runner] { return runner.End(); };
    auto report = [](int code) {
        engine::AppHooks::quit = nullptr;
        if (code == 1) return code;
        // Writes the platform was still keeping when the run ended are picked up first.
        auto* saves = Internal::GameSaveManager::instance;
        if (saves && !engine::FileWriteWorker::CanWait()) saves->FlushBlocking(0);
        if (std::string lost = NotSavedLine(); !lost.empty()) {
            engine::Log::Error(lost);
            return 1;
        }
        return code;
    };
    if (engine::AppHooks::runFrames) {
        // The page runs the frames; this function's state stays for them (never returns).
        engine::AppHooks::runFrames([&runner] { return runner.Frame(); }, end, report);
        return 0;
    }
    while (runner.Frame()) {
    }
    return report(end());
}
