#pragma once

#include <sys/types.h>

#include <csignal>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

struct ProcessOptions {
    std::vector<std::string> args;  // after the program name
    // Added to (or replacing in) the test's own environment.
    std::vector<std::pair<std::string, std::string>> env;
    std::filesystem::path workingDir;  // empty: the test's own
    std::string stdinText;             // fed to the program's standard input
    double timeoutSeconds = 60;        // Run only: killed with SIGKILL after this long
};

struct ProcessResult {
    bool started = false;
    std::string startError;  // why the program could not be started
    int exitCode = -1;       // -1 when it ended by a signal
    int signal = 0;          // the signal that ended it, 0 when it exited
    bool timedOut = false;
    std::string out;  // standard output
    std::string err;  // standard error
};

// A program started with an argument vector (no shell) whose output goes to files in a
// private temporary folder. The destructor kills and reaps a program still running.
class Process {
public:
    static std::unique_ptr<Process> Spawn(const std::string& program,
                                          const ProcessOptions& options = {});
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    pid_t Pid() const { return pid_; }
    bool Started() const { return pid_ > 0; }
    const std::string& StartError() const { return result_.startError; }
    // Sends a signal; false when the program has already ended.
    bool Kill(int sig = SIGKILL);
    // Waits at most `timeoutSeconds` (negative: without limit); true once it has ended.
    bool Wait(double timeoutSeconds = -1);
    bool Running();
    // What the program has written to standard output so far.
    std::string OutputSoFar() const;
    // Exit status and all output; waits for the end first.
    ProcessResult Result();

private:
    Process() = default;
    bool Reap(bool block);

    pid_t pid_ = -1;
    bool ended_ = false;
    std::filesystem::path dir_;
    ProcessResult result_;
};

// Runs a program to its end (or its timeout) and returns exit code and output.
ProcessResult Run(const std::string& program, const ProcessOptions& options = {});

}  // namespace testsupport
