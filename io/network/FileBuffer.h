// Text a forwarding endpoint keeps on disk while no peer can take it: the
// file "<host>.<port>.buf" in the current directory. Only its last 100000
// bytes are ever given back, so an append that leaves it above 200000 bytes
// trims its front to whole lines.
#pragma once

#include <cstdint>
#include <string>

namespace tavorin {

class FileBuffer {
public:
    static constexpr std::uint64_t kReplayBytes = 100000;
    static constexpr std::uint64_t kTrimAbove = 200000;

    // Touches no file. Host characters other than ASCII letters, digits,
    // ".", "-", "_" and ":" become "_" in the name.
    FileBuffer(const std::wstring& host, std::uint32_t port);

    // Appends the text's characters as bytes (low 8 bits); a file that
    // cannot be opened loses the text silently.
    void Append(const std::wstring& text);
    // 0 when missing or not a regular file (a symbolic link is not one).
    std::uint64_t Size() const;
    // Appends the kept lines, each with a line feed, empty lines dropped.
    void Read(std::wstring& text) const;
    // Deletes the file.
    void Clear();

    const std::wstring& FileName() const { return fileName; }

private:
    // Rewrites the file from the first whole line within its last bytes.
    void Trim(std::uint64_t size);

    std::wstring fileName;
    std::string path;
};

}  // namespace tavorin
