/*
 * Plays the common level templates in child processes of this same program and turns their results
 * into a table, a count of failing templates and a verdict on the difficulty curve. RunLevelCheck
 * makes a list of jobs, writes the progress file each child starts from, keeps a limited number of
 * children going with Spawn and Reap, and prints once all have ended. A child answers only through
 * its exit code and its redirected output, from which ParseReport reads the result line. Each job
 * has its own data directory, so children running side by side do not touch each other's saves or
 * output.
 */
#include "game/autoplay/LevelChecker.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "engine/content/Content.h"
#include "framework/core/Internal/GameSave.h"
#include "framework/progression/ProgressionConfig.h"
#include "game/LevelGenerator.h"

// POSIX leaves this declaration to the program; Spawn hands the children this process's
// environment through it.
extern char** environ;

namespace fs = std::filesystem;

namespace level_check {

// Reads a line such as "level-check template=7 result=won time=31.5". `out` is written only once
// the whole line has passed, so a refused line leaves an earlier result in place.
bool ParseReport(const std::string& line, Row& out) {
    std::istringstream in(line);
    std::string word;
    if (!(in >> word) || word != "level-check") return false;
    Row row;
    bool hasTemplate = false, hasResult = false;
    while (in >> word) {
        auto eq = word.find('=');
        if (eq == std::string::npos) return false;
        const std::string key = word.substr(0, eq), value = word.substr(eq + 1);
        char* end = nullptr;
        if (key == "result") {
            row.result = value;
            hasResult = !value.empty();
            continue;
        }
        if (key == "curve") {
            row.curve = value;
            continue;
        }
        // The whole value must be a number: "3.5s" refuses the line. A number under an unknown key
        // is skipped, so the report can gain numeric fields, while a new text field needs a case
        // above.
        const double number = std::strtod(value.c_str(), &end);
        if (value.empty() || *end != '\0') return false;
        if (key == "template") {
            row.templateNumber = static_cast<int>(number);
            hasTemplate = true;
        } else if (key == "time") {
            row.seconds = number;
        } else if (key == "closest-follower") {
            row.closestFollower = number;
        } else if (key == "fullest-gauge") {
            row.fullestGauge = number;
        } else if (key == "gems") {
            row.gems = static_cast<int>(number);
        } else if (key == "closest-call") {
            row.closestCall = number;
        } else if (key == "hidden") {
            row.hidden = number;
        } else if (key == "hidden-at") {
            row.hiddenAt = number;
        }
    }
    // The other keys may be absent and then keep the defaults of Row.
    if (!hasTemplate || !hasResult) return false;
    out = row;
    return true;
}

}  // namespace level_check

