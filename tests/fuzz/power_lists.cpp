// Fuzz target for the power-management payloads: the settings (first byte
// 0 or 2 modulo 4) and the capabilities (1 or 3), read from bytes (0 and 1)
// or from text (2 and 3); the rest is the payload. Checks: RoundTrip.h.
#include <cstddef>
#include <cstdint>

#include "RoundTrip.h"
#include "data/config/PowerManagementSettings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace tavorin;
    return fuzz::readOneOfTwo<fuzz::PayloadTraits<PowerManagementSettings>,
                              fuzz::PayloadTraits<PowerManagementCapabilities>>(data, size);
}
