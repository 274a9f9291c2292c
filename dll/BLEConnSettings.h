// The remote device of a Bluetooth LE link.
#pragma once

#include <cstdint>
#include <string>

#include "data/TextFormFwd.h"

namespace tavorin {

class BLEConnSettings {
public:
    // The link's name when the link is Bluetooth LE.
    std::wstring macAddress;
    // For display.
    std::wstring deviceName;
    std::uint32_t payloadSize = 20;

    BLEConnSettings() = default;
    BLEConnSettings(const std::wstring& macAddress, const std::wstring& deviceName);
    // Throws std::runtime_error.
    explicit BLEConnSettings(const std::wstring& text);

    std::wstring ToString() const;
    static boost::program_options::options_description GetOptionDescription();
};

}  // namespace tavorin
