// A program started from a test with an argument vector, watched without a
// SIGCHLD handler: the toolkit's handler writes to its wake-up pipe from
// whichever thread the signal lands on, and two children ending together on
// two threads trip its one-byte check.
#pragma once

#include <map>
#include <string>
#include <vector>

#include <sys/types.h>

namespace tavorin::test {

struct ChildSetup {
    std::map<std::string, std::string> environment;  // over this process's own
    std::string workingDirectory;                     // empty: this process's
};

class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess();  // kills and reaps a child still running
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Looks the program up on PATH; false when it could not be started.
    bool Start(const std::vector<std::string>& argv, const ChildSetup& setup = {});
    pid_t Pid() const { return pid_; }
    // Reaps the child once it has ended; never blocks.
    bool Ended();
    // The exit status, or -1 after a signal or while it runs.
    int ExitStatus() const { return exitStatus_; }

private:
    pid_t pid_ = -1;
    bool ended_ = false;
    int exitStatus_ = -1;
};

struct CommandResult {
    int status = -1;  // exit status; -1 when it did not start or was signalled
    std::vector<std::string> output;
    std::vector<std::string> errors;
};

// Runs a program to its end and collects its lines.
CommandResult RunCommand(const std::vector<std::string>& argv, const ChildSetup& setup = {});

}  // namespace tavorin::test
