#include "wx/transfers/FirmwareDeviceInfo.h"

namespace {
constexpr std::uint32_t kRadioLink = 2;
}  // namespace

wxString FirmwareDeviceInfo::GetPort() const
{
    wxString result;
    for (const FirmwarePortInfo& entry : ports) {
        // A gateway is never addressed over the radio in default user mode.
        if (noviceMode && isGateway && entry.connection == kRadioLink) {
            continue;
        }
        if (!entry.connected) {
            continue;
        }
        // A radio link never replaces a port already found.
        if (!result.empty() && entry.connection == kRadioLink) {
            continue;
        }
        result = entry.port;
    }
    return result;
}
