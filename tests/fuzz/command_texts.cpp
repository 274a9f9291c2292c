// Fuzz target for the command envelope read from an envelope text (the
// remote console's input): it gives an envelope (maybe empty) or a
// runtime_error, never anything else. The text of what it gives reads back
// to itself once it has been read (a text form drops a name that is one
// escaped character, such as a lone double quote). Its bytes may lose what a payload cannot carry (an empty name,
// a name holding 0x00), but what they read back as writes itself again.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "data/Strings.h"
#include "data/TavorinCommands.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using tavorin::TavorinCommands;
    try {
        const TavorinCommands envelope(
            tavorin::utils::str2wstr(std::string(reinterpret_cast<const char*>(data), size)));
        const std::wstring once = TavorinCommands(envelope.ToString()).ToString();
        if (TavorinCommands(once).ToString() != once) {
            __builtin_trap();
        }
        const std::vector<std::uint8_t> written = envelope.GetBytes();
        if (!written.empty()) {
            const std::vector<std::uint8_t> again = TavorinCommands(written).GetBytes();
            if (TavorinCommands(again).GetBytes() != again) {
                __builtin_trap();
            }
        }
    } catch (const std::runtime_error&) {
        // Texts the option parser, a bound or a message's size rule refuses.
    }
    return 0;
}
