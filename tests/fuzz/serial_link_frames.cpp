// Fuzz target for the serial link's frame walk: the bytes reach
// HandleIncoming of a link that never opened a port, in chunks
// (LinkChunks.h).
#include <cstddef>
#include <cstdint>
#include <vector>

#include <boost/system/error_code.hpp>

#include "LinkChunks.h"
#include "io/SerialHandler.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace tavorin;
    if (size < 1) {
        return 0;
    }
    fuzz::ChunkedLink<SerialHandler> fed(ConnectionSettings(L"/dev/fuzzed-serial", CONNECTION_SERIAL));
    fed.Feed(data, size, [&fed](const std::vector<std::uint8_t>& bytes) {
        fed.Get().HandleIncoming(bytes, boost::system::error_code());
    });
    return 0;
}
