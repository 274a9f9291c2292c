/*
 * Converts the settings of an Ethernet link to text and back. One table, built on first use,
 * drives reading, writing and the option description.
 */
#include "dll/EthernetSettings.h"

#include "dll/SettingsForm.h"

namespace tavorin {
namespace {

const settings::Form<EthernetSettings>& ethernetForm()
{
    // 0xBABE is also the header's initializer and the value ConnectionSettings passes for a link
    // given by name, and the help text quotes it; change them together.
    static const settings::Form<EthernetSettings> form{"EthernetSettings", {
        text::Text("adapterName", &EthernetSettings::adapterName, L"", "Name of network adapter)"),
        text::Text("macAddress", &EthernetSettings::macAddress, L"", "MAC Address, string of 12 hex characters)"),
        text::Unsigned("protocolID", &EthernetSettings::protocolID, 0xBABE,
                       "protocol ID used in ethernet packet (default 47806 = 0xBABE)"),
        text::Unsigned("gatewayID", &EthernetSettings::gatewayID, 0,
                       "ID of gateway of which to accept data (default = 0 = first detected gw)"),
    }, settings::kConnectionErrorLevel};
    return form;
}

}  // namespace

// Leaves macAddress empty and gatewayID at 0, so a link described this way is not tied to one
// gateway.
EthernetSettings::EthernetSettings(const std::wstring& adapterName, std::uint32_t protocolID)
    : adapterName(adapterName), protocolID(protocolID)
{
}

EthernetSettings::EthernetSettings(const std::wstring& text) { ethernetForm().Read(text, *this, TAVORIN_HERE); }

std::wstring EthernetSettings::ToString() const { return ethernetForm().Write(*this); }

boost::program_options::options_description EthernetSettings::GetOptionDescription() { return ethernetForm().Describe(); }

}  // namespace tavorin
