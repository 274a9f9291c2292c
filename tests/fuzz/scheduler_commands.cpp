// Fuzz target for the scheduler commands (checks: CommandGroup.h). A text
// may hold a name its item cannot carry and a name its text form cannot
// carry: items settle after one round, texts may be refused.
#include <cstddef>
#include <cstdint>

#include "CommandGroup.h"
#include "data/command/SchedulerCommands.h"

namespace {

using namespace tavorin;

const fuzz::CommandGroup& group()
{
    static const fuzz::CommandGroup group = [] {
        fuzz::CommandGroup scheduler{&SchedulerCommand::Parse, &SchedulerCommand::Parse, {}};
        scheduler.textRefused = [](const TavorinCommand&) { return true; };
        scheduler.itemSettlesAfterOneRound = true;
        scheduler.textSettlesAfterOneRound = true;
        return scheduler;
    }();
    return group;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return fuzz::readOne(group(), data, size);
}
