// Fuzz target for the logging command group (see CommandGroup.h).
#include "CommandGroup.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return tavorin::fuzz::readGroupInput(3, data, size);
}