namespace {

using level_check::Row;

// Game seconds a child may play one level; a level is far shorter.
constexpr const char* CHILD_RUN_FOR = "240";
// Real seconds before a child that hangs is stopped.
constexpr double CHILD_WALL_LIMIT = 120;

// The built-in player, who plays perfectly and leaves through the menus; the one who only
// taps to start; the player model, one try per seed.
enum class Player { BUILT_IN, STILL, MODEL };

// One child process and what came of it. It is running while `pid` is positive and `done` is
// false; Reap and the count in RunLevelCheck both rely on that.
struct Job {
    int templateNumber = 0;
    Player player = Player::BUILT_IN;
    int seed = 0;
    // Which of the settings' player models plays (MODEL only).
    size_t model = 0;
    // Holds the child's saves as well as its stdout.txt and stderr.txt.
    fs::path dataDir;
    pid_t pid = -1;
    std::chrono::steady_clock::time_point started;
    bool done = false;
    bool killed = false;
    int exitCode = -1;
    Row row;
    bool hasRow = false;
    // The built-in player's "stuck: ..." line: no button led on after the level.
    std::string stuck;
};

// The child starts straight on the template: its progress file names the level.
bool WriteProgress(const fs::path& dataDir, int level) {
    std::error_code ec;
    fs::create_directories(dataDir / GameSave::SAVES_FOLDER, ec);
    if (ec) return false;
    std::vector<uint8_t> bytes;
    // Writes four 32-bit numbers, lowest byte first, whatever the machine's own byte order; level
    // 300 becomes the bytes 2c 01 00 00.
    for (int32_t v : {0, level, 0, 1})
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>((v >> (8 * i)) & 0xff));
    std::ofstream out(dataDir / GameSave::SAVES_FOLDER / "progress.bin", std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// Six significant digits hide the error of widening a float: 0.3f is passed on as "0.3", not
// 0.300000012.
std::string Decimal(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

// Starts the job's child and returns at once. On false no child runs, and the caller must mark the
// job done itself.
bool Spawn(Job& job, const engine::Options& options, const level_check::Settings& settings) {
    // On Linux this path leads to the running program itself, so the child is the same build
    // whatever the working directory is.
    std::vector<std::string> args = {"/proc/self/exe",
                                     "--headless",
                                     "--data-dir",
                                     job.dataDir.string(),
                                     "--autoplay",
                                     "--run-for",
                                     CHILD_RUN_FOR,
                                     "--seed",
                                     "1",
                                     "--config",
                                     "AutoPlayer.levels=1",
                                     "--config",
                                     "AutoPlayer.report=true"};
    auto config = [&args](const std::string& keyValue) {
        args.push_back("--config");
        args.push_back(keyValue);
    };
    if (job.player == Player::STILL) config("AutoPlayer.steer=false");
    if (job.player == Player::MODEL) {
        const level_check::PlayerModel& model = settings.models[job.model];
        config("AutoPlayer.reactionTime=" + Decimal(model.reactionTime));
        config("AutoPlayer.aimNoise=" + Decimal(model.aimNoise));
        config(std::string("AutoPlayer.oneAtATime=") + (model.oneAtATime ? "true" : "false"));
        config("AutoPlayer.switchTime=" + Decimal(model.switchTime));
        // "--seed 1" above is the same for all children; this seed differs from try to try and
        // gives each one its own aim errors.
        config("AutoPlayer.seed=" + std::to_string(job.seed));
        // The outcome is all a try shows; the built-in player's run checks the menus.
        config("AutoPlayer.leave=false");
    }
    for (const auto& [key, value] : options.config) {
        args.push_back("--config");
        args.push_back(key + "=" + value);
    }
    std::vector<char*> argv;
    // These pointers lead into the strings of `args`, so nothing may be added to or changed in
    // `args` from here until the spawn.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    // The report and the log go to separate files: Collect reads the first, and LastLine the
    // second when a template fails.
    const std::string out = (job.dataDir / "stdout.txt").string();
    const std::string err = (job.dataDir / "stderr.txt").string();
    posix_spawn_file_actions_addopen(&files, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, out.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&files, STDERR_FILENO, err.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int rc = posix_spawn(&job.pid, "/proc/self/exe", &files, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    job.started = std::chrono::steady_clock::now();
    return rc == 0;
}

void Collect(Job& job) {
    std::ifstream in(job.dataDir / "stdout.txt");
    // Reads on past the report line, since a child can finish its level and only then get stuck in
    // the menus.
    for (std::string line; std::getline(in, line);) {
        if (level_check::ParseReport(line, job.row)) job.hasRow = true;
        if (line.rfind("stuck:", 0) == 0) job.stuck = line;
    }
}

// Waits for running children, stopping any that overrun; true when one finished.
bool Reap(std::vector<Job>& jobs) {
    bool any = false;
    for (auto& job : jobs) {
        if (job.pid <= 0 || job.done) continue;
        int status = 0;
        // WNOHANG makes this a poll: it returns 0 for a child still running, so one slow child
        // does not hold up the others.
        const pid_t r = waitpid(job.pid, &status, WNOHANG);
        if (r == job.pid) {
            job.done = true;
            // A child ended by a signal gets 128 plus the signal's number, as in a shell: SIGKILL,
            // 9, gives 137.
            job.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            Collect(job);
            any = true;
        } else if (std::chrono::duration<double>(std::chrono::steady_clock::now() - job.started)
                       .count() > CHILD_WALL_LIMIT) {
            // The job is not done yet. A later call collects the dead child with waitpid, and
            // until then it still counts as running.
            kill(job.pid, SIGKILL);
            job.killed = true;
        }
    }
    return any;
}

// Skips empty lines, and gives an empty string when the file cannot be read.
std::string LastLine(const fs::path& file) {
    std::ifstream in(file);
    std::string last;
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) last = line;
    return last;
}

// The order matters: a child that won and then found no way on has a "won" row, yet must show as
// "stuck".
std::string Describe(const Job* job) {
    if (!job) return "-";
    if (job->killed) return "hung";
    if (!job->stuck.empty()) return "stuck";
    if (!job->hasRow) return "no result (exit " + std::to_string(job->exitCode) + ")";
    return job->row.result;
}

// The cores this process may run on (taskset, a container's share), not all the machine has.
int CoresWeMayUse() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) return CPU_COUNT(&set);
    // This may be 0 when the number is unknown, so the caller raises it to at least 1.
    return static_cast<int>(std::thread::hardware_concurrency());
}

}  // namespace

// Returns 0 when no template fails and the curve has no problems, 1 when either does, and 2 when
// the check could not be set up or the curve's figures could not be written.
int RunLevelCheck(const engine::Options& options, const level_check::Settings& settings) {
    ProgressionConfig config;
    try {
        config = ProgressionConfig::LoadAsset("ProgressionConfig");
    } catch (const engine::ContentError& e) {
        std::fprintf(stderr, "%s\n", e.Line().c_str());
        return 2;
    }
    std::error_code ec;
    const fs::path work =
        fs::temp_directory_path() / ("getaway-level-check-" + std::to_string(getpid()));
    // The process id keeps checks running at the same time apart. Leftovers under the same id are
    // cleared first, and the error code form does not throw.
    fs::remove_all(work, ec);
    std::vector<Job> jobs;
    std::vector<int> missing;
    for (int n = 1; n <= config.CommonLevelCount(); ++n) {
        if (!engine::Resources::Exists(LevelGenerator::TemplatePath(n))) {
            missing.push_back(n);
            continue;
        }
        auto add = [&](Player player, int seed, size_t model, const std::string& name) {
            Job job;
            job.templateNumber = n;
            job.player = player;
            job.seed = seed;
            job.model = model;
            // The name must be unique per job: model 0 with seed 3 on template 12 plays in
            // "model0-3-12".
            job.dataDir = work / (name + "-" + std::to_string(n));
            jobs.push_back(std::move(job));
        };
        add(Player::BUILT_IN, 0, 0, "steer");
        // Tutorial levels may be won without steering.
        if (!config.IsUnique(n)) add(Player::STILL, 0, 0, "still");
        // With two models and 12 seeds, a template that is not a tutorial gets 26 jobs: 24 of
        // these, the built-in player and the still one.
        for (size_t m = 0; settings.curve && m < settings.models.size(); ++m)
            for (int seed = 1; seed <= settings.seeds; ++seed)
                add(Player::MODEL, seed, m,
                    "model" + std::to_string(m) + "-" + std::to_string(seed));
    }
    // All progress files are written before the first child starts, so this early return leaves no
    // child behind.
    for (const auto& job : jobs)
        if (!WriteProgress(job.dataDir, job.templateNumber)) {
            std::fprintf(stderr, "level check: cannot prepare %s\n", job.dataDir.c_str());
            return 2;
        }
    // A child spends most of its time waiting on its clock: two per core keep them busy.
    const size_t parallel =
        settings.jobs > 0 ? static_cast<size_t>(settings.jobs) : 2 * std::max(1, CoresWeMayUse());
    size_t next = 0, running = 0;
    while (next < jobs.size() || running > 0) {
        while (running < parallel && next < jobs.size()) {
            if (!Spawn(jobs[next], options, settings)) {
                // Done without a row, the job shows up in the table as "no result (exit -1)".
                jobs[next].done = true;
            } else {
                ++running;
            }
            ++next;
        }
        if (Reap(jobs)) {
            // Counted afresh, because Reap tells only that some child finished, and several may
            // have done so in one pass.
            running = 0;
            for (auto& j : jobs)
                if (j.pid > 0 && !j.done) ++running;
        } else {
            // Sleeps only after a pass in which nobody finished, so a freed place is filled at
            // once and the loop does not spin.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    int failures = 0;
    const size_t modelCount = settings.models.size();
    // Indexed by model, then by template in rising order, as the jobs were added; missing
    // templates have no entry.
    std::vector<std::vector<level_check::Figures>> curves(modelCount);
    std::string header =
        "template  result       time  closest follower  fullest gauge  gems  hidden  "
        "never steering ";
    for (const auto& model : settings.models) {
        char columns[96];
        std::snprintf(columns, sizeof columns, " %7s %9s", (model.name + " won").c_str() + 0,
                      "attempts");
        header += columns;
    }
    std::printf("%s  %13s  %s\n", header.c_str(), "closest call", "curve");
    for (int n : missing) {
        std::printf("%-9s %-8s\n", ("Level" + std::to_string(n)).c_str(), "missing");
        ++failures;
    }
    // The built-in player's job stands for its template: each gives one table row, and the
    // template's other jobs are gathered into it.
    for (const auto& job : jobs) {
        if (job.player != Player::BUILT_IN) continue;
        const Job* still = nullptr;
        std::vector<level_check::Figures> figures(modelCount);
        std::vector<double> closeCalls(modelCount, 0);
        for (auto& f : figures) {
            f.templateNumber = job.templateNumber;
            if (job.hasRow) f.curve = job.row.curve;
        }
        for (const auto& other : jobs) {
            if (other.templateNumber != job.templateNumber) continue;
            if (other.player == Player::STILL) still = &other;
            if (other.player != Player::MODEL) continue;
            level_check::Figures& f = figures[other.model];
            // Counted before the result is looked at, so a try that hung or gave no row counts as
            // one not won.
            ++f.played;
            if (!other.hasRow || other.row.result != "won") continue;
            ++f.won;
            // Nobody near is a whole gauge's second to spare.
            closeCalls[other.model] +=
                other.row.closestCall < 0 ? 1.0 : std::min(other.row.closestCall, 1.0);
        }
        for (size_t m = 0; m < modelCount; ++m) {
            // The mean over won tries only. Calls of 0.2 s and 0.4 s and one try with nobody near
            // give (0.2 + 0.4 + 1.0) / 3 = 0.53 s.
            if (figures[m].won > 0) figures[m].closestCall = closeCalls[m] / figures[m].won;
            curves[m].push_back(figures[m]);
        }

        const std::string result = Describe(&job);
        // Only tutorial templates have no still job, so a null pointer here means a tutorial.
        std::string stillResult = still ? Describe(still) : "tutorial";
        char follower[32] = "-";
        if (job.hasRow && job.row.closestFollower >= 0)
            std::snprintf(follower, sizeof follower, "%.2f", job.row.closestFollower);
        char seconds[32] = "-";
        if (job.hasRow) std::snprintf(seconds, sizeof seconds, "%.1f s", job.row.seconds);
        char hidden[32] = "-";
        if (job.hasRow) std::snprintf(hidden, sizeof hidden, "%.2f s", job.row.hidden);
        std::string modelColumns;
        for (const auto& f : figures) {
            char won[32] = "-", attempts[32] = "-";
            if (f.played > 0) {
                std::snprintf(won, sizeof won, "%d/%d", f.won, f.played);
                if (f.won > 0) std::snprintf(attempts, sizeof attempts, "%.2f", f.Attempts());
            }
            char columns[96];
            // The width is that of the heading, the name plus " won": a name of seven letters
            // gives 11. The index comes from the position of `f` in `figures`, which works because
            // `f` is a reference.
            std::snprintf(columns, sizeof columns, " %*s %9s",
                          static_cast<int>(settings.models[&f - &figures[0]].name.size() + 4), won,
                          attempts);
            modelColumns += columns;
        }
        char closeCall[32] = "-";
        // This column shows the first model only; the other models' closest calls go no further
        // than `curves`.
        if (!figures.empty() && figures[0].won > 0)
            std::snprintf(closeCall, sizeof closeCall, "%.2f s", figures[0].closestCall);
        std::printf("%-9s %-8s %8s %17s %14.2f %5d %7s  %-15s%s  %13s  %s\n",
                    ("Level" + std::to_string(job.templateNumber)).c_str(), result.c_str(), seconds,
                    follower, job.hasRow ? job.row.fullestGauge : 0.0,
                    job.hasRow ? job.row.gems : 0, hidden, stillResult.c_str(),
                    modelColumns.c_str(), closeCall, job.hasRow ? job.row.curve.c_str() : "normal");
        bool bad = result != "won";
        // The built-in player walks the whole level: what the camera lost sight of, it lost.
        if (job.hasRow && job.row.hidden > level_check::MAX_HIDDEN_SECONDS) {
            bad = true;
            std::printf("          hidden from the camera for %.2f s from %.2f s after the start\n",
                        job.row.hidden, job.row.hiddenAt);
        }
        // Won without steering, or left with no way on after the level.
        if (still && (stillResult == "won" || stillResult == "stuck")) {
            bad = true;
        }
        if (bad) {
            // Once per template, however many of the reasons above apply, so the count compares
            // with the number of templates.
            ++failures;
            const std::string why =
                job.stuck.empty() ? LastLine(job.dataDir / "stderr.txt") : job.stuck;
            // A template that was won but fails for another reason gets no log line, as its log
            // does not explain the failure.
            if (result != "won" && !why.empty())
                std::printf("          last log line: %s\n", why.c_str());
        }
    }
    // Figures are stored for each model even with the curve switched off, so the first model's
    // list has one entry per template played.
    const int templates =
        static_cast<int>(missing.size() + (curves.empty() ? 0 : curves[0].size()));
    std::printf("%d of %d templates fail the check\n", failures, templates);
    int curveProblems = 0;
    if (!settings.curve) std::printf("the curve is not checked (--curve no)\n");
    // At least two models are needed, since the curve is judged from the first two together.
    if (settings.curve && settings.seeds > 0 && modelCount >= 2) {
        // The curve is read over the templates in order; a missing one leaves it unread.
        std::vector<std::string> problems;
        if (missing.empty())
            problems = level_check::CurveProblems(curves[0], curves[1]);
        else
            problems.push_back("missing templates");
        for (const auto& p : problems) std::printf("curve: %s\n", p.c_str());
        curveProblems = static_cast<int>(problems.size());
        std::printf("%s: %d seeds;",
                    problems.empty() ? "the curve holds" : "the curve does not hold",
                    settings.seeds);
        for (const auto& model : settings.models)
            std::printf(" %s player: reaction %.2f s, aim noise %.1f degrees%s", model.name.c_str(),
                        model.reactionTime, model.aimNoise,
                        model.oneAtATime ? ", one officer at a time" : "");
        std::printf("\n");
        // Written whether or not the curve holds. If writing fails, the result is 2 even when the
        // templates passed.
        if (!settings.data.empty()) {
            const std::string error =
                level_check::WriteCurveData(settings.models, curves, settings.data);
            if (!error.empty()) {
                std::fprintf(stderr, "level check: %s\n", error.c_str());
                fs::remove_all(work, ec);
                return 2;
            }
        }
    }
    std::fflush(stdout);
    // Must come last: the failure lines above still read the children's logs from this directory.
    fs::remove_all(work, ec);
    return failures == 0 && curveProblems == 0 ? 0 : 1;
}
