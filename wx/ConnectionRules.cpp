/*
 * Decides what the connection list shows: the order of ports, the summary text, sort keys and
 * button states. Nothing is kept between calls, so a result depends on the arguments and the
 * callbacks passed in. PresentationOrder builds the records and gives each a connection type and a
 * port kind; AvailableSummary and NameCell read that pair to tell USB serial ports from Bluetooth
 * ones. Port kind 2 on a serial connection means Bluetooth in both.
 */
#include "wx/ConnectionRules.h"

#include <algorithm>
#include <set>
#include <utility>

#include "wx/TavorinStudio.h"

namespace connection_rules {

namespace {

const wxString kBullet = wxString::FromUTF8("\xE2\x80\xA2");

bool IsHexDigit(wxUniChar c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// "• name\n", or "• device [name]\n" when the device has a name.
wxString BulletLine(const wxString& device, const wxString& port, bool alwaysBracketed)
{
    // With alwaysBracketed and no device name, the brackets stay and the name's place is empty: "•
    // [COM5]".
    if (device.empty() && !alwaysBracketed) {
        return wxString::Format("%s %s\n", kBullet, port);
    }
    return wxString::Format("%s %s [%s]\n", kBullet, device, port);
}

}  // namespace

bool IsMacAddressForm(const wxString& name)
{
    if (name.length() != 17) {
        return false;
    }
    for (size_t index = 0; index < name.length(); ++index) {
        // In "AA:BB:CC:DD:EE:FF" the indexes 2, 5, 8, 11 and 14 leave remainder 2 and must be
        // colons; the other twelve must be hex digits, in either case. Dashes as separators are
        // refused.
        const bool separator = index % 3 == 2;
        if (separator ? name[index] != ':' : !IsHexDigit(name[index])) {
            return false;
        }
    }
    return true;
}

bool NamesMakerDevice(const wxString& deviceText)
{
    // Keywords must stay in lower case, since they are compared with lowered text. They match
    // anywhere in it, even inside a longer word.
    static const wxString keywords[] = {"tavorin", "zentalo", "rask", "darv", "vyradaq"};
    const wxString lower = deviceText.Lower();
    return std::any_of(std::begin(keywords), std::end(keywords),
                       [&lower](const wxString& keyword) { return lower.Contains(keyword); });
}

std::vector<ConnectionInfo> PresentationOrder(const PortMap& serial, const PortMap& bluetooth,
                                              const PortMap& adapters, bool includeNetwork)
{
    std::vector<ConnectionInfo> ports;
    for (const auto& [port, text] : serial) {
        ports.push_back({port, text, tavorin::CONNECTION_SERIAL, 1});
    }
    for (const auto& [name, text] : bluetooth) {
        // A Bluetooth entry named by a MAC address becomes a BLE connection. Any other name is
        // taken as a serial port of kind 2, which keeps it apart from the kind 1 ports above.
        if (IsMacAddressForm(name)) {
            ports.push_back({name, text, tavorin::CONNECTION_BLE, 0});
        } else {
            ports.push_back({name, text, tavorin::CONNECTION_SERIAL, 2});
        }
    }
    // The sort is stable, so ports with the same number keep their insertion order: serial entries
    // before Bluetooth ones, each group in map order.
    std::stable_sort(ports.begin(), ports.end(), [](const ConnectionInfo& a, const ConnectionInfo& b) {
        return GetNumberFromPort(a.portName) < GetNumberFromPort(b.portName);
    });
    // Adapters are added after the sort, so they stay at the end in map order and their names are
    // never searched for a port number.
    if (includeNetwork) {
        for (const auto& [adapter, mac] : adapters) {
            ports.push_back({adapter, mac, tavorin::CONNECTION_ETHERNET, 0});
        }
    }
    return ports;
}

wxString AvailableSummary(const std::vector<ConnectionInfo>& ports, bool showNetworkAdapters,
                          const std::function<PcapState()>& pcapState)
{
    wxString usb;
    wxString bluetooth;
    wxString network;
    for (const ConnectionInfo& port : ports) {
        if (port.connectionType == tavorin::CONNECTION_SERIAL && port.portKind != 2) {
            usb += BulletLine(port.deviceName, port.portName, false);
        } else if (port.connectionType == tavorin::CONNECTION_SERIAL || port.connectionType == tavorin::CONNECTION_BLE) {
            bluetooth += BulletLine(port.deviceName, port.portName, true);
        } else if (port.connectionType == tavorin::CONNECTION_ETHERNET) {
            network += BulletLine(port.deviceName, port.portName, false);
        }
    }
    // The callback is asked only when the network section is wanted and would be empty. If it
    // reports both the library and adapters, the section keeps just its heading.
    if (showNetworkAdapters && network.empty()) {
        const PcapState pcap = pcapState();
        if (!pcap.found) {
            network = wxString::Format("%s not found. Is it installed?", "libpcap");
        } else if (!pcap.adapters) {
            network = wxString::Format("No network adapters found. Is the %s driver enabled?", "libpcap");
        }
    }
    // The USB heading appears even with nothing under it, whereas the Bluetooth section is dropped
    // when empty. Ethernet entries in the input show only if showNetworkAdapters is set.
    wxString message = "The following connections are detected:\n\nUSB\n" + usb;
    if (!bluetooth.empty()) {
        message += "\nBluetooth\n" + bluetooth;
    }
    if (showNetworkAdapters) {
        message += "\nNetwork\n" + network;
    }
    return message;
}

// Starts from default settings and fills in the one field that identifies the port for its
// connection type. An unlisted type returns the defaults, without the port name in them.
tavorin::ConnectionSettings NewStoredSettings(const wxString& port, int connectionType)
{
    tavorin::ConnectionSettings settings;
    switch (connectionType) {
    case tavorin::CONNECTION_SERIAL:
        settings.serialSettings.device = port.ToStdWstring();
        break;
    case tavorin::CONNECTION_ETHERNET:
        settings.ethernetSettings.adapterName = port.ToStdWstring();
        break;
    case tavorin::CONNECTION_BLE:
        settings.bleConnSettings.macAddress = port.ToStdWstring();
        // Bluetooth LE peers route nothing and drop idle links.
        settings.reliableUnrouted = false;
        settings.keepAliveInterval = 60;
        break;
    default:
        break;
    }
    return settings;
}

wxString NameCell(const ConnectionInfo& info)
{
    if (info.connectionType == tavorin::CONNECTION_SERIAL && info.portKind == 2) {
        return info.deviceName + " (Bluetooth)";
    }
    if (info.connectionType == tavorin::CONNECTION_BLE) {
        return info.deviceName + " (Bluetooth LE)";
    }
    return info.deviceName;
}

// Turns texts into integer sort keys: a row's key is the position of its text in a sorted set. For
// "COM10" and "COM2", the port keys are 0 and 1, because '1' comes before '2'. Rows with equal
// device names share one rank, as the set holds the name once.
void AssignRankKeys(SortKeys& keys, const std::function<wxString(const wxString&)>& deviceName)
{
    // wxString orders by code point, case-sensitive.
    std::set<wxString> ports;
    std::set<wxString> names;
    std::map<wxString, wxString> nameOf;
    for (const auto& entry : keys) {
        ports.insert(entry.first);
        nameOf[entry.first] = deviceName(entry.first);
        names.insert(nameOf[entry.first]);
    }
    for (auto& [port, rowKeys] : keys) {
        // Slots 0 and 1 keep what the caller stored, or become 0 if absent; slots 2 and 3 are
        // overwritten with the port and name ranks.
        rowKeys.resize(4, 0);
        rowKeys[2] = static_cast<int>(std::distance(ports.begin(), ports.find(port)));
        rowKeys[3] = static_cast<int>(std::distance(names.begin(), names.find(nameOf[port])));
    }
}

// Works out the sort state after a click or a programmatic re-sort. From column 2 ascending, a
// user click on column 3 first sets ascending, then flips it, giving column 3 descending; with
// byUser false it stays ascending. A negative column leaves the state as it was.
SortState NextSortState(SortState stored, int clicked, bool byUser)
{
    if (clicked < 0) {
        return stored;
    }
    SortState next = stored;
    if (clicked != stored.column) {
        next.column = clicked;
        next.ascending = true;
    }
    // Columns outside 0 to 3, including a bad stored value, fall back to 2.
    if (next.column < 0 || next.column > 3) {
        next.column = 2;
    }
    if (byUser) {
        next.ascending = !next.ascending;
    }
    return next;
}

ConnectedCell ConnectedCellOf(int portState)
{
    // State 1 is the one ConnectButtonOf labels "Disconnecting", so a port keeps its marker until
    // the disconnect is over.
    if (portState == 1 || portState == 2) {
        return {wxString::FromUTF8("\xE2\x96\xB6 "), 1};
    }
    return {" ", 0};
}

ConnectButton ConnectButtonOf(int portState, bool rowSelected)
{
    ConnectButton button;
    switch (portState) {
    case 2:
        button.label = "Disconnect";
        break;
    case 3:
        button.label = "Connecting";
        break;
    case 1:
        button.label = "Disconnecting";
        break;
    default:
        button.label = "Connect";
        break;
    }
    button.help = portState == 1 || portState == 2 ? "Disconnect from the selected connection."
                                                   : "Connect to, and show, the selected connection.";
    // States 1 and 3 are transitions, so the button is disabled until they end. An unknown state
    // is labelled "Connect" but is disabled as well.
    button.enabled = rowSelected && (portState == 0 || portState == 2);
    return button;
}

}  // namespace connection_rules
