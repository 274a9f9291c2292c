// Fuzz target for reading a forwarding buffer file back: the input is the
// file (written into a private folder), its first byte picks the piece
// size. The pieces must give the file back byte for byte, whatever it holds;
// appending it again with a small bound must keep the file within it.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "FuzzFolder.h"
#include "io/network/FileBuffer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using tavorin::FileBuffer;
    if (size < 1) {
        return 0;
    }
    static const bool entered = ::chdir(tavorin::fuzz::folder().c_str()) == 0;
    if (!entered) {
        __builtin_trap();
    }
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::ofstream(".1.buf", std::ios::binary | std::ios::trunc) << bytes;
    FileBuffer buffer(L"", 1, 4096);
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
    buffer.Append(text);
    if (buffer.Size() > 4096) {
        __builtin_trap();
    }
    buffer.Clear();
    return 0;
}
