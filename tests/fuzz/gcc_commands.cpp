// Fuzz target for the group 7 dispatch (checks: CommandGroup.h). The text
// round may be refused: a calibration entry read from a text may hold more
// IDs than its count byte, and such an entry is not written.
#include <cstddef>
#include <cstdint>

#include "CommandGroup.h"
#include "data/command/GccCommands.h"
#include "dll/DebugLog.h"

namespace {

using namespace tavorin;

// The walk of a calibration table logs at a level shown by default; the
// lines are still composed, only not printed.
const bool silenced = [] {
    debug::SetDest(false, false, false);
    return true;
}();

const fuzz::CommandGroup& group()
{
    static const fuzz::CommandGroup group = [] {
        fuzz::CommandGroup gcc{&GCCCommand::Parse, &GCCCommand::Parse, {}};
        gcc.textRefused = [](const TavorinCommand&) { return true; };
        gcc.textSettlesAfterOneRound = true;
        return gcc;
    }();
    return group;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    (void)silenced;
    return fuzz::readOne(group(), data, size);
}
