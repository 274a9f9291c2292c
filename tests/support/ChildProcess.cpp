/*
 * Starts programs with posix_spawnp and reports how they ended. Spawn does the shared work: it
 * merges the environment, redirects the outputs if asked and sets the working directory.
 * ChildProcess leaves the child's streams alone, keeps its pid and reaps it by polling or in the
 * destructor. RunCommand instead captures both streams through pipes, drains them to their end and
 * only then waits for the exit status.
 */
#include "support/ChildProcess.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <sstream>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace tavorin::test {
namespace {

// Names in the setup replace inherited ones, so each name appears once. The split is at the first
// equals sign: A=b=c gives the name A and the value b=c. Entries without one are dropped.
std::vector<std::string> Environment(const ChildSetup& setup)
{
    std::map<std::string, std::string> merged;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text(*entry);
        const auto equals = text.find('=');
        if (equals != std::string::npos) {
            merged[text.substr(0, equals)] = text.substr(equals + 1);
        }
    }
    for (const auto& [name, value] : setup.environment) {
        merged[name] = value;
    }
    std::vector<std::string> entries;
    for (const auto& [name, value] : merged) {
        entries.push_back(name + "=" + value);
    }
    return entries;
}

// The pointers refer into the given strings, which must stay alive and unchanged while the array
// is used. The closing null marks the end for the spawn call.
std::vector<char*> Pointers(std::vector<std::string>& texts)
{
    std::vector<char*> pointers;
    for (std::string& text : texts) {
        pointers.push_back(text.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

// outputs: the write ends for the child's stdout and stderr, or -1 to keep them.
pid_t Spawn(std::vector<std::string> argv, const ChildSetup& setup, std::array<int, 2> outputs)
{
    if (argv.empty()) {
        return -1;
    }
    std::vector<std::string> environment = Environment(setup);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (int stream = 0; stream < 2; ++stream) {
        if (outputs[stream] >= 0) {
            // The duplicate does not inherit close-on-exec, so the child keeps its stdout or
            // stderr while the original pipe ends close when the program starts.
            posix_spawn_file_actions_adddup2(&actions, outputs[stream], stream == 0 ? STDOUT_FILENO : STDERR_FILENO);
        }
    }
    if (!setup.workingDirectory.empty()) {
        posix_spawn_file_actions_addchdir_np(&actions, setup.workingDirectory.c_str());
    }
    pid_t pid = -1;
    // The call returns an error number rather than setting errno. Both temporary pointer arrays
    // live until the full expression ends, so they last through the call.
    const int spawned = posix_spawnp(&pid, argv[0].c_str(), &actions, nullptr, Pointers(argv).data(),
                                     Pointers(environment).data());
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? pid : -1;
}

int StatusOf(int waited)
{
    return WIFEXITED(waited) ? WEXITSTATUS(waited) : -1;
}

// A final newline adds no extra line, but blank lines inside are kept: "a\n\nb\n" gives a, an
// empty line and b.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        lines.push_back(line);
    }
    return lines;
}

}  // namespace

ChildProcess::~ChildProcess()
{
    // A reaped pid may already belong to another process, so only a child not yet reaped is
    // killed. The wait that follows leaves no zombie.
    if (pid_ > 0 && !ended_) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
}

bool ChildProcess::Start(const std::vector<std::string>& argv, const ChildSetup& setup)
{
    pid_ = Spawn(argv, setup, {-1, -1});
    ended_ = false;
    exitStatus_ = -1;
    return pid_ > 0;
}

bool ChildProcess::Ended()
{
    // Once reaped, the child cannot be waited for again, so the stored result is returned. Before
    // any start this gives false.
    if (pid_ <= 0 || ended_) {
        return ended_;
    }
    int waited = 0;
    if (::waitpid(pid_, &waited, WNOHANG) == pid_) {
        ended_ = true;
        exitStatus_ = StatusOf(waited);
    }
    return ended_;
}

CommandResult RunCommand(const std::vector<std::string>& argv, const ChildSetup& setup)
{
    CommandResult result;
    std::array<std::array<int, 2>, 2> pipes{};
    if (::pipe2(pipes[0].data(), O_CLOEXEC) != 0) {
        return result;
    }
    if (::pipe2(pipes[1].data(), O_CLOEXEC) != 0) {
        ::close(pipes[0][0]);
        ::close(pipes[0][1]);
        return result;
    }
    // The parent's write ends are closed right after this; while they stayed open, the reads below
    // would never see end of file. If the spawn failed, that closing ends the loop at once.
    const pid_t pid = Spawn(argv, setup, {pipes[0][1], pipes[1][1]});
    ::close(pipes[0][1]);
    ::close(pipes[1][1]);
    // Both streams drained together, so a child filling one never stalls.
    std::array<std::string, 2> texts;
    std::array<pollfd, 2> open{{{pipes[0][0], POLLIN, 0}, {pipes[1][0], POLLIN, 0}}};
    while (open[0].fd >= 0 || open[1].fd >= 0) {
        if (::poll(open.data(), open.size(), -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        for (size_t stream = 0; stream < open.size(); ++stream) {
            // poll ignores negative descriptors, so -1 marks a finished stream. A hang-up without
            // data also gets through here, and the read then returns 0 and closes the stream.
            if (open[stream].fd < 0 || open[stream].revents == 0) {
                continue;
            }
            char buffer[4096];
            const ssize_t got = ::read(open[stream].fd, buffer, sizeof(buffer));
            if (got > 0) {
                texts[stream].append(buffer, static_cast<size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                ::close(open[stream].fd);
                open[stream].fd = -1;
            }
        }
    }
    for (const pollfd& stream : open) {
        if (stream.fd >= 0) {
            ::close(stream.fd);
        }
    }
    // Without this check a failed spawn would call waitpid with -1, which waits for any child of
    // the process and could take another one's status.
    if (pid > 0) {
        int waited = 0;
        while (::waitpid(pid, &waited, 0) < 0 && errno == EINTR) {
        }
        result.status = StatusOf(waited);
    }
    result.output = Lines(texts[0]);
    result.errors = Lines(texts[1]);
    return result;
}

}  // namespace tavorin::test
