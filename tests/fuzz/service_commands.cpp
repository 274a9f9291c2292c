// Fuzz target for the service command group (checks: CommandGroup.h), the
// status walks of both versions included; a time zone read from a text may
// hold a 0x00 its item cannot carry.
#include <cstddef>
#include <cstdint>

#include "CommandGroup.h"
#include "data/command/ServiceCommands.h"

namespace {

using namespace tavorin;

const fuzz::CommandGroup& group()
{
    static const fuzz::CommandGroup group = [] {
        fuzz::CommandGroup service{
            &ServiceCommand::Parse,
            &ServiceCommand::Parse,
            {
                &command::makeFromText<ServiceSetRTCRequest>,
                &command::makeFromText<ServiceGetUptimeResponse>,
                &command::makeFromText<ServiceSetTimeZoneRequest>,
                &command::makeFromText<ServiceSendEventRequest>,
                &command::makeFromText<ServiceRadioRequest>,
                &command::makeFromText<ServiceSetOperatingModeRequest>,
                &command::makeFromText<ServiceGetOperatingModeResponse>,
                &command::makeFromText<ServiceGetOperatingModeLevelsResponse>,
                &command::makeFromText<ServiceWakeOnRadioRequest>,
                &command::makeFromText<ServiceRebootResponse>,
            },
        };
        service.itemSettlesAfterOneRound = true;
        service.textSettlesAfterOneRound = true;
        return service;
    }();
    return group;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return fuzz::readOne(group(), data, size);
}
