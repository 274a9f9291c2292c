// The serial device of a serial link.
#pragma once

#include <cstdint>
#include <string>

#include "data/TextFormFwd.h"
#include "io/headers/ProtocolVersion.h"

namespace tavorin {

enum FlowControl : std::uint32_t {
    FLOW_CONTROL_NONE = 0,
    FLOW_CONTROL_HARDWARE = 1,
};

class SerialSettings {
public:
    // The device to open; the link's name when the link is serial.
    std::wstring device;
    std::uint32_t baudrate = 460800;
    FlowControl flowControl = FLOW_CONTROL_HARDWARE;
    // Description of the device, for display.
    std::wstring deviceName;
    // The frame version to send; unset follows the frames received.
    ProtocolVersion forcedProtocolVersion = PROTOCOL_VERSION_UNSET;

    SerialSettings() = default;
    // Takes the values as given, without clamping.
    SerialSettings(const std::wstring& device, std::uint32_t baudrate, FlowControl flowControl,
                   const std::wstring& deviceName, ProtocolVersion forcedProtocolVersion);
    // Reads the text form; the flow control and the protocol version are
    // clamped to the values a link knows. Throws std::runtime_error.
    explicit SerialSettings(const std::wstring& text);

    std::wstring ToString() const;
    static boost::program_options::options_description GetOptionDescription();
};

}  // namespace tavorin
