/*
 * Starts a program with posix_spawnp, its standard streams tied to files in a private folder, and
 * records how it ended. With files instead of pipes, a program with much output cannot block on a
 * test that is not reading. Checks for the end go through Reap, the only caller of waitpid; it
 * stores the status and sets ended_, after which the pid is no longer used. Run chains Spawn, Wait
 * and Result.
 */
#include "support/Process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

extern char** environ;

namespace testsupport {

namespace fs = std::filesystem;

namespace {
std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The map holds each name once, so an entry from the options replaces the inherited one. Splitting
// at the first '=' keeps later ones in the value: "A=b=c" gives A and "b=c".
std::vector<std::string> MergedEnvironment(const ProcessOptions& o) {
    std::map<std::string, std::string> vars;
    for (char** e = environ; e && *e; ++e) {
        std::string kv = *e;
        auto eq = kv.find('=');
        if (eq != std::string::npos) vars[kv.substr(0, eq)] = kv.substr(eq + 1);
    }
    for (auto& [k, v] : o.env) vars[k] = v;
    std::vector<std::string> out;
    for (auto& [k, v] : vars) out.push_back(k + "=" + v);
    return out;
}

// The pointers lead into the given strings, which must stay alive and unchanged until the spawn.
// The closing null marks the end of the list.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
    std::vector<char*> p;
    for (auto& s : strings) p.push_back(s.data());
    p.push_back(nullptr);
    return p;
}
}  // namespace

std::unique_ptr<Process> Process::Spawn(const std::string& program, const ProcessOptions& options) {
    std::unique_ptr<Process> p(new Process());
    std::string tmpl = (fs::temp_directory_path() / "proc-XXXXXX").string();
    // Failures are reported through startError on a Process that is not Started, not by an
    // exception. On success mkdtemp has replaced the X's in tmpl itself.
    if (!::mkdtemp(tmpl.data())) {
        p->result_.startError = std::string("mkdtemp: ") + std::strerror(errno);
        return p;
    }
    p->dir_ = tmpl;
    const fs::path in = p->dir_ / "stdin", out = p->dir_ / "stdout", err = p->dir_ / "stderr";
    // The unnamed stream closes at the end of this statement, so the text is in the file before
    // the program opens it.
    std::ofstream(in, std::ios::binary) << options.stdinText;

    std::vector<std::string> argv{program};
    argv.insert(argv.end(), options.args.begin(), options.args.end());
    std::vector<std::string> envp = MergedEnvironment(options);
    auto argvP = Pointers(argv);
    auto envpP = Pointers(envp);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // File actions run in the order added, so the streams are opened before the change of folder.
    posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::string dir = options.workingDir.string();
    if (!dir.empty()) posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    // A program without a folder part is looked up in PATH, as a shell would.
    int rc = posix_spawnp(&p->pid_, program.c_str(), &actions, nullptr, argvP.data(), envpP.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        p->pid_ = -1;
        p->result_.startError = "cannot start " + program + ": " + std::strerror(rc);
        return p;
    }
    p->result_.started = true;
    return p;
}

Process::~Process() {
    // Reaping after the kill avoids a zombie and makes sure the program no longer writes into the
    // folder removed below.
    if (Started() && !ended_) {
        ::kill(pid_, SIGKILL);
        Reap(true);
    }
    std::error_code ec;
    if (!dir_.empty()) fs::remove_all(dir_, ec);
}

bool Process::Reap(bool block) {
    if (ended_) return true;
    if (!Started()) return ended_ = true;
    int status = 0;
    pid_t r;
    do {
        r = ::waitpid(pid_, &status, block ? 0 : WNOHANG);
    } while (r < 0 && errno == EINTR);
    // With WNOHANG, 0 means the program is still running. Any other result, even an error, counts
    // as ended, so no caller waits forever.
    if (r == 0) return false;
    ended_ = true;
    if (r == pid_) {
        if (WIFEXITED(status)) result_.exitCode = WEXITSTATUS(status);
        if (WIFSIGNALED(status)) result_.signal = WTERMSIG(status);
    }
    return true;
}

bool Process::Kill(int sig) {
    // Reaping first matters because the pid of a reaped program may be given to another one.
    if (!Started() || Reap(false)) return false;
    return ::kill(pid_, sig) == 0;
}

bool Process::Running() {
    return Started() && !Reap(false);
}

bool Process::Wait(double timeoutSeconds) {
    if (timeoutSeconds < 0) return Reap(true);
    auto deadline =
        std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    auto pause = std::chrono::microseconds(200);
    while (!Reap(false)) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(pause);
        // The pause doubles from 200 microseconds to 3200 and then stays at 5000, so short
        // programs are noticed quickly and long ones cost little.
        pause = std::min(pause * 2, std::chrono::microseconds(5000));
    }
    return true;
}

std::string Process::OutputSoFar() const {
    return dir_.empty() ? "" : ReadAll(dir_ / "stdout");
}

ProcessResult Process::Result() {
    Wait();
    if (!dir_.empty()) {
        result_.out = ReadAll(dir_ / "stdout");
        result_.err = ReadAll(dir_ / "stderr");
    }
    return result_;
}

ProcessResult Run(const std::string& program, const ProcessOptions& options) {
    auto p = Process::Spawn(program, options);
    if (!p->Started()) return p->Result();
    bool timedOut = !p->Wait(options.timeoutSeconds);
    if (timedOut) {
        p->Kill(SIGKILL);
        p->Wait();
    }
    ProcessResult r = p->Result();
    // Set on the copy, as Result knows nothing of the time limit. A killed program shows exitCode
    // -1 and signal SIGKILL.
    r.timedOut = timedOut;
    return r;
}

}  // namespace testsupport
