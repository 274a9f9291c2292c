/*
 * Converts serial link settings to and from text through one table of fields, which reading,
 * writing and the option help share. The flow control and the protocol version are clamped on the
 * way in only; writing puts out whatever the record holds.
 */
#include "dll/SerialSettings.h"

#include "dll/SettingsForm.h"

namespace tavorin {
namespace {

// Any number but 0 selects hardware: 1 and 7 both give FLOW_CONTROL_HARDWARE.
FlowControl clampFlowControl(unsigned value) { return value == 0 ? FLOW_CONTROL_NONE : FLOW_CONTROL_HARDWARE; }

// Versions 2 and below are frames no link sends any more; above 4 the
// version-4 layout applies.
ProtocolVersion clampProtocolVersion(int value)
{
    // Unset has to be recognised before the comparison below, which would otherwise turn it into
    // version 3 or 4.
    if (value == PROTOCOL_VERSION_UNSET || value == PROTOCOL_VERSION_3 || value == PROTOCOL_VERSION_4) {
        return static_cast<ProtocolVersion>(value);
    }
    return value < PROTOCOL_VERSION_3 ? PROTOCOL_VERSION_3 : PROTOCOL_VERSION_4;
}

const settings::Form<SerialSettings>& serialForm()
{
    // Built once, on the first call, which C++ makes thread-safe. These defaults serve absent
    // keys, the member initialisers a default-constructed record, so keep the two equal.
    static const settings::Form<SerialSettings> form{"SerialSettings", {
        text::Text("device", &SerialSettings::device, L"", "serial device name (e.g. com1 or /dev/ttyUSB0)"),
        text::Text("deviceName", &SerialSettings::deviceName, L"", "Description of device name"),
        text::Unsigned("baudrate", &SerialSettings::baudrate, 460800, "baudrate (e.g. 460800)"),
        settings::Clamped<unsigned>("flowControl", &SerialSettings::flowControl, FLOW_CONTROL_HARDWARE,
                                    "flow control (0=NONE or 1=Hardware)", clampFlowControl),
        settings::Clamped<int>("forcedProtocolVersion", &SerialSettings::forcedProtocolVersion,
                               PROTOCOL_VERSION_UNSET, "force this protocol version", clampProtocolVersion),
    }, settings::kConnectionErrorLevel};
    return form;
}

}  // namespace

SerialSettings::SerialSettings(const std::wstring& device, std::uint32_t baudrate, FlowControl flowControl,
                               const std::wstring& deviceName, ProtocolVersion forcedProtocolVersion)
    : device(device), baudrate(baudrate), flowControl(flowControl), deviceName(deviceName),
      forcedProtocolVersion(forcedProtocolVersion)
{
}

SerialSettings::SerialSettings(const std::wstring& text) { serialForm().Read(text, *this, TAVORIN_HERE); }

std::wstring SerialSettings::ToString() const { return serialForm().Write(*this); }

boost::program_options::options_description SerialSettings::GetOptionDescription() { return serialForm().Describe(); }

}  // namespace tavorin
