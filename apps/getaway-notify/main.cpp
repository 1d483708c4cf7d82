// getaway-notify: reads and drives the desktop's local notification service, the store that
// the game schedules into and that outlives the game process.
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/app/CommandLine.h"
#include "engine/core/OutsideInput.h"
#include "engine/log/Log.h"
#include "engine/services/LocalNotifications.h"
#include "engine/services/Platform.h"
#include "engine/storage/DataPaths.h"
#include "engine/time/LocalDateTime.h"
#ifdef GETAWAY_HAS_DESKTOP
#include "engine/services/desktop/DesktopNotifier.h"
#endif

// Set by the build: the checkout's icon file.
extern const char* const getaway_path_GETAWAY_ICON_FILE;

namespace fs = std::filesystem;
using engine::LocalNotification;
using engine::NotificationStoreData;
using engine::StoreNotificationService;

namespace {
// The game's data folder and program name ("dataFolder" of its content/Config/AppConfig.json).
constexpr const char* GAME_DATA_FOLDER = "getaway";

const char* const USAGE =
    "usage: getaway-notify [--data-dir DIR] [--no-desktop] COMMAND\n"
    "  list                  every notification: id, fire time, state, title, text\n"
    "  deliver-due [--at T] [-- OPTION...]\n"
    "                        delivers what is due at T (YYYY-MM-DDTHH:MM:SS, local time;\n"
    "                        default now), as the phone would; on the desktop a click on\n"
    "                        one opens the game as `open` does (with the options after --)\n"
    "  show ID [OPTION]...   shows delivered notification ID on the desktop and waits up to\n"
    "                        a day for a click, which opens the game as `open` does\n"
    "  open ID [OPTION]...   starts the game as if the player tapped notification ID;\n"
    "                        the options go to the game (e.g. --headless --clock T)\n"
    "  clear                 removes every notification\n";

// Gives the exit status for a command line that can't be obeyed, so callers write `return
// Usage(...)`. Open also answers 2 for an id it can't open, while 1 means the work itself failed.
int Usage(const std::string& error) {
    std::fprintf(stderr, "getaway-notify: %s\n%s", error.c_str(), USAGE);
    return 2;
}

// One tab-separated line: id, local fire time, state, title, text.
void PrintLine(const LocalNotification& n) {
    std::printf("%d\t%s\t%s\t%s\t%s\n", n.id,
                engine::LocalDateTime::FromEpoch(n.fireTime).Format().c_str(),
                n.delivered ? "delivered" : "scheduled", n.title.c_str(), n.text.c_str());
}

// Writes the whole store back. On failure it has already told the user why on stderr, so callers
// only turn false into exit status 1.
bool Store(const fs::path& dir, const NotificationStoreData& d) {
    std::string why;
    if (StoreNotificationService::Save(dir, d, why)) return true;
    std::fprintf(stderr, "getaway-notify: the notification store could not be written: %s\n",
                 why.c_str());
    return false;
}

int List(const fs::path& dir) {
    bool refused = false;
    auto list = StoreNotificationService::Load(dir, &refused).notifications;
    if (refused) return 1;
    // The stable sort keeps notifications with the same fire time in their stored order.
    std::stable_sort(list.begin(), list.end(),
                     [](auto& a, auto& b) { return a.fireTime < b.fireTime; });
    for (auto& n : list) PrintLine(n);
    return 0;
}

// Declared ahead of its body because Show calls it after a click.
int Open(const fs::path& dir, const std::string& idText, const std::vector<std::string>& gameArgs);

// Finds the running executable through Linux's /proc link, so the game and the icon are looked up
// beside it whatever the working directory. An error gives an empty path, not an exception.
fs::path ThisProgram() {
    std::error_code ec;
    return fs::canonical("/proc/self/exe", ec);
}

#ifdef GETAWAY_HAS_DESKTOP
constexpr const char* APP_ID = "com.quorvel.getaway";

// The game's icon: the icon theme's once installed, else the checkout's file.
std::string GameIcon() {
    std::error_code ec;
    // Two parent_path steps go from PREFIX/bin/getaway-notify to PREFIX, under which the icon
    // theme lives.
    fs::path installed = ThisProgram().parent_path().parent_path() /
                         "share/icons/hicolor/256x256/apps" / (std::string(APP_ID) + ".png");
    if (!fs::exists(installed, ec) && fs::exists(getaway_path_GETAWAY_ICON_FILE, ec))
        return getaway_path_GETAWAY_ICON_FILE;
    return APP_ID;
}

// Shows notification `id` from a process of its own (`show`), which stays to wait for the
// click; its first line says whether it was shown. True when it was, else `why`.
bool ShowInItsOwnProcess(const fs::path& dir, int id, const std::vector<std::string>& gameArgs,
                         std::string& why) {
    // Carries the display process's first line back: the child writes to out[1], this process
    // reads from out[0].
    int out[2];
    if (pipe(out) != 0) {
        why = "no pipe to the display process";
        return false;
    }
    // Runs this same program again with the folder spelled out, so the display process reads the
    // store that was just saved.
    std::vector<std::string> args = {ThisProgram().string(), "--data-dir", dir.string(), "show",
                                     std::to_string(id)};
    args.insert(args.end(), gameArgs.begin(), gameArgs.end());
    // Empties stdio's buffers so the child doesn't start with a copy of pending output.
    std::fflush(nullptr);
    pid_t child = fork();
    if (child == 0) {
        // Its own session, so it outlives this command and the terminal it ran in; the
        // middle process ends at once, so nobody has to reap the waiting one.
        setsid();
        if (fork() != 0) _exit(0);
        // Show's printf now goes into the pipe. Closing both original descriptors leaves stdout as
        // this process's only hold on it, which Show later lets go.
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        std::vector<char*> raw;
        for (auto& a : args) raw.push_back(a.data());
        raw.push_back(nullptr);
        execv(raw[0], raw.data());
        // Reached only when execv failed. _exit skips the exit handlers copied from the parent,
        // and the closed pipe tells the parent that no answer is coming.
        _exit(127);
    }
    // Without this the parent would itself hold a write end, and a display process that died
    // silently would show up only after the full timeout instead of as end of file.
    close(out[1]);
    // Waits just for the short-lived middle process. The check matters after a failed fork, since
    // waitpid(-1) would mean any child.
    if (child > 0) waitpid(child, nullptr, 0);
    std::string line;
    pollfd p{out[0], POLLIN, 0};
    char c;
    // Reads one byte at a time and stops at the newline, because the display process lives on long
    // after its answer. The 20 seconds apply to each wait for a byte, not to the whole line.
    while (line.find('\n') == std::string::npos && poll(&p, 1, 20000) > 0 &&
           read(out[0], &c, 1) == 1)
        line += c;
    close(out[0]);
    if (line == "shown\n") return true;
    // Cuts off the 11-character prefix and the newline: "not shown: no bus\n" has 18 characters,
    // so substr(11, 6) gives "no bus".
    why = line.rfind("not shown: ", 0) == 0 ? line.substr(11, line.size() - 12)
                                            : "the display process did not answer";
    return false;
}

// `show`: the notification on the desktop, then a click on it opens the game.
int Show(const fs::path& dir, const std::string& idText, const std::vector<std::string>& gameArgs) {
    auto list = StoreNotificationService::Load(dir).notifications;
    // Ids are compared as text, so an argument that is no number matches nothing and is answered
    // with the reason below.
    auto it = std::find_if(list.begin(), list.end(),
                           [&](auto& n) { return std::to_string(n.id) == idText; });
    std::string why = "there is no notification " + idText;
    bool shown = false;
    if (it != list.end()) {
        engine::DesktopNotification n;
        n.title = it->title;
        n.text = it->text;
        n.icon = GameIcon();
        n.desktopEntry = APP_ID;
        n.openLabel = "Open";
        engine::SetDesktopNotificationApplication(GAME_DATA_FOLDER);
        shown = engine::ShowDesktopNotification(n, why);
    }
    // ShowInItsOwnProcess matches these exact words, so change both together. The flush after it
    // is needed because stdout on a pipe is buffered and this process may now wait for a day.
    std::printf(shown ? "shown\n" : "not shown: %s\n", why.c_str());
    std::fflush(stdout);
    // Lets go of the caller's stdout, so whoever reads it sees its end now rather than after the
    // wait. The game started by a click inherits /dev/null too.
    int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, STDOUT_FILENO);
    if (!shown) return 1;
    constexpr double WAIT_SECONDS = 24 * 3600;
    // No click is a normal ending, hence status 0.
    if (!engine::WaitForDesktopNotificationClick(WAIT_SECONDS)) return 0;
    return Open(dir, idText, gameArgs);
}
#endif

