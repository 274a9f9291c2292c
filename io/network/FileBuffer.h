// Text a forwarding endpoint keeps on disk while no peer can take it: the
// file "<host>.<port>.buf" in the current directory. The peers present when
// the next text is sent get all of it, chunk by chunk; only a file that grows
// past its bound loses its oldest lines, so that an absent peer cannot fill
// the disk. The file stays open from its first use to its end, so that an
// append costs one write.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tavorin {

// The text's characters as the bytes that go on the wire: each one's low 8 bits.
std::string WireBytes(const std::wstring& text);

class FileBuffer {
public:
    static constexpr std::uint64_t kTrimAbove = 64ULL << 20;

    // Touches no file. Host characters other than ASCII letters, digits,
    // ".", "-", "_" and ":" become "_" in the name. Above `trimAbove` bytes
    // an append keeps the whole lines of the last half; it copies at most
    // `trimPiece` bytes of them itself (all with 0), TrimStep the rest.
    // Appends never take the file past `trimAbove` + `trimPiece`: while a
    // trim is under way each copies ahead of the steps as far as that needs.
    FileBuffer(const std::wstring& host, std::uint32_t port, std::uint64_t trimAbove = kTrimAbove,
               std::uint64_t trimPiece = 0);
    // Removes the copy of a trim under way.
    ~FileBuffer();
    FileBuffer(const FileBuffer&) = delete;
    FileBuffer& operator=(const FileBuffer&) = delete;

    // Appends the text's characters as bytes (low 8 bits); a file that
    // cannot be opened or written loses the text with a log line. Returns
    // the bytes the trims that ended here dropped from the front, so that
    // offsets into the file can follow: 0 without one.
    std::uint64_t Append(const std::wstring& text);
    std::uint64_t Append(const std::string& bytes);
    // A trim's copy is under way: until it ends, the file keeps its front
    // and takes appends as before.
    bool Trimming() const { return copy.has_value(); }
    // Copies the next piece of a trim under way; the bytes dropped from the
    // front when that ended it, else 0.
    std::uint64_t TrimStep();
    // 0 when missing or not a regular file (a symbolic link is not one).
    std::uint64_t Size() const;
    // Appends to `text` at most `most` bytes from `offset`, ending after a
    // line feed when one is among them; returns the bytes taken, 0 at the end.
    std::uint64_t ReadChunk(std::uint64_t offset, std::size_t most, std::wstring& text) const;
    std::uint64_t ReadChunk(std::uint64_t offset, std::size_t most, std::string& bytes) const;
    // Ends a last line that has no line feed with one; true when it did.
    bool EndLastLine();
    // Forgets the first `bytes` bytes (those a peer has already got).
    void DropFront(std::uint64_t bytes);
    // Deletes the file.
    void Clear();

    const std::wstring& FileName() const { return fileName; }

private:
    // Closes on scope exit.
    class Descriptor {
    public:
        explicit Descriptor(int fd = -1) : fd(fd) {}
        ~Descriptor() { Reset(); }
        Descriptor(Descriptor&& other) noexcept : fd(other.fd) { other.fd = -1; }
        Descriptor& operator=(Descriptor&& other) noexcept;
        Descriptor(const Descriptor&) = delete;
        Descriptor& operator=(const Descriptor&) = delete;
        int Get() const { return fd; }
        explicit operator bool() const { return fd >= 0; }
        void Reset(int replacement = -1);

    private:
        int fd;
    };
    // A new file that gets what follows the first `from` bytes, and then
    // takes the file's place.
    struct Copy {
        std::string temporary;
        Descriptor to;
        std::uint64_t from = 0;
        std::uint64_t at = 0;  // copied up to here
    };
    // The open file, opened now when it is not (created when `create`);
    // false when it cannot be.
    bool Open(bool create) const;
    // One piece of an append; the bytes a trim that ended dropped.
    std::uint64_t AppendPiece(const char* data, std::size_t count);
    // Copies of a trim under way as much as keeps the file within its
    // bound after `count` more bytes; the bytes dropped when that ended it.
    std::uint64_t CopyAhead(std::size_t count);
    // A step of the trim under way (see CopyStep) that tells its end.
    std::uint64_t Trim(std::uint64_t most);
    bool StartCopy(std::uint64_t from);
    // Copies at most `most` bytes (all with 0); at the end the copy takes
    // the file's place and the bytes it dropped are returned, else 0 (also
    // when it failed: the file then stays as it was).
    std::uint64_t CopyStep(std::uint64_t most);
    void AbandonCopy();

    std::wstring fileName;
    std::string path;
    std::uint64_t trimAbove;
    std::uint64_t trimPiece;
    // Kept open by reads as well: both are what the file is for.
    mutable Descriptor file;
    mutable std::uint64_t size = 0;  // of the open file
    std::optional<Copy> copy;
};

}  // namespace tavorin
