// Runs an outside program with an argument vector (no shell) and collects
// its standard output, for checking written files with the system's tools.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace tavorin::test {

// Starts a program, reads its standard output through a pipe until the end, and only then collects
// its exit status. The inflate helper builds on this and returns just the output.
struct ProgramResult {
    // Stays -1 when the program could not be started or was ended by a signal.
    int exitCode = -1;
    std::string output;
};

inline ProgramResult RunProgram(const std::vector<std::string>& arguments)
{
    ProgramResult result;
    int pipeEnds[2];
    if (arguments.empty() || ::pipe(pipeEnds) != 0) {
        return result;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // These actions take effect in the child, in the order they are added.
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    // The argument array must end with a null pointer; the others borrow from the caller's
    // strings, which outlive the call.
    argv.push_back(nullptr);
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    if (spawned == 0) {
        char buffer[4096];
        ssize_t got = 0;
        // Reading comes before waiting, because a child that fills the pipe would block and never
        // exit.
        while ((got = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0) {
            result.output.append(buffer, static_cast<std::size_t>(got));
        }
        int status = 0;
        if (::waitpid(child, &status, 0) == child && WIFEXITED(status)) {
            result.exitCode = WEXITSTATUS(status);
        }
    }
    ::close(pipeEnds[0]);
    return result;
}

// Debian's interpreter, whatever else PATH offers.
inline std::string ZlibInflate(const std::string& path)
{
    // With -c the path becomes sys.argv[1]. A failure shows only as missing output, since the exit
    // code is not passed on.
    return RunProgram({"/usr/bin/python3", "-c",
                       "import sys, zlib; sys.stdout.buffer.write(zlib.decompress(open(sys.argv[1], 'rb').read()))",
                       path})
        .output;
}

}  // namespace tavorin::test
