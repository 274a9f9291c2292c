// Fuzz target for the command envelope read from a received command item:
// it gives an envelope (maybe empty) or a runtime_error, never anything
// else. What an envelope writes reads back to the same bytes, and its text
// settles after one reading (a text form drops a name that is one escaped
// character, such as a lone double quote).
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "data/TavorinCommands.h"

namespace {

using tavorin::TavorinCommands;

void checkText(const TavorinCommands& envelope)
{
    try {
        const std::wstring once = TavorinCommands(envelope.ToString()).ToString();
        if (TavorinCommands(once).ToString() != once) {
            __builtin_trap();
        }
    } catch (const std::runtime_error&) {
        // A value the text form bounds but the bytes do not (a state beyond the named ones).
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    try {
        const TavorinCommands envelope(std::vector<std::uint8_t>(data, data + size));
        const std::vector<std::uint8_t> written = envelope.GetBytes();
        if (envelope.GetCommand() == nullptr) {
            if (!written.empty() || envelope.GetGroup() != 255) {
                __builtin_trap();
            }
            return 0;
        }
        if (TavorinCommands(written).GetBytes() != written) {
            __builtin_trap();
        }
        checkText(envelope);
    } catch (const std::runtime_error&) {
        // Short items and the size errors of the messages.
    }
    return 0;
}
