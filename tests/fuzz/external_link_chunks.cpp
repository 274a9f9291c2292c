// Fuzz target for the external link's receive side: the bytes reach the
// reader the link hands out, in chunks (LinkChunks.h).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "LinkChunks.h"
#include "io/ExternalConnHandler.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace tavorin;
    if (size < 1) {
        return 0;
    }
    std::shared_ptr<ExternalConnReader> reader;
    {
        fuzz::ChunkedLink<ExternalConnHandler> fed(ConnectionSettings(L"fuzzed-external", CONNECTION_EXTERNAL));
        reader = fed.Get().GetSettings().externalConnSettings.reader;
        fed.Feed(data, size, [&reader](const std::vector<std::uint8_t>& bytes) { reader->Receive(bytes); });
    }
    // The link is gone: the reader it left behind does nothing.
    reader->Receive(std::vector<std::uint8_t>(data, data + size));
    return 0;
}
