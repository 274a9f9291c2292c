// The link's side of the simulated device's terminal, and the simnode
// program run as a child process, for the tests that cross a real pty.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

extern char** environ;

namespace tavorin::sim::test {

// Generous: only a broken peer waits this long.
constexpr auto kPatience = std::chrono::seconds(20);

// The link's end of a terminal, raw.
class TerminalEnd {
public:
    explicit TerminalEnd(const std::string& path) : fd_(::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC))
    {
        if (fd_ >= 0) {
            termios mode{};
            ::tcgetattr(fd_, &mode);
            ::cfmakeraw(&mode);
            ::tcsetattr(fd_, TCSANOW, &mode);
        }
    }
    ~TerminalEnd()
    {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    TerminalEnd(const TerminalEnd&) = delete;
    TerminalEnd& operator=(const TerminalEnd&) = delete;

    bool IsOpen() const { return fd_ >= 0; }
    void Write(const std::vector<std::uint8_t>& bytes) const
    {
        ASSERT_EQ(static_cast<ssize_t>(bytes.size()), ::write(fd_, bytes.data(), bytes.size()));
    }
    // Reads until `count` bytes came or the patience ran out.
    std::vector<std::uint8_t> Read(std::size_t count) const
    {
        std::vector<std::uint8_t> bytes;
        ReadUntil(bytes, [&] { return bytes.size() >= count; }, count);
        return bytes;
    }
    // Reads into `bytes` until `done` holds or the patience ran out; at most
    // `limit` bytes in all.
    template <class Done>
    void ReadUntil(std::vector<std::uint8_t>& bytes, Done done, std::size_t limit = SIZE_MAX) const
    {
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        while (!done() && bytes.size() < limit && std::chrono::steady_clock::now() < deadline) {
            pollfd watched{fd_, POLLIN, 0};
            if (::poll(&watched, 1, 100) <= 0) {
                continue;
            }
            std::uint8_t chunk[256];
            const ssize_t got = ::read(fd_, chunk, std::min(sizeof chunk, limit - bytes.size()));
            if (got <= 0) {
                break;
            }
            bytes.insert(bytes.end(), chunk, chunk + got);
        }
    }

private:
    int fd_;
};

// simnode run with an argument vector, its output and errors on pipes.
class SimNodeProcess {
public:
    explicit SimNodeProcess(std::vector<std::string> arguments)
    {
        arguments.insert(arguments.begin(), TAVORIN_SIMNODE);
        int out[2];
        int err[2];
        if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) {
            ADD_FAILURE() << "no pipes";
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
        std::vector<char*> argv;
        for (auto& argument : arguments) {
            argv.push_back(argument.data());
        }
        argv.push_back(nullptr);
        const int spawned = posix_spawn(&child_, TAVORIN_SIMNODE, &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        ::close(err[1]);
        out_ = out[0];
        err_ = err[0];
        if (spawned != 0) {
            child_ = 0;
            ADD_FAILURE() << "simnode did not start";
        }
    }
    ~SimNodeProcess()
    {
        if (child_ > 0) {
            ::kill(child_, SIGKILL);
            ::waitpid(child_, nullptr, 0);
        }
        for (const int fd : {out_, err_}) {
            if (fd >= 0) {
                ::close(fd);
            }
        }
    }
    SimNodeProcess(const SimNodeProcess&) = delete;
    SimNodeProcess& operator=(const SimNodeProcess&) = delete;

    // The first line it prints (the link path), newline included.
    std::string FirstLine() const { return Collect(out_, true); }
    // The first line of its error output, newline included.
    std::string FirstErrorLine() const { return Collect(err_, true); }
    // Everything it writes to its error output until it closes it.
    std::string Errors() const { return Collect(err_, false); }

    // SIGTERM, then its exit status (-1 when it did not exit normally).
    int Terminate()
    {
        if (child_ > 0) {
            ::kill(child_, SIGTERM);
        }
        return Wait();
    }
    // SIGTERM, then its exit status; one still running after `guard` is
    // killed and gives -2.
    int TerminateWithin(std::chrono::milliseconds guard)
    {
        if (child_ <= 0) {
            return -1;
        }
        const int exited = static_cast<int>(::syscall(SYS_pidfd_open, child_, 0));
        ::kill(child_, SIGTERM);
        pollfd watched{exited, POLLIN, 0};
        const bool ended = exited >= 0 && ::poll(&watched, 1, static_cast<int>(guard.count())) == 1;
        if (exited >= 0) {
            ::close(exited);
        }
        if (!ended) {
            ::kill(child_, SIGKILL);
            Wait();
            return -2;
        }
        return Wait();
    }
    int Wait()
    {
        int status = 0;
        if (child_ <= 0 || ::waitpid(child_, &status, 0) != child_) {
            return -1;
        }
        child_ = 0;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    static std::string Collect(int fd, bool lineOnly)
    {
        std::string text;
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        while (!(lineOnly && text.find('\n') != std::string::npos) && std::chrono::steady_clock::now() < deadline) {
            pollfd watched{fd, POLLIN, 0};
            if (::poll(&watched, 1, 100) <= 0) {
                continue;
            }
            char chunk[256];
            const ssize_t got = ::read(fd, chunk, sizeof chunk);
            if (got <= 0) {
                break;
            }
            text.append(chunk, static_cast<std::size_t>(got));
        }
        return text;
    }

    pid_t child_ = 0;
    int out_ = -1;
    int err_ = -1;
};

}  // namespace tavorin::sim::test
