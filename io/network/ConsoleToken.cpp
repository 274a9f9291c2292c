/*
 * Makes a random token, writes it to a private file and keeps a copy in memory, against which
 * Matches compares a received line. EnsureCreated ties the steps together: DefaultPlace picks the
 * folder and Create fills the file there. Until a Create has succeeded, Matches refuses every
 * line. The copy in memory is guarded by tokenMutex.
 */
#include "io/network/ConsoleToken.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "data/Strings.h"
#include "dll/DebugLog.h"

namespace tavorin {

namespace {

constexpr std::size_t kTokenBytes = 32;

std::mutex tokenMutex;
std::string currentToken;

bool randomBytes(std::uint8_t* data, std::size_t size)
{
    while (size > 0) {
        // getrandom may deliver fewer bytes than asked or be interrupted by a signal, so the loop
        // goes on with the rest until the buffer is full.
        const ssize_t got = ::getrandom(data, size, 0);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data += got;
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

// Owned by the user and closed to everyone else.
bool privateFolder(const std::string& path, unsigned uid)
{
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == uid &&
           (status.st_mode & 077) == 0;
}

bool failed(const std::string& path, const char* what)
{
    TAVORIN_LOG(0, L"Console token " << utils::str2wstr(path) << L": " << utils::str2wstr(what) << L": "
                                     << utils::str2wstr(std::strerror(errno)));
    return false;
}

}  // namespace

bool ConsoleToken::Create(const std::string& path)
{
    std::uint8_t bytes[kTokenBytes];
    if (!randomBytes(bytes, sizeof bytes)) {
        return failed(path, "no random bytes");
    }
    static const char kDigits[] = "0123456789abcdef";
    std::string token;
    for (const std::uint8_t byte : bytes) {
        // Two digits a byte, high half first: 0xA7 becomes "a7", and 32 bytes make 64 characters.
        token.push_back(kDigits[byte >> 4]);
        token.push_back(kDigits[byte & 0xF]);
    }
    // Beside the target, since rename cannot move a file to another file system.
    std::string temporary = path + ".XXXXXX";
    // mkstemp opens with O_EXCL and mode 0600.
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
        return failed(path, "cannot create");
    }
    const std::string line = token + "\n";
    const bool written = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    if (::close(fd) != 0 || !written) {
        ::unlink(temporary.c_str());
        return failed(path, "cannot write");
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return failed(path, "cannot move into place");
    }
    // Taken over only now that the file is in place: a failure above leaves the earlier token
    // valid.
    const std::lock_guard<std::mutex> lock(tokenMutex);
    currentToken = token;
    return true;
}

bool ConsoleToken::Matches(const std::wstring& line)
{
    const std::lock_guard<std::mutex> lock(tokenMutex);
    if (currentToken.empty() || line.size() != currentToken.size()) {
        return false;
    }
    // Every character compared, so the time taken tells nothing.
    unsigned difference = 0;
    for (std::size_t at = 0; at < line.size(); ++at) {
        // Compared at full width, so that a character above 0xFF cannot pass for its low byte:
        // 0x161 against 'a' (0x61) leaves 0x100.
        difference |= static_cast<unsigned>(line[at]) ^ static_cast<unsigned char>(currentToken[at]);
    }
    return difference == 0;
}

std::string ConsoleToken::DefaultPlace(const char* runtimeDir, unsigned uid, const std::string& tmpRoot)
{
    if (runtimeDir != nullptr && *runtimeDir == '/' && privateFolder(runtimeDir, uid)) {
        return std::string(runtimeDir) + "/tavorin-console-token";
    }
    const std::string folder = tmpRoot + "/tavorin-" + std::to_string(uid);
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        failed(folder, "cannot create");
        return {};
    }
    // Also reached when the name existed before, whoever made it. lstat in privateFolder does not
    // follow a link, so a link in the folder's place is refused too.
    if (!privateFolder(folder, uid)) {
        TAVORIN_LOG(0, L"Console token: " << utils::str2wstr(folder) << L" is not a folder of this user alone");
        return {};
    }
    return folder + "/console-token";
}

bool ConsoleToken::EnsureCreated()
{
    // Runs once, with other callers waiting for it; a failure is kept as well, so this run makes
    // no second try.
    static const bool created = [] {
        const std::string place = DefaultPlace(std::getenv("XDG_RUNTIME_DIR"), ::geteuid());
        if (place.empty() || !Create(place)) {
            return false;
        }
        TAVORIN_LOG(-1, L"Console token written to " << utils::str2wstr(place));
        return true;
    }();
    return created;
}

}  // namespace tavorin
