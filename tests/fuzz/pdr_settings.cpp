// Fuzz target for the dead-reckoning settings' text form, which the GUI
// keeps in its settings file: any text either gives settings whose own text
// reads back to itself, or a std::runtime_error; nothing else leaves.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "calc/pdr/PDR_API.h"
#include "data/Strings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using tavorin::pdr::PDRSettings;
    const std::wstring text = tavorin::utils::str2wstr(std::string(reinterpret_cast<const char*>(data), size));
    std::wstring once;
    try {
        once = PDRSettings(text).ToString();
    } catch (const std::runtime_error&) {
        return 0;
    }
    if (PDRSettings(once).ToString() != once) {
        __builtin_trap();
    }
    return 0;
}
