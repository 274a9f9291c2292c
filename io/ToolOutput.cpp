/*
 * Starts a command-line tool, collects what it prints, and filters text by line. The tool is
 * spawned with its output on a pipe and its input and error output on /dev/null, then read to the
 * end and reaped. The filter works on any text and shares no state with the reader.
 */
#include "io/ToolOutput.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>

extern char** environ;

namespace tavorin::utils {
namespace {

// Tool output is read in small pieces, as the tools' answers are short.
constexpr std::size_t kPiece = 99;

// Closes what it holds when it goes.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() { Reset(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return fd_; }
    void Reset(int fd = -1)
    {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = fd;
    }

private:
    int fd_;
};

class SpawnActions {
public:
    // Init and destroy must pair up exactly, hence no copies.
    SpawnActions() { posix_spawn_file_actions_init(&actions_); }
    ~SpawnActions() { posix_spawn_file_actions_destroy(&actions_); }
    SpawnActions(const SpawnActions&) = delete;
    SpawnActions& operator=(const SpawnActions&) = delete;
    posix_spawn_file_actions_t* Get() { return &actions_; }

private:
    posix_spawn_file_actions_t actions_;
};

// The cast matters: std::tolower is undefined for negative values, which bytes above 127 can be as
// plain char.
char lowerAscii(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

}  // namespace

std::string ReadToolOutput(const std::vector<std::string>& arguments)
{
    if (arguments.empty()) {
        return {};
    }
    int ends[2];
    // Close-on-exec keeps the pipe's ends out of other programs started meanwhile, where a stray
    // write end would delay the end of input. The copy made by dup2 on standard output stays open
    // in the tool.
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        return {};
    }
    Descriptor readEnd(ends[0]);
    Descriptor writeEnd(ends[1]);

    SpawnActions actions;
    posix_spawn_file_actions_addopen(actions.Get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(actions.Get(), writeEnd.Get(), STDOUT_FILENO);
    posix_spawn_file_actions_addopen(actions.Get(), STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // posix_spawnp takes non-const pointers, so argv points into these copies, which must stay
    // unchanged until the call returns.
    std::vector<std::string> copies = arguments;
    std::vector<char*> argv;
    for (auto& argument : copies) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawnp(&child, argv[0], actions.Get(), nullptr, argv.data(), environ) != 0) {
        return {};
    }
    // Our own write end must be closed before reading, or read() would never report the end of the
    // output.
    writeEnd.Reset();

    std::string output;
    char piece[kPiece];
    for (;;) {
        const ssize_t got = ::read(readEnd.Get(), piece, sizeof piece);
        if (got > 0) {
            output.append(piece, static_cast<std::size_t>(got));
        } else if (got == 0 || errno != EINTR) {
            break;
        }
    }
    int status = 0;
    // Reaped only after the pipe is drained, since a tool blocked on a full pipe would not exit.
    // The exit status is not looked at: output of a failing tool is returned too.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return output;
}

std::string LinesContaining(const std::string& text, const std::string& needle)
{
    std::string folded = needle;
    std::transform(folded.begin(), folded.end(), folded.begin(), lowerAscii);
    std::string kept;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string line = text.substr(start, end - start);
        std::string lower = line;
        std::transform(lower.begin(), lower.end(), lower.begin(), lowerAscii);
        if (lower.find(folded) != std::string::npos) {
            kept += line;
            kept += '\n';
        }
        // For "a\nUSB" and needle "usb", the first line ends at 1 and start becomes 2. The second
        // has no line feed, so end is 5, "USB\n" is kept and start 6 ends the loop.
        start = end + 1;
    }
    return kept;
}

}  // namespace tavorin::utils
