// Fuzz target for the remote console: a peer's bytes arrive in chunks (the
// first input byte picks their size), are cut into lines and run as
// commands, with the library calls recorded by a stub so that nothing is
// opened, sent or started; the whole input also goes to the use options.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "io/network/StreamReader.h"
#include "support/RecordingConsoleLibrary.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace tavorin;
    if (size < 1) {
        return 0;
    }
    static const auto library = std::make_shared<test::RecordingConsoleLibrary>();
    library->calls.clear();
    const auto console = std::make_shared<StreamReader>(nullptr, nullptr, L"", library);
    const std::size_t chunk = data[0] % 64 + 1;
    for (std::size_t offset = 1; offset < size; offset += chunk) {
        console->TakeBytes(std::vector<std::uint8_t>(data + offset, data + std::min(size, offset + chunk)));
    }
    // One character per byte, as the console reads them.
    console->ParseUseSettings(std::wstring(data + 1, data + size));
    return 0;
}
