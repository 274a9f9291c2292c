// Fuzz target for the service command group (see CommandGroup.h), the
// status walks of both versions included.
#include "CommandGroup.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return tavorin::fuzz::readGroupInput(1, data, size);
}
