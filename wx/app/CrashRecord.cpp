/*
 * Prepares for a crash, writes its facts to a memory file and reads them back in another process.
 * Arm does the allocating ahead of time and keeps the results in one static object; RecordCrash
 * works from that object and starts the report program, which inherits the file under the
 * descriptor number in its last argument. On that side ReadRecord loads the text and ParseRecord
 * checks it section by section: header, time, frames, modules, end. Writer and parser agree line
 * by line, so a change to one needs the same change in the other.
 */
#include "wx/app/CrashRecord.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <map>
#include <sstream>
#include <stdexcept>

#include <cxxabi.h>
#include <execinfo.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

namespace studio::crash {

namespace {

constexpr char kHeader[] = "tavorin crash record 1";
// Bounds the pointer array on the crashed thread's stack; a deeper call chain loses its outermost
// frames.
constexpr int kMaxFrames = 64;
// Far above any real process map; a larger file is not a record.
constexpr off_t kMaxRecordBytes = 64 * 1024 * 1024;

// Everything the handler touches, made before any crash.
struct Armed {
    // -1 means not armed. Arm sets it last, after the program and argv are complete.
    int fd = -1;
    std::string program;
    std::vector<std::string> arguments;
    // Points into the strings of `arguments` and ends with the nullptr that execve needs; changing
    // `arguments` afterwards would leave these pointers dangling.
    std::vector<char*> argv;
};

Armed& ArmedState()
{
    static Armed armed;
    return armed;
}

// Set by the first crash and not reset here, so a process writes one record.
std::atomic<bool> crashTaken{false};

// Only write(2): no allocation, no stdio lock.
void WriteAll(int fd, const char* data, size_t size) noexcept
{
    while (size > 0) {
        const ssize_t written = write(fd, data, size);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        // An error ends the text early; a handler has nowhere to report it.
        if (written <= 0) {
            return;
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
}

void WriteText(int fd, const char* text) noexcept { WriteAll(fd, text, std::strlen(text)); }

void WriteNumber(int fd, long long value) noexcept
{
    // Filled from the back, as the digits come out lowest first: -120 stores 0, 2, 1, then the
    // sign, and the tail "-120" is written. 24 places hold any 64-bit number with its sign.
    char digits[24];
    size_t at = sizeof(digits);
    const bool negative = value < 0;
    // Negated as unsigned, because the smallest long long has no positive counterpart.
    unsigned long long rest = negative ? 0ULL - static_cast<unsigned long long>(value) : value;
    do {
        digits[--at] = static_cast<char>('0' + rest % 10);
        rest /= 10;
    } while (rest != 0);
    if (negative) {
        digits[--at] = '-';
    }
    WriteAll(fd, digits + at, sizeof(digits) - at);
}

void CopyFile(int fd, const char* path) noexcept
{
    const int source = open(path, O_RDONLY | O_CLOEXEC);
    if (source < 0) {
        return;
    }
    char buffer[4096];
    for (;;) {
        const ssize_t got = read(source, buffer, sizeof(buffer));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        WriteAll(fd, buffer, static_cast<size_t>(got));
    }
    close(source);
}

// The C library's fork runs its fork handlers and takes the allocator's
// locks, which the crashed thread may hold; the bare system call does not.
void StartReportProcess(const Armed& armed) noexcept
{
    const long child = syscall(SYS_fork);
    // The parent gets the child's number, or -1 when the fork failed, and returns either way; the
    // child alone goes on.
    if (child != 0) {
        return;
    }
    // The handler's mask, with the fatal signal blocked, would outlive exec.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    // Clears close-on-exec in the child's own descriptor table, so the file survives execve under
    // the same number; the parent's flag stays set.
    fcntl(armed.fd, F_SETFD, 0);
    execve(armed.program.c_str(), armed.argv.data(), environ);
    // Reached only when execve failed. The child must not return into the handler or run the exit
    // handlers copied from the parent.
    _exit(127);
}

bool ParseHex(const std::string& text, std::uintptr_t& value)
{
    // Two digits a byte at most, so the value cannot overflow: "1f" gives 1 * 16 + 15 = 31.
    if (text.empty() || text.size() > 2 * sizeof(std::uintptr_t)) {
        return false;
    }
    value = 0;
    for (const char c : text) {
        const int digit = std::isdigit(static_cast<unsigned char>(c)) != 0 ? c - '0'
                          : (c >= 'a' && c <= 'f')                         ? c - 'a' + 10
                          : (c >= 'A' && c <= 'F')                         ? c - 'A' + 10
                                                                           : -1;
        if (digit < 0) {
            return false;
        }
        value = value * 16 + static_cast<unsigned>(digit);
    }
    return true;
}

std::string Demangled(const std::string& name)
{
    int status = 0;
    // The demangler returns a malloc buffer, hence free as the deleter. A plain C name such as
    // "main" is not mangled, fails and is returned as it is.
    const std::unique_ptr<char, decltype(&std::free)> plain(abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status),
                                                            &std::free);
    return status == 0 && plain != nullptr ? std::string(plain.get()) : name;
}

// "module(function+0x1f) [0x55d0c0de]", "module(+0x1f) [0x…]" or "[0x…]".
std::optional<Frame> ParseFrame(const std::string& line)
{
    const size_t bracket = line.rfind('[');
    // The bracket must be known to exist before compare(), which throws for a position past the
    // end.
    if (line.empty() || line.back() != ']' || bracket == std::string::npos || line.compare(bracket, 3, "[0x") != 0) {
        return std::nullopt;
    }
    Frame frame;
    // Drops "[0x" in front and "]" behind: "[0x55d0]" has 8 characters and its bracket at 0, so 8
    // - 0 - 4 = 4 digits remain, "55d0".
    if (!ParseHex(line.substr(bracket + 3, line.size() - bracket - 4), frame.address)) {
        return std::nullopt;
    }
    std::string place = line.substr(0, bracket);
    while (!place.empty() && place.back() == ' ') {
        place.pop_back();
    }
    // Searched from the end, since a module's path may hold parentheses of its own. An empty place
    // has none, so back() is not reached for it.
    const size_t paren = place.rfind('(');
    if (paren == std::string::npos || place.back() != ')') {
        frame.module = place;
        return frame;
    }
    frame.module = place.substr(0, paren);
    const std::string inside = place.substr(paren + 1, place.size() - paren - 2);
    const size_t plus = inside.rfind('+');
    // With no '+', substr takes the whole text and the offset stays empty; for "+0x1f" the name is
    // empty and the offset "0x1f".
    frame.function = Demangled(inside.substr(0, plus));
    if (plus != std::string::npos) {
        frame.offset = inside.substr(plus + 1);
    }
    return frame;
}

// One line of the process map: "start-end perms offset dev inode path".
// Files mapped only as data (fonts, caches) are not modules and fall out
// later; the executable mark says which are.
void AddMapping(const std::string& line, std::vector<Module>& modules, std::vector<bool>& executable,
                std::map<std::string, size_t>& byPath)
{
    std::istringstream fields(line);
    std::string range, perms, offset, device, inode, path;
    fields >> range >> perms >> offset >> device >> inode;
    // The rest of the line, so that a path with spaces stays whole.
    std::getline(fields >> std::ws, path);
    const size_t dash = range.find('-');
    std::uintptr_t start = 0;
    std::uintptr_t end = 0;
    // Anonymous memory has no path and entries such as [stack] do not start with a slash; neither
    // belongs to a module file.
    if (path.empty() || path[0] != '/' || dash == std::string::npos || !ParseHex(range.substr(0, dash), start) ||
        !ParseHex(range.substr(dash + 1), end) || end < start) {
        return;
    }
    // A path seen before keeps its first index, so its mappings merge into one module;
    // `executable` grows in step with `modules`.
    const auto [at, added] = byPath.emplace(path, modules.size());
    if (added) {
        modules.push_back({path, start, end - start});
        executable.push_back(false);
    }
    if (perms.find('x') != std::string::npos) {
        executable[at->second] = true;
    }
    Module& module = modules[at->second];
    // Taken before the address moves, since it needs the old start. 0x1000-0x2000 joined by
    // 0x2000-0x5000 gives address 0x1000 and size 0x4000.
    const std::uintptr_t last = std::max(module.address + module.size, end);
    module.address = std::min(module.address, start);
    module.size = last - module.address;
}

}  // namespace

bool Arm(const std::string& program, const std::vector<std::string>& arguments, std::string& error)
{
    Armed& armed = ArmedState();
    if (armed.fd >= 0) {
        close(armed.fd);
    }
    // Disarmed first, so that a failure below leaves no old descriptor or arguments behind.
    armed = Armed{};
    const int fd = memfd_create("tavorin-crash", MFD_CLOEXEC);
    if (fd < 0) {
        error = std::string("no memory file for the crash report: ") + std::strerror(errno);
        return false;
    }
    armed.program = program;
    armed.arguments = arguments;
    armed.arguments.push_back(std::to_string(fd));
    // Runs after the last push_back to `arguments`: a reallocation would move the strings the
    // pointers refer to.
    for (std::string& argument : armed.arguments) {
        armed.argv.push_back(argument.data());
    }
    armed.argv.push_back(nullptr);
    // The first walk loads the unwinder, which allocates: not in the handler.
    void* frames[2];
    backtrace(frames, 2);
    armed.fd = fd;
    return true;
}

void RecordCrash() noexcept
{
    const Armed& armed = ArmedState();
    if (armed.fd < 0) {
        return;
    }
    // exchange() returns the old value, so exactly one thread gets past this. The loop is needed
    // because pause() returns after any handled signal.
    if (crashTaken.exchange(true)) {
        for (;;) {
            pause();
        }
    }
    const int fd = armed.fd;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    WriteText(fd, kHeader);
    WriteText(fd, "\ntime ");
    WriteNumber(fd, now.tv_sec);
    WriteText(fd, "\nframes\n");
    void* frames[kMaxFrames];
    // Writes one line a frame straight to the descriptor; backtrace_symbols would allocate its
    // result.
    backtrace_symbols_fd(frames, backtrace(frames, kMaxFrames), fd);
    WriteText(fd, "modules\n");
    CopyFile(fd, "/proc/self/maps");
    // Written last, so that ParseRecord can tell a record that broke off.
    WriteText(fd, "end\n");
    StartReportProcess(armed);
}

std::optional<Record> ParseRecord(const std::string& text, std::string& error)
{
    std::istringstream lines(text);
    std::string line;
    if (!std::getline(lines, line) || line != kHeader) {
        error = "not a crash record";
        return std::nullopt;
    }
    Record record;
    if (!std::getline(lines, line) || line.rfind("time ", 0) != 0) {
        error = "crash record without its time";
        return std::nullopt;
    }
    try {
        size_t used = 0;
        record.time = static_cast<std::time_t>(std::stoll(line.substr(5), &used));
        // stoll stops at the first character it cannot use: "12x" uses 2 of 3 and is refused here.
        if (used != line.size() - 5) {
            throw std::invalid_argument(line);
        }
    } catch (const std::exception&) {
        error = "crash record with a bad time: " + line;
        return std::nullopt;
    }
    if (!std::getline(lines, line) || line != "frames") {
        error = "crash record without its stack";
        return std::nullopt;
    }
    // If the text ends before "modules", the next loop reads nothing, `ended` stays false and the
    // record counts as cut short.
    while (std::getline(lines, line) && line != "modules") {
        // A line that is no frame is skipped, so one odd line does not cost the whole report.
        if (std::optional<Frame> frame = ParseFrame(line)) {
            record.frames.push_back(*frame);
        }
    }
    std::map<std::string, size_t> byPath;
    std::vector<bool> executable;
    bool ended = false;
    while (!ended && std::getline(lines, line)) {
        ended = line == "end";
        if (!ended) {
            AddMapping(line, record.modules, executable, byPath);
        }
    }
    // Filtered only after the last line, because a file's executable mapping may follow its data
    // mappings.
    std::vector<Module> code;
    for (size_t index = 0; index < record.modules.size(); ++index) {
        if (executable[index]) {
            code.push_back(std::move(record.modules[index]));
        }
    }
    record.modules = std::move(code);
    if (!ended) {
        error = "crash record cut short";
        return std::nullopt;
    }
    return record;
}

std::optional<Record> ReadRecord(int fd, std::string& error)
{
    const off_t size = lseek(fd, 0, SEEK_END);
    // Checked before the string is allocated to this size.
    if (size < 0 || size > kMaxRecordBytes) {
        error = size < 0 ? std::string("crash record unreadable: ") + std::strerror(errno)
                         : "crash record of " + std::to_string(size) + " bytes, more than a record holds";
        return std::nullopt;
    }
    std::string text(static_cast<size_t>(size), '\0');
    size_t done = 0;
    while (done < text.size()) {
        // pread takes its own position, so the place where the writer left the shared file offset
        // does not matter.
        const ssize_t got = pread(fd, text.data() + done, text.size() - done, static_cast<off_t>(done));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            error = std::string("crash record unreadable: ") + (got < 0 ? std::strerror(errno) : "too short");
            return std::nullopt;
        }
        done += static_cast<size_t>(got);
    }
    return ParseRecord(text, error);
}

}  // namespace studio::crash
