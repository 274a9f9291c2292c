// The checks of a command group's fuzz targets. The first byte picks the
// form: even, the rest is a command item of the group (its group bits set to
// the group's); odd, the rest is the message text of an envelope text of the
// group, with the type and direction from the second byte. What a built
// message writes, as bytes and as text, reads back to the same.
#pragma once

#include <boost/program_options.hpp>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "data/Strings.h"
#include "data/TavorinCommands.h"

namespace tavorin::fuzz {

inline void checkMessage(const TavorinCommands& envelope)
{
    if (!envelope.GetCommand()) {
        return;
    }
    // A message read from text may hold what its bytes cannot carry (a text
    // with a 0 character): what it writes reads back stable from then on.
    const std::vector<std::uint8_t> written = TavorinCommands(envelope.GetBytes()).GetBytes();
    if (TavorinCommands(written).GetBytes() != written) {
        __builtin_trap();
    }
    const std::wstring text = envelope.ToString();
    const std::wstring again = TavorinCommands(text).ToString();
    if (TavorinCommands(again).ToString() != again) {
        __builtin_trap();
    }
}

inline int readGroupInput(unsigned group, const std::uint8_t* data, std::size_t size)
{
    if (size < 2) {
        return 0;
    }
    try {
        if (data[0] % 2 == 0) {
            std::vector<std::uint8_t> item(data + 1, data + size);
            if (item.size() > 1) {
                item[1] = static_cast<std::uint8_t>((item[1] & 0xE0) | group);
            }
            checkMessage(TavorinCommands(item));
        } else {
            const unsigned type = data[1] & 0x1F;
            const bool response = (data[1] & 0x20) != 0;
            const std::string bytes(reinterpret_cast<const char*>(data + 2), size - 2);
            const std::wstring command = utils::str2wstr(bytes);
            checkMessage(TavorinCommands(L"TavorinCommands --group=" + std::to_wstring(group) + L" --type=" +
                                         std::to_wstring(type) + L" --response=" + utils::boolToString(response) +
                                         L" --command=\"" + command + L"\""));
        }
    } catch (const std::exception&) {
        // Short items, size errors, texts the parser refuses.
    }
    return 0;
}

}  // namespace tavorin::fuzz
