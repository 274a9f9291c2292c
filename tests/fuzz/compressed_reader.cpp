// Fuzz target for reading compressed log files: the input is stored under a
// ".gz", a ".bz2" and a ".z" name and read back through DecompressedReader.
// Corrupt or cut data may only show as the stream's error state or a
// standard exception.
#include <unistd.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <string>

#include "FuzzFolder.h"
#include "io/CompressStream.h"

namespace {

using tavorin::fuzz::folder;

void readThrough(const std::string& name, const std::uint8_t* data, std::size_t size)
{
    {
        std::ofstream file(name, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    try {
        tavorin::DecompressedReader reader(std::wstring(name.begin(), name.end()), std::ios_base::in);
        std::array<char, 4096> buffer{};
        while (reader.read(buffer.data(), buffer.size()) || reader.gcount() > 0) {
        }
        reader.Close();
    } catch (const std::exception&) {
        // A corrupt stream is reported to the reader's caller.
    }
    ::unlink(name.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    for (const char* suffix : {"/in.gz", "/in.bz2", "/in.z"}) {
        readThrough(folder() + suffix, data, size);
    }
    return 0;
}
