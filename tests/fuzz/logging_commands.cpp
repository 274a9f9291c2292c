// Fuzz target for the logging command group (checks: CommandGroup.h); a file
// name read from a text may hold a 0x00 its item cannot carry.
#include <cstddef>
#include <cstdint>

#include "CommandGroup.h"
#include "data/command/LoggingCommands.h"

namespace {

using namespace tavorin;

const fuzz::CommandGroup& group()
{
    static const fuzz::CommandGroup group = [] {
        fuzz::CommandGroup logging{
            &LoggingCommand::Parse,
            &LoggingCommand::Parse,
            {
                &command::makeFromText<LoggingStartResponse>,
                &command::makeFromText<LoggingGetFirstRequest>,
                &command::makeFromText<LoggingGetFirstResponse>,
                &command::makeFromText<LoggingStateResponse>,
                &command::makeFromText<LoggingReadRangeRequest>,
                &command::makeFromText<LoggingReadRangeResponse>,
                &command::makeFromText<LoggingOpenRequest>,
                &command::makeFromText<LoggingMonitoringModeRequest>,
            },
        };
        logging.itemSettlesAfterOneRound = true;
        logging.textSettlesAfterOneRound = true;
        return logging;
    }();
    return group;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return fuzz::readOne(group(), data, size);
}
