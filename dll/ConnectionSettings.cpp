/*
 * Keeps the options of one link in text form and works out which kind of link they describe. The
 * kind is not part of the text: resolve() derives it from the nested record that carries a name
 * and stores it in connectionType. The text constructor resolves at once, a default-built record
 * when it is first asked. GetName() then takes the name from the record of that kind.
 */
#include "dll/ConnectionSettings.h"

#include <stdexcept>

#include "dll/SettingsForm.h"

namespace tavorin {
namespace {

const settings::Form<ConnectionSettings>& connectionForm()
{
    using CS = ConnectionSettings;
    static const settings::Form<CS> form{"ConnectionSettings", {
        text::Flag("reliableUnrouted", &CS::reliableUnrouted, true,
                   "send unrouted messages (i.e. without gateway) reliable (true) or unreliable (false)"),
        text::Flag("logThread", &CS::logThread, true,
                   "use thread for logging (true), or block serial thread while logging (false)"),
        text::Unsigned("sourceID", &CS::sourceID, 0,
                       "the identifier used as source for command and configuration messages"),
        text::Unsigned("maxDataBuffer", &CS::maxDataBuffer, 0,
                       "maximum size of DataBuffer to avoid memory problems with slow or no buffered reading"),
        text::Text("lastOpened", &CS::lastOpened, L"", "last time port is opened"),
        text::Unsigned("paddingMultiple", &CS::paddingMultiple, 4,
                       "number of bytes up to which to pad serial messages, e.g. 0 or 1 to disable padding, "
                       "4 for padding up to 4-byte multiple"),
        text::Unsigned("reconnectInterval", &CS::reconnectInterval, 0,
                       "Interval in seconds after which to automatically try to reconnect after an error, "
                       "0 to disable."),
        text::Flag("reconnectFirst", &CS::reconnectFirst, false,
                   "Use the reconnectInterval when first opening the connection (default false)."),
        text::Unsigned("keepAliveInterval", &CS::keepAliveInterval, 0,
                       "Interval in seconds for broadcasting a ping-message, 0 to disable."),
        settings::Nested("serialSettings", &CS::serialSettings),
        settings::Nested("ethernetSettings", &CS::ethernetSettings),
        settings::Nested("externalConnSettings", &CS::externalConnSettings),
        settings::Nested("bleConnSettings", &CS::bleConnSettings),
    }, settings::kConnectionErrorLevel};
    return form;
}

}  // namespace

ConnectionSettings::ConnectionSettings(const std::wstring& name, ConnectionType type)
    : name(name), connectionType(type)
{
    // Only the record of the chosen kind gets the name; the others keep their defaults. With
    // CONNECTION_ETHERNET and "eth0", adapterName becomes eth0 and GetName() returns it from
    // there.
    switch (type) {
    case CONNECTION_SERIAL:
        serialSettings = SerialSettings(name, 460800, FLOW_CONTROL_HARDWARE, L"", PROTOCOL_VERSION_UNSET);
        break;
    case CONNECTION_ETHERNET:
        ethernetSettings = EthernetSettings(name, 0xBABE);
        break;
    case CONNECTION_EXTERNAL:
        // A name alone cannot supply a writer, so the nested record starts with a null one.
        externalConnSettings = ExternalConnSettings(name, nullptr);
        break;
    case CONNECTION_BLE:
        bleConnSettings = BLEConnSettings(name, L"");
        break;
    default:
        // The kind is kept all the same: a value such as 7 comes back from GetConnectionType()
        // unresolved, and GetName() falls back to the name given here.
        TAVORIN_LOG(-1, L"Unknown connectionType: " << static_cast<std::uint32_t>(type));
        break;
    }
}

ConnectionSettings::ConnectionSettings(const std::wstring& text)
{
    connectionForm().Read(text, *this, TAVORIN_HERE);
    // connectionType is still unknown at this point, as the text has no key for it, so an unknown
    // result means that all four names are empty.
    if (resolve() == CONNECTION_UNKNOWN) {
        throw std::runtime_error("SerialSettingsConnectionSettings: no valid connection type provided");
    }
}

std::wstring ConnectionSettings::ToString() const { return connectionForm().Write(*this); }

boost::program_options::options_description ConnectionSettings::GetOptionDescription() { return connectionForm().Describe(); }

// The order decides when several names are set: an adapterName together with a Bluetooth LE
// macAddress gives Ethernet. Without a name the stored kind is left as it was.
ConnectionType ConnectionSettings::resolve() const
{
    if (!serialSettings.device.empty()) {
        connectionType = CONNECTION_SERIAL;
    } else if (!ethernetSettings.adapterName.empty()) {
        connectionType = CONNECTION_ETHERNET;
    } else if (!externalConnSettings.name.empty()) {
        connectionType = CONNECTION_EXTERNAL;
    } else if (!bleConnSettings.macAddress.empty()) {
        connectionType = CONNECTION_BLE;
    }
    return connectionType;
}

ConnectionType ConnectionSettings::GetConnectionType() const
{
    // A known kind is returned without looking at the names again, so a name filled in later does
    // not change it unless connectionType is first set back to CONNECTION_UNKNOWN.
    return connectionType == CONNECTION_UNKNOWN ? resolve() : connectionType;
}

std::wstring ConnectionSettings::GetName() const
{
    switch (GetConnectionType()) {
    case CONNECTION_SERIAL:
        return serialSettings.device;
    case CONNECTION_ETHERNET:
        return ethernetSettings.adapterName;
    case CONNECTION_EXTERNAL:
        return externalConnSettings.name;
    case CONNECTION_BLE:
        return bleConnSettings.macAddress;
    default:
        // Reached when no nested record names the link, or when the stored kind is none of the
        // four.
        return name;
    }
}

}  // namespace tavorin