int DeliverDue(const fs::path& dir, long long at, bool desktop,
               const std::vector<std::string>& gameArgs) {
    NotificationStoreData d = StoreNotificationService::Load(dir);
    auto delivered = d.DeliverDue(at);
    // Saved before anything is shown: a click leads to Open, which reads the store afresh and
    // refuses a notification not marked delivered. If saving fails, nothing is shown or recorded.
    if (!Store(dir, d)) return 1;
    for (auto& n : delivered) {
        bool shown = false;
        std::string why = "desktop display turned off";
#ifdef GETAWAY_HAS_DESKTOP
        if (desktop) shown = ShowInItsOwnProcess(dir, n.id, gameArgs, why);
#else
        (void)desktop;
        (void)gameArgs;
        why = "this build has no desktop display";
#endif
        nlohmann::json fields = {
            {"id", n.id},     {"channel", n.channel},   {"title", n.title},
            {"text", n.text}, {"fireTime", n.fireTime}, {"shownOnDesktop", shown}};
        // A failed display is only noted in the record; the notification still counts as delivered
        // and the command still returns 0.
        if (!shown) fields["notShownBecause"] = why;
        engine::Platform::Get().Record("deliverNotification", fields);
        PrintLine(n);
    }
    return 0;
}

// Ends by replacing this process with the game, so it returns only when something went wrong.
int Open(const fs::path& dir, const std::string& idText, const std::vector<std::string>& gameArgs) {
    int id = -1;
    if (!engine::ReadNumber(idText, 0, INT32_MAX, id))
        return Usage("open expects a notification id (a whole number from 0 to 2147483647), got " +
                     engine::Quote(idText));
    // Read afresh even when Show has just loaded it, since up to a day may lie between the two and
    // the notification may be gone by the click.
    auto list = StoreNotificationService::Load(dir).notifications;
    auto it = std::find_if(list.begin(), list.end(), [id](auto& n) { return n.id == id; });
    if (it == list.end()) {
        std::fprintf(stderr, "getaway-notify: there is no notification %d\n", id);
        return 2;
    }
    if (!it->delivered) {
        std::fprintf(stderr,
                     "getaway-notify: notification %d is not delivered yet (it fires at %s; "
                     "deliver-due --at that time first)\n",
                     id, engine::LocalDateTime::FromEpoch(it->fireTime).Format().c_str());
        return 2;
    }
    // Recorded before the exec, after which none of this program's code runs.
    engine::Platform::Get().Record("openNotification", {{"id", id}});
    std::error_code ec;
    fs::path game = ThisProgram().parent_path() / "getaway";
    if (ec || !fs::exists(game, ec)) {
        std::fprintf(stderr, "getaway-notify: the game is not next to this tool (%s)\n",
                     game.c_str());
        return 1;
    }
    std::vector<std::string> argv = {game.string(), "--data-dir", dir.string(),
                                     "--opened-from-notification", std::to_string(id)};
    argv.insert(argv.end(), gameArgs.begin(), gameArgs.end());
    // These pointers refer into argv's strings, so argv must not change from here on. execv needs
    // the closing null.
    std::vector<char*> raw;
    for (auto& a : argv) raw.push_back(a.data());
    raw.push_back(nullptr);
    // execv discards unwritten stdio buffers, so they are flushed first.
    std::fflush(nullptr);
    execv(game.c_str(), raw.data());
    std::perror("getaway-notify: could not start the game");
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    fs::path dir;
    bool desktop = true;
    int i = 1;
    // Takes the tool's own options up to the first other word, which is the command. With
    // `--no-desktop open 7 --headless` it stops at "open", and "7" and "--headless" become the
    // command's arguments.
    for (; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--data-dir") {
            // An empty folder name is refused because an empty `dir` later selects the default
            // folder.
            if (i + 1 >= argc || !*argv[i + 1]) return Usage("--data-dir needs a folder");
            dir = argv[++i];
        } else if (a == "--no-desktop") {
            desktop = false;
        } else if (a == "--help" || a == "-h") {
            std::fputs(USAGE, stdout);
            return 0;
        } else {
            break;
        }
    }
    if (i >= argc) return Usage("no command");
    if (dir.empty()) dir = engine::DataPaths::DefaultPersistent(GAME_DATA_FOLDER);
    std::error_code ec;
    // A folder that doesn't exist yet is accepted; only an existing non-folder is refused.
    if (fs::exists(dir, ec) && !fs::is_directory(dir, ec))
        return Usage("--data-dir expects a folder, " + engine::Quote(dir.string()) + " is not one");
    engine::Platform::Get().SetDataDir(dir);
    std::string command = argv[i++];
    std::vector<std::string> rest(argv + i, argv + argc);

    if (command == "list") {
        if (!rest.empty()) return Usage("list takes no arguments");
        return List(dir);
    }
    if (command == "deliver-due") {
        long long at = static_cast<long long>(std::time(nullptr));
        std::vector<std::string> gameArgs;
        // Split off first, so the game's options don't count in the check below: `--at T --
        // --headless` leaves two words in `rest` and one in `gameArgs`. The copy must come before
        // the erase.
        auto dashes = std::find(rest.begin(), rest.end(), "--");
        if (dashes != rest.end()) {
            gameArgs.assign(dashes + 1, rest.end());
            rest.erase(dashes, rest.end());
        }
        if (rest.size() == 2 && rest[0] == "--at") {
            if (std::string why = engine::LocalDateTimeProblem(rest[1], at); !why.empty())
                return Usage("--at " + why);
        } else if (!rest.empty()) {
            return Usage("deliver-due takes only --at T and -- OPTION...");
        }
        return DeliverDue(dir, at, desktop, gameArgs);
    }
#ifdef GETAWAY_HAS_DESKTOP
    if (command == "show") {
        if (rest.empty()) return Usage("show needs a notification id");
        return Show(dir, rest[0], std::vector<std::string>(rest.begin() + 1, rest.end()));
    }
#endif
    if (command == "open") {
        if (rest.empty()) return Usage("open needs a notification id");
        return Open(dir, rest[0], std::vector<std::string>(rest.begin() + 1, rest.end()));
    }
    if (command == "clear") {
        if (!rest.empty()) return Usage("clear takes no arguments");
        // Loads and empties the list instead of saving a new store, so whatever else the store
        // data holds is kept.
        NotificationStoreData d = StoreNotificationService::Load(dir);
        d.notifications.clear();
        engine::Platform::Get().Record("clearNotifications");
        return Store(dir, d) ? 0 : 1;
    }
    return Usage("unknown command " + engine::Quote(command));
}
