// Fuzz target for the remote IO group (checks: CommandGroup.h); texts may
// hold any number of pin modes of any value, the pin modes still take two bytes.
#include <cstddef>
#include <cstdint>

#include "CommandGroup.h"
#include "data/command/RemoteIOCommands.h"

namespace {

using namespace tavorin;

void check(const TavorinCommand& command)
{
    std::vector<std::uint8_t> bytes;
    command.GetBytes(bytes);
    if (dynamic_cast<const RemoteIOportRequest*>(&command) != nullptr && bytes.size() != 2) {
        __builtin_trap();
    }
}

const fuzz::CommandGroup& group()
{
    static const fuzz::CommandGroup group{
        &RemoteIOCommand::Parse,
        &RemoteIOCommand::Parse,
        {
            &command::makeFromText<RemoteIOportRequest>,
            &command::makeFromText<RemoteIOportResponse>,
            &command::makeFromText<RemoteIOsetRequest>,
            &command::makeFromText<RemoteIOsetResponse>,
            &command::makeFromText<RemoteIOgetRequest>,
            &command::makeFromText<RemoteIOgetResponse>,
            &command::makeFromText<RemoteIOgetADCRequest>,
            &command::makeFromText<RemoteIOgetADCResponse>,
        },
        nullptr,
        &check,
    };
    return group;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return fuzz::readOne(group(), data, size);
}
