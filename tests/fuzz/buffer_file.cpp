// Fuzz target for reading a forwarding buffer file back: the input is the
// file (written into a private folder), its first byte picks the piece
// size. The pieces must give the file back byte for byte, whatever it holds;
// appending it again with a small bound must keep the newest bytes from a
// line start and tell how many it dropped.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

#include "FuzzFolder.h"
#include "io/network/FileBuffer.h"

namespace {

constexpr std::uint64_t kBound = 4096;

// The buffer file lies in the working directory, so the private folder is
// entered for one input only: libFuzzer keeps its corpus and artifacts by the
// paths it was given, which may be relative.
class InFolder {
public:
    explicit InFolder(const std::string& folder) : back(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        if (back < 0 || ::chdir(folder.c_str()) != 0) {
            __builtin_trap();
        }
    }
    ~InFolder()
    {
        if (::fchdir(back) != 0) {
            __builtin_trap();
        }
        ::close(back);
    }
    InFolder(const InFolder&) = delete;
    InFolder& operator=(const InFolder&) = delete;

private:
    int back;
};

// What a trim of `text` keeps: from the first line start at or after the
// newest half of the bound, or from that point when no line feed follows.
std::size_t keptFrom(const std::string& text)
{
    if (text.size() <= kBound) {
        return 0;
    }
    const std::size_t cut = text.size() - kBound / 2;
    const std::size_t feed = text.find('\n', cut - 1);
    return feed == std::string::npos ? cut : feed + 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using tavorin::FileBuffer;
    if (size < 1) {
        return 0;
    }
    const InFolder inFolder(tavorin::fuzz::folder());
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::ofstream(".1.buf", std::ios::binary | std::ios::trunc) << bytes;
    FileBuffer buffer(L"", 1, kBound);
    const std::size_t piece = data[0] % 97 + 1;
    std::wstring text;
    std::uint64_t offset = 0;
    while (const std::uint64_t taken = buffer.ReadChunk(offset, piece, text)) {
        if (taken > piece) {
            __builtin_trap();
        }
        offset += taken;
    }
    if (text.size() != bytes.size()) {
        __builtin_trap();
    }
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        if (text[at] != static_cast<wchar_t>(static_cast<unsigned char>(bytes[at]))) {
            __builtin_trap();
        }
    }
    const std::string twice = bytes + bytes;
    const std::size_t kept = keptFrom(twice);
    if (buffer.Append(text) != kept) {
        __builtin_trap();
    }
    std::ifstream file(".1.buf", std::ios::binary);
    if (std::string(std::istreambuf_iterator<char>(file), {}) != twice.substr(kept)) {
        __builtin_trap();
    }
    buffer.Clear();
    return 0;
}
