#include "io/network/ConsoleToken.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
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
        token.push_back(kDigits[byte >> 4]);
        token.push_back(kDigits[byte & 0xF]);
    }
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
        difference |= static_cast<unsigned>(line[at]) ^ static_cast<unsigned char>(currentToken[at]);
    }
    return difference == 0;
}

}  // namespace tavorin
