// Fuzz target for the flash record parser: the first byte is the position of
// the type byte, the rest the record; the same bytes are also rendered as a
// gyroscope bias table. Nothing may be read outside the record.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "data/FlashFile.h"
#include "data/TransformSample.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) {
        return 0;
    }
    const std::vector<std::uint8_t> record(data + 1, data + size);
    tavorin::TransformSample ts(L"fuzz.tvlog", tavorin::CONNECTION_UNKNOWN);
    const tavorin::FlashFile parsed(record, data[0] % 8, ts, 1);
    parsed.parseGyroBiasTable(record.data(), record.size());
    return 0;
}
