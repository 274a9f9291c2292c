// Fuzz target for configuration items. The first byte picks the presence
// field's firstLen (even: 5, as data items; odd: 7, as flash blocks), the
// rest is the item. Decoding never reads beyond the item and fails only with
// a runtime_error; what a container writes reads again as the same
// container, and its text form, copies and derived channel map can be
// taken.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "data/TavorinConfig.h"

namespace {

using tavorin::TavorinConfig;
using Bytes = std::vector<unsigned char>;

// What a container writes reads again as the same container: the same
// bytes, request arguments and records. (A presence field cut short reads
// as one without bits, which is written whole.)
void checkExact(const TavorinConfig& config, unsigned firstLen)
{
    const Bytes bytes = config.GetBytes();
    const TavorinConfig again(bytes, firstLen);
    if (again.GetBytes() != bytes || again.GetRequestData() != config.GetRequestData() ||
        again.ToReadableString(true) != config.ToReadableString(true)) {
        __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) {
        return 0;
    }
    const unsigned firstLen = data[0] % 2 == 0 ? 5 : 7;
    // An exact copy, so that a read beyond the item is caught.
    const Bytes item(data + 1, data + size);
    try {
        const TavorinConfig config(item, firstLen);
        checkExact(config, firstLen);
        config.GetChannelMap();
        config.GetLowestModulo();
        config.ToReadableString(false);
        config.ToReadableString(true);
        config.GetDeepCopy().GetChannelMap();
        TavorinConfig merged;
        merged.Merge(config);
        const TavorinConfig fromText(config.ToString());
        fromText.GetBytes();
    } catch (const std::runtime_error&) {
        // A record the text or byte form refuses.
    }
    return 0;
}
