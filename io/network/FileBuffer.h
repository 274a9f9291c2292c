// Text a forwarding endpoint keeps on disk while no peer can take it: the
// file "<host>.<port>.buf" in the current directory. The peers present when
// the next text is sent get all of it, chunk by chunk; only a file that grows
// past its bound loses its oldest lines, so that an absent peer cannot fill
// the disk.
#pragma once

#include <cstdint>
#include <string>

namespace tavorin {

class FileBuffer {
public:
    static constexpr std::uint64_t kTrimAbove = 64ULL << 20;

    // Touches no file. Host characters other than ASCII letters, digits,
    // ".", "-", "_" and ":" become "_" in the name. Above `trimAbove` bytes
    // an append keeps the whole lines of the last half.
    FileBuffer(const std::wstring& host, std::uint32_t port, std::uint64_t trimAbove = kTrimAbove);

    // Appends the text's characters as bytes (low 8 bits); a file that
    // cannot be opened loses the text with a log line. Returns the bytes
    // the bound dropped from the front, so that offsets into the file can
    // follow: 0 without a trim.
    std::uint64_t Append(const std::wstring& text);
    // 0 when missing or not a regular file (a symbolic link is not one).
    std::uint64_t Size() const;
    // Appends to `text` at most `most` bytes from `offset`, ending after a
    // line feed when one is among them; returns the bytes taken, 0 at the end.
    std::uint64_t ReadChunk(std::uint64_t offset, std::size_t most, std::wstring& text) const;
    // Ends a last line that has no line feed with one; true when it did.
    bool EndLastLine();
    // Forgets the first `bytes` bytes (those a peer has already got).
    void DropFront(std::uint64_t bytes);
    // Deletes the file.
    void Clear();

    const std::wstring& FileName() const { return fileName; }

private:
    // Rewrites the file with what follows its first `offset` bytes; false
    // when it stays as it was.
    bool KeepFrom(std::uint64_t offset);

    std::wstring fileName;
    std::string path;
    std::uint64_t trimAbove;
};

}  // namespace tavorin
