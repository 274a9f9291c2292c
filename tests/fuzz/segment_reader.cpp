// Fuzz target for the segment reader: the first byte picks the kind of file
// name and whether the magic is demanded, the rest is the file. Reading may
// only end with false or a std::runtime_error.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "FuzzFolder.h"
#include "data/BinaryReader.h"

using tavorin::fuzz::folder;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) {
        return 0;
    }
    static const char* const names[] = {"/log.tvlog", "/capture.dump", "/CONFIG.CFG", "/flash.bin", "/log.tvlog.gz"};
    const std::string name = folder() + names[data[0] % 5];
    const bool expectMagic = (data[0] & 0x80) != 0;
    {
        std::ofstream file(name, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
    }
    try {
        tavorin::BinaryReader reader(std::wstring(name.begin(), name.end()), expectMagic);
        std::vector<std::uint8_t> segment;
        std::uint64_t skipped = 0;
        bool prefix = false;
        while (reader.ReadSegment(segment, prefix, skipped)) {
            if (segment.empty() || skipped > reader.GetFileSize()) {
                std::abort();
            }
            prefix = !prefix;
        }
    } catch (const std::runtime_error&) {
    }
    unlink(name.c_str());
    return 0;
}
