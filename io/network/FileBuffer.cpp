/*
 * Appends text to a file and hands it back in chunks by offset. Once the file passes trimAbove,
 * its newer half is copied to a temporary file, in steps if trimPiece is set, while appends still
 * go to the old one. When the copy has caught up, it is renamed over the old file and its
 * descriptor takes over; offsets held by a caller then shift by the bytes returned as dropped.
 * `size` mirrors the open file's length and decides when a copy is complete.
 */
#include "io/network/FileBuffer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "data/Strings.h"
#include "dll/DebugLog.h"

namespace tavorin {

namespace {

// A slash is not among them, so a host cannot lead the file into another folder.
bool keptInName(wchar_t c)
{
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') || c == L'.' ||
           c == L'-' || c == L'_' || c == L':';
}

// Never follows a link and never waits for a FIFO's other end; anything but
// a regular file is closed again and refused.
int openRegular(const std::string& path, int flags, const std::wstring& fileName)
{
    const int fd = ::open(path.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0) {
        return fd;
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        TAVORIN_LOG(0, L"FileBuffer " << fileName << L" is not a regular file");
        // Set after close and the log line, which may change errno. Open goes by it and tries
        // again read-only just for EACCES and EROFS.
        errno = EINVAL;
        return -1;
    }
    // Reads and writes of a regular file do not block anyway.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

bool writeAll(int fd, const char* data, std::size_t size)
{
    // write may take only a part; the rest follows in the next round. On false some of the data
    // may already be in the file.
    while (size > 0) {
        const ssize_t done = ::write(fd, data, size);
        if (done < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data += done;
        size -= static_cast<std::size_t>(done);
    }
    return true;
}

// Reads at most `size` bytes at `offset`: fewer only at the end; -1 on an
// error.
ssize_t readAt(int fd, char* data, std::size_t size, std::uint64_t offset)
{
    std::size_t got = 0;
    while (got < size) {
        const ssize_t done = ::pread(fd, data + got, size - got, static_cast<off_t>(offset + got));
        if (done < 0 && errno == EINTR) {
            continue;
        }
        if (done < 0) {
            return -1;
        }
        if (done == 0) {
            break;
        }
        got += static_cast<std::size_t>(done);
    }
    return static_cast<ssize_t>(got);
}

// The first line start at or after `offset`; `offset` itself when no line
// feed follows (text without lines, as in binary mode).
std::uint64_t lineStartFrom(int fd, std::uint64_t offset)
{
    if (offset == 0) {
        return 0;
    }
    char piece[4096];
    // Starts one byte early, so that an offset already at a line start is kept: in "ab\ncd" offset
    // 3 finds the line feed at 2 and gives 3, while offset 4 finds none and stays 4.
    for (std::uint64_t at = offset - 1;;) {
        const ssize_t got = readAt(fd, piece, sizeof piece, at);
        if (got <= 0) {
            return offset;
        }
        const void* feed = std::memchr(piece, '\n', static_cast<std::size_t>(got));
        if (feed != nullptr) {
            return at + static_cast<std::uint64_t>(static_cast<const char*>(feed) - piece) + 1;
        }
        at += static_cast<std::uint64_t>(got);
    }
}

}  // namespace

std::string WireBytes(const std::wstring& text)
{
    std::string bytes(text.size(), '\0');
    for (std::size_t i = 0; i < text.size(); ++i) {
        bytes[i] = static_cast<char>(static_cast<unsigned char>(text[i] & 0xFF));
    }
    return bytes;
}

FileBuffer::FileBuffer(const std::wstring& host, std::uint32_t port, std::uint64_t trimAbove,
                       std::uint64_t trimPiece)
    : trimAbove(trimAbove), trimPiece(trimPiece)
{
    std::wstring safeHost = host;
    for (auto& c : safeHost) {
        if (!keptInName(c)) {
            c = L'_';
        }
    }
    fileName = safeHost + L"." + std::to_wstring(port) + L".buf";
    path = utils::wstr2str(fileName);
}

FileBuffer::~FileBuffer() { AbandonCopy(); }

FileBuffer::Descriptor& FileBuffer::Descriptor::operator=(Descriptor&& other) noexcept
{
    if (this != &other) {
        Reset(other.fd);
        other.fd = -1;
    }
    return *this;
}

void FileBuffer::Descriptor::Reset(int replacement)
{
    if (fd >= 0) {
        ::close(fd);
    }
    fd = replacement;
}

bool FileBuffer::Open(bool create) const
{
    if (file) {
        return true;
    }
    file.Reset(openRegular(path, O_RDWR | O_APPEND | (create ? O_CREAT : 0), fileName));
    if (!file && (errno == EACCES || errno == EROFS)) {
        // What an earlier run kept is still replayed; appends fail, each
        // with its log line.
        const int refused = errno;
        file.Reset(openRegular(path, O_RDONLY, fileName));
        // When the second try fails too, the reason of the first is the one the caller logs.
        errno = file ? errno : refused;
    }
    struct stat status {};
    if (!file || ::fstat(file.Get(), &status) != 0) {
        file.Reset();
        return false;
    }
    size = static_cast<std::uint64_t>(status.st_size);
    return true;
}

std::uint64_t FileBuffer::Append(const std::wstring& text) { return Append(WireBytes(text)); }

std::uint64_t FileBuffer::Append(const std::string& bytes)
{
    if (!Open(true)) {
        TAVORIN_LOG(0, L"FileBuffer " << fileName << L" cannot be opened: " << utils::str2wstr(std::strerror(errno))
                                      << L", lost bytes=" << bytes.size());
        return 0;
    }
    // In pieces of one trim piece at most, so that none takes the file
    // further past its bound.
    const std::size_t most = trimPiece == 0 ? bytes.size() : static_cast<std::size_t>(trimPiece);
    std::uint64_t dropped = 0;
    // An empty text never enters the loop, which matters with trimPiece 0, where the step would be
    // 0 as well.
    for (std::size_t at = 0; at < bytes.size(); at += most) {
        dropped += AppendPiece(bytes.data() + at, std::min(most, bytes.size() - at));
    }
    return dropped;
}

std::uint64_t FileBuffer::AppendPiece(const char* data, std::size_t count)
{
    // Comes before the write because it makes room for it: when this ends the trim, `file` is
    // already the shorter copy and the data goes there.
    std::uint64_t dropped = copy ? CopyAhead(count) : 0;
    if (!writeAll(file.Get(), data, count)) {
        TAVORIN_LOG(0, L"FileBuffer " << fileName << L" cannot be written: " << utils::str2wstr(std::strerror(errno))
                                      << L", lost bytes=" << count);
        // What part of it went in is the file's now.
        struct stat status {};
        // CopyStep copies up to `size`, so it must match the real length after a partial write.
        if (::fstat(file.Get(), &status) == 0) {
            size = static_cast<std::uint64_t>(status.st_size);
        }
        return dropped;
    }
    size += count;
    // A trim under way goes on in its own steps, and takes this text along.
    if (copy || size <= trimAbove) {
        return dropped;
    }
    // With trimAbove 1000 and size 1010 the search for a line start begins at 510, so about the
    // last 500 bytes are kept. The first piece is copied at once; with trimPiece 0 that is the
    // whole copy.
    if (StartCopy(lineStartFrom(file.Get(), size - trimAbove / 2))) {
        dropped += TrimStep();
    }
    return dropped;
}

std::uint64_t FileBuffer::CopyAhead(std::size_t count)
{
    const std::uint64_t limit = trimAbove + trimPiece;
    const std::uint64_t left = size - copy->at;
    // This append would use up the room, so the trim is finished first. Past this test room is
    // greater than count, hence never 0 in the division below.
    if (size + count >= limit) {
        return Trim(0);
    }
    // As much of what is left as the bytes take of the room left: the copy
    // ends before the room does.
    const std::uint64_t room = limit - size;
    // Rounded up, so that a small share does not become 0, which would mean copying all. With a
    // limit of 1100, size 1010, 500 bytes left and 30 to come, room is 90 and 167 bytes are
    // copied.
    return Trim((left * count + room - 1) / room);
}

std::uint64_t FileBuffer::TrimStep() { return copy ? Trim(trimPiece) : 0; }

std::uint64_t FileBuffer::Trim(std::uint64_t most)
{
    const std::uint64_t dropped = CopyStep(most);
    if (dropped != 0) {
        TAVORIN_LOG(-1, L"FileBuffer " << fileName << L" above " << trimAbove << L" bytes, dropped the oldest="
                                       << dropped);
    }
    return dropped;
}

bool FileBuffer::StartCopy(std::uint64_t from)
{
    // One copy at a time: DropFront during a trim gives up the trim's copy. The file still has its
    // front then, so `from` counts from there.
    AbandonCopy();
    if (!Open(false)) {
        return false;
    }
    // A new name of our own (O_EXCL, mode 0600): nothing planted there is
    // written through.
    std::string temporary = path + ".XXXXXX";
    // This descriptor later serves as `file`, hence O_APPEND.
    Descriptor to(::mkostemp(temporary.data(), O_APPEND | O_CLOEXEC));
    if (!to) {
        return false;
    }
    copy = Copy{temporary, std::move(to), from, from};
    return true;
}

std::uint64_t FileBuffer::CopyStep(std::uint64_t most)
{
    std::vector<char> piece(65536);
    bool failed = false;
    // `size` may have grown since the last step: text appended meanwhile is part of what is left
    // to copy.
    for (std::uint64_t done = 0; copy->at < size && (most == 0 || done < most);) {
        const std::uint64_t want = std::min<std::uint64_t>({piece.size(), size - copy->at,
                                                            most == 0 ? piece.size() : most - done});
        const ssize_t got = readAt(file.Get(), piece.data(), static_cast<std::size_t>(want), copy->at);
        // An early end of the file counts as a failure too; otherwise the loop would never get
        // further.
        if (got <= 0 || !writeAll(copy->to.Get(), piece.data(), static_cast<std::size_t>(got))) {
            failed = true;
            break;
        }
        copy->at += static_cast<std::uint64_t>(got);
        done += static_cast<std::uint64_t>(got);
    }
    const bool ended = !failed && copy->at >= size;
    if (failed || (ended && ::rename(copy->temporary.c_str(), path.c_str()) != 0)) {
        TAVORIN_LOG(0, L"FileBuffer " << fileName << L" could not be rewritten: "
                                      << utils::str2wstr(std::strerror(errno)));
        AbandonCopy();
        return 0;
    }
    if (!ended) {
        return 0;
    }
    const std::uint64_t dropped = copy->from;
    // The move closes the old file, whose name already belongs to the copy. With 1010 bytes and a
    // copy from 512 the size becomes 498.
    file = std::move(copy->to);
    size -= dropped;
    copy.reset();
    return dropped;
}

void FileBuffer::AbandonCopy()
{
    if (copy) {
        ::unlink(copy->temporary.c_str());
        copy.reset();
    }
}

bool FileBuffer::EndLastLine()
{
    const std::uint64_t known = Size();
    char last = '\n';
    // Without a byte in the file there is no last line, and known - 1 would wrap around.
    if (known == 0 || !Open(false) || ::pread(file.Get(), &last, 1, static_cast<off_t>(known - 1)) != 1 ||
        last == '\n') {
        return false;
    }
    Append(std::string("\n"));
    return true;
}

void FileBuffer::DropFront(std::uint64_t bytes)
{
    // Copies the remainder in one go. `bytes` may be at most the file's size; if equal, an empty
    // file takes its place.
    if (bytes > 0 && StartCopy(bytes)) {
        CopyStep(0);
    }
}

std::uint64_t FileBuffer::Size() const
{
    if (file) {
        return size;
    }
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) {
        TAVORIN_LOG(1, L"FileBuffer " << fileName << L" does not exist");
        return 0;
    }
    if (!S_ISREG(status.st_mode)) {
        TAVORIN_LOG(0, L"FileBuffer " << fileName << L" is not a regular file");
        return 0;
    }
    return static_cast<std::uint64_t>(status.st_size);
}

std::uint64_t FileBuffer::ReadChunk(std::uint64_t offset, std::size_t most, std::wstring& text) const
{
    std::string bytes;
    const std::uint64_t taken = ReadChunk(offset, most, bytes);
    for (const char byte : bytes) {
        text.push_back(static_cast<wchar_t>(static_cast<unsigned char>(byte)));
    }
    return taken;
}

std::uint64_t FileBuffer::ReadChunk(std::uint64_t offset, std::size_t most, std::string& bytes) const
{
    // Size comes first, so that an absent file ends here without an attempt to open it. The second
    // look at `size` uses the length found on opening and keeps size - offset from wrapping.
    if (most == 0 || Size() <= offset || !Open(false) || size <= offset) {
        return 0;
    }
    std::string piece(static_cast<std::size_t>(std::min<std::uint64_t>(most, size - offset)), '\0');
    const ssize_t got = readAt(file.Get(), &piece[0], piece.size(), offset);
    piece.resize(got < 0 ? 0 : static_cast<std::size_t>(got));
    const std::size_t feed = piece.rfind('\n');
    // Only a full chunk is cut back to its last line feed: with most 8, "ab\ncdefg" yields "ab\n"
    // and 3, and the caller goes on at offset 3. A shorter piece goes out whole, as does a full
    // one without a line feed.
    if (piece.size() == most && feed != std::string::npos) {
        piece.resize(feed + 1);
    }
    bytes += piece;
    return piece.size();
}

void FileBuffer::Clear()
{
    // A copy left alive could be renamed into place by a later step and bring the text back.
    AbandonCopy();
    file.Reset();
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
        TAVORIN_LOG(0, L"boost::remove failed: " << utils::str2wstr(std::strerror(errno)));
    }
}

}  // namespace tavorin
