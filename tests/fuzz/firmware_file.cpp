// Fuzz target for the firmware update file, which comes from the user's
// disk: the first byte picks the reader. Even: the byte form after the magic,
// which must never read past the bytes, and which, once it parses, writes
// bytes that read back and write again unchanged. Odd: Intel HEX text, whose
// segments must survive their own byte form.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "data/FirmwareUpdateFile.h"

namespace {

using namespace tavorin;

void readFile(const std::vector<unsigned char>& bytes)
{
    FirmwareUpdateFile file;
    unsigned long position = 0;
    const bool parsed = file.ParseBytes(bytes, position);
    if (position > bytes.size()) {
        __builtin_trap();
    }
    if (!parsed) {
        return;
    }
    std::vector<unsigned char> written;
    file.GetBytes(written);
    FirmwareUpdateFile back;
    position = 0;
    if (!back.ParseBytes(written, position) || position != written.size()) {
        __builtin_trap();
    }
    std::vector<unsigned char> again;
    back.GetBytes(again);
    if (again != written) {
        __builtin_trap();
    }
}

void readHex(const std::string& text)
{
    std::istringstream stream(text);
    HexFile file;
    file.ReadText(stream);
    std::vector<unsigned char> written;
    file.GetBytes(written);
    HexFile back;
    unsigned long position = 0;
    if (!back.ParseBytes(written, position) || position != written.size() ||
        back.segments.size() != file.segments.size()) {
        __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) {
        return 0;
    }
    if (data[0] % 2 == 0) {
        readFile(std::vector<unsigned char>(data + 1, data + size));
    } else {
        readHex(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
    }
    return 0;
}
