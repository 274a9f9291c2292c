// Fuzz target for the IO configuration group (checks: CommandGroup.h).
#include <cstddef>
#include <cstdint>

#include "CommandGroup.h"
#include "data/command/IOConfigCommands.h"

namespace {

using namespace tavorin;

// The nodes send a byte more than the event writes.
bool refusedOnReturn(const TavorinCommand& command)
{
    // The cast gives null for every other command type, so this event alone may be refused.
    return dynamic_cast<const IOConfigTriggerOutputEvent*>(&command) != nullptr;
}

// Type 0 commands must write at least three bytes with the top bit of the first clear, so a
// two-byte result traps; other types need only write something. The empty test comes first because
// bytes[0] is read later in the same condition.
void check(const TavorinCommand& command)
{
    std::vector<std::uint8_t> bytes;
    command.GetBytes(bytes);
    if (bytes.empty() || (command.GetType() == 0 && (bytes.size() < 3 || (bytes[0] & 0x80) != 0))) {
        __builtin_trap();
    }
}

const fuzz::CommandGroup& group()
{
    // Built on the first input and reused by later ones. The values are positional, so their order
    // has to follow the members of CommandGroup.
    static const fuzz::CommandGroup group{
        &IOConfigCommand::Parse,
        &IOConfigCommand::Parse,
        {
            &command::makeFromText<IOConfigInputReadRequest>,
            &command::makeFromText<IOConfigInputReadResponse>,
            &command::makeFromText<IOConfigOutputWriteRequest>,
            &command::makeFromText<IOConfigOutputWriteResponse>,
            &command::makeFromText<IOConfigTriggerOutputForceRequest>,
            &command::makeFromText<IOConfigTriggerOutputForceResponse>,
            &command::makeFromText<IOConfigTriggerOutputEvent>,
            &command::makeFromText<IOConfigTriggerInputEvent>,
            &command::makeFromText<IOCommandUnsupportedResponse>,
        },
        &refusedOnReturn,
        &check,
    };
    return group;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return fuzz::readOne(group(), data, size);
}
