/*
 * Turns detected ports, sort clicks, typed text and the library's reports into the lists, cells,
 * numbers and log lines the connection dialog works with. The functions touch no window and keep
 * no state between calls; facts from outside, such as device names or the libpcap state, arrive
 * through callbacks. PresentationOrder tags each port with a connectionType and portKind, and
 * AvailableSummary and NameCell later read that pair to tell USB from Bluetooth. Port states
 * travel as plain numbers that the cell, button and report rules must agree on: 0 not connected, 1
 * disconnecting, 2 open, 3 connecting.
 */
#include "wx/devices/ConnectionRules.h"

#include <algorithm>
#include <set>
#include <utility>

#include "dll/StreamListener.h"
#include "wx/frame/TavorinStudio.h"

namespace connection_rules {

namespace {

// Decoding from UTF-8 explicitly keeps the bullet independent of the locale's encoding.
const wxString kBullet = wxString::FromUTF8("\xE2\x80\xA2");

bool IsHexDigit(wxUniChar c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// "• name\n", or "• device [name]\n" when the device has a name.
wxString BulletLine(const wxString& device, const wxString& port, bool alwaysBracketed)
{
    // With alwaysBracketed set, a port without a device name still gets its brackets; the
    // Bluetooth lines use this.
    if (device.empty() && !alwaysBracketed) {
        return wxString::Format("%s %s\n", kBullet, port);
    }
    return wxString::Format("%s %s [%s]\n", kBullet, device, port);
}

}  // namespace

// Six pairs of hex digits and five colons make 17 characters, with the colons at indexes 2, 5, 8,
// 11 and 14. "A1:b2:C3:d4:E5:f6" passes; the same address written with dashes does not.
bool IsMacAddressForm(const wxString& name)
{
    if (name.length() != 17) {
        return false;
    }
    for (size_t index = 0; index < name.length(); ++index) {
        const bool separator = index % 3 == 2;
        if (separator ? name[index] != ':' : !IsHexDigit(name[index])) {
            return false;
        }
    }
    return true;
}

// The text is lowered before the search, so a new keyword must be written in lower case. The match
// is a substring one and also hits inside longer words.
bool NamesMakerDevice(const wxString& deviceText)
{
    static const wxString keywords[] = {"tavorin", "zentalo", "rask", "darv", "vyradaq"};
    const wxString lower = deviceText.Lower();
    return std::any_of(std::begin(keywords), std::end(keywords),
                       [&lower](const wxString& keyword) { return lower.Contains(keyword); });
}

// Bluetooth entries are split by the form of their name: a MAC address means Bluetooth LE,
// anything else a serial port over Bluetooth, marked by portKind 2.
std::vector<ConnectionInfo> PresentationOrder(const PortMap& serial, const PortMap& bluetooth,
                                              const PortMap& adapters, bool includeNetwork)
{
    std::vector<ConnectionInfo> ports;
    for (const auto& [port, text] : serial) {
        ports.push_back({port, text, tavorin::CONNECTION_SERIAL, 1});
    }
    for (const auto& [name, text] : bluetooth) {
        if (IsMacAddressForm(name)) {
            ports.push_back({name, text, tavorin::CONNECTION_BLE, 0});
        } else {
            ports.push_back({name, text, tavorin::CONNECTION_SERIAL, 2});
        }
    }
    // The stable sort keeps ports with equal numbers in the order they were added, wired serial
    // before Bluetooth. Adapters are appended afterwards so that they stay last, outside this
    // numbering.
    std::stable_sort(ports.begin(), ports.end(), [](const ConnectionInfo& a, const ConnectionInfo& b) {
        return GetNumberFromPort(a.portName) < GetNumberFromPort(b.portName);
    });
    if (includeNetwork) {
        for (const auto& [adapter, mac] : adapters) {
            ports.push_back({adapter, mac, tavorin::CONNECTION_ETHERNET, 0});
        }
    }
    return ports;
}

// The USB heading appears even with nothing under it, the Bluetooth one when it has entries, and
// the Network one whenever showNetworkAdapters is set.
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
    // pcapState is asked just when adapters are wanted and none were listed, so the query is
    // skipped in the other cases.
    if (showNetworkAdapters && network.empty()) {
        const PcapState pcap = pcapState();
        if (!pcap.found) {
            network = wxString::Format("%s not found. Is it installed?", "libpcap");
        } else if (!pcap.adapters) {
            network = wxString::Format("No network adapters found. Is the %s driver enabled?", "libpcap");
        }
    }
    wxString message = "The following connections are detected:\n\nUSB\n" + usb;
    if (!bluetooth.empty()) {
        message += "\nBluetooth\n" + bluetooth;
    }
    if (showNetworkAdapters) {
        message += "\nNetwork\n" + network;
    }
    return message;
}

// Writes the port name alone into the nested record of its kind; an unknown kind returns plain
// defaults.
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

// Gives each row integer keys for its port (slot 2) and name (slot 3), so sorting can compare
// numbers. Ports A, B, C named "X", "M", "X" get port ranks 0, 1, 2 and name ranks 1, 0, 1; equal
// names share a rank. A new port or name can shift the others, so the ranks hold only for the set
// of rows they were computed from.
void AssignRankKeys(SortKeys& keys, const std::function<wxString(const wxString&)>& deviceName)
{
    // wxString orders by code point, case-sensitive.
    // The keys are ordered by port already, so a port's rank is its place;
    // a name's rank is its place among the distinct names.
    std::map<wxString, int> nameRanks;
    std::vector<wxString> nameOf;
    nameOf.reserve(keys.size());
    for (const auto& entry : keys) {
        nameOf.push_back(deviceName(entry.first));
        // The 0 is a placeholder: ranks can be given only once all names are in the map.
        nameRanks.emplace(nameOf.back(), 0);
    }
    int rank = 0;
    for (auto& entry : nameRanks) {
        entry.second = rank++;
    }
    int portRank = 0;
    for (auto& [port, rowKeys] : keys) {
        // Padding a short row keeps slots 0 and 1, which are filled elsewhere.
        rowKeys.resize(4, 0);
        // The name must be looked up before portRank is incremented on the next line; otherwise
        // each row would take its neighbour's name and the last would read past the end.
        rowKeys[3] = nameRanks[nameOf[static_cast<std::size_t>(portRank)]];
        rowKeys[2] = portRank++;
    }
}

// A user's click flips the direction after a new column has been reset to ascending. From column 2
// ascending, clicking column 3 gives 3 descending, and clicking it again gives 3 ascending. With
// byUser false the same column keeps its direction.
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
    // Rows carry four keys, so a column above 3 falls back to 2, the port.
    if (next.column < 0 || next.column > 3) {
        next.column = 2;
    }
    if (byUser) {
        next.ascending = !next.ascending;
    }
    return next;
}

// A port being disconnected (1) still counts as connected, while one still connecting (3) does not
// yet.
ConnectedCell ConnectedCellOf(int portState)
{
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
    // In states 1 and 3 the button is disabled until the state changes, matching OnButtonConnect,
    // which ignores clicks in those states.
    button.enabled = rowSelected && (portState == 0 || portState == 2);
    return button;
}

namespace {

// "12ab" read as decimal gives found, value 12 and whole false, since text remains after the
// digits.
struct NumberReading {
    bool found = false;
    std::uint64_t value = 0;
    bool whole = false;
};

int DigitValue(wxUniChar c, int base)
{
    // 99 is above any base used here, so other characters fail the final test just as 'a' does in
    // base 10.
    int digit = 99;
    if (c >= '0' && c <= '9') {
        digit = static_cast<int>(c.GetValue() - '0');
    } else if (c >= 'a' && c <= 'f') {
        digit = static_cast<int>(c.GetValue() - 'a') + 10;
    } else if (c >= 'A' && c <= 'F') {
        digit = static_cast<int>(c.GetValue() - 'A') + 10;
    }
    return digit < base ? digit : -1;
}

// The digits at the start of `text` in `base`; hexadecimal may carry a
// "0x" prefix. Values beyond 32 bits stay at the largest one.
NumberReading ReadNumber(const wxString& text, int base)
{
    constexpr std::uint64_t kLargest = 0xFFFFFFFFu;
    size_t position = 0;
    // The prefix is skipped only when a hex digit follows it. A bare "0x" is read as the digit 0,
    // stopping at the x.
    if (base == 16 && text.length() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X') &&
        DigitValue(text[2], 16) >= 0) {
        position = 2;
    }
    NumberReading reading;
    for (; position < text.length(); ++position) {
        const int digit = DigitValue(text[position], base);
        if (digit < 0) {
            break;
        }
        reading.found = true;
        // The cap is applied at each digit, so the 64-bit product cannot overflow however long the
        // text is, and a value that reaches the cap stays there.
        reading.value = std::min(kLargest, reading.value * static_cast<unsigned>(base) + static_cast<unsigned>(digit));
    }
    reading.whole = reading.found && position == text.length();
    return reading;
}

}  // namespace

// Text starting with "0x" is tried as hexadecimal first, other text as decimal. "1234" is 1234,
// but "12AB" stops after 12 in decimal and is read again as hexadecimal, giving 4779.
std::uint32_t ReadProtocolID(const wxString& text)
{
    wxString trimmed = text;
    trimmed.Trim(true).Trim(false);
    const bool hexFirst = trimmed.Lower().StartsWith("0x");
    // 47806 (0xBABE) remains when neither base finds a digit, as with "xyz" or an empty field.
    std::uint64_t value = 47806;
    NumberReading reading = ReadNumber(trimmed, hexFirst ? 16 : 10);
    if (reading.found) {
        value = reading.value;
    }
    if (!reading.whole) {
        // The second reading replaces the first as soon as it finds a digit, even if it does not
        // reach the end of the text either.
        reading = ReadNumber(trimmed, hexFirst ? 10 : 16);
        if (reading.found) {
            value = reading.value;
        }
    }
    return static_cast<std::uint32_t>(value);
}

// Leading blanks are skipped and text after the digits is ignored: " 115200 baud" gives 115200.
// "-5" starts with no digit and gives the fallback; numbers too large for 32 bits give 4294967295.
std::uint32_t ReadLeadingDecimal(const wxString& text, std::uint32_t fallback)
{
    const NumberReading reading = ReadNumber(wxString(text).Trim(false), 10);
    return reading.found ? static_cast<std::uint32_t>(reading.value) : fallback;
}

std::uint32_t RateOfItem(const wxString& itemText) { return ReadLeadingDecimal(itemText, 460800); }

// Inverse of ItemOfForcedVersion; the two must change together. No selection (-1) gives -1, the
// same as item 0.
int ForcedVersionOfItem(int item)
{
    switch (item) {
    case 1:
        return 3;
    case 2:
        return 4;
    default:
        return -1;
    }
}

int ItemOfForcedVersion(int version)
{
    switch (version) {
    case 3:
        return 1;
    case 4:
        return 2;
    default:
        return 0;
    }
}

bool IsReplaySource(const wxString& source) { return source.StartsWith("log:"); }

wxString ReplayLine(const wxString& source, bool started)
{
    // 4 is the length of the "log:" prefix that IsReplaySource tests, so the two belong together.
    return wxString::Format("Replay of '%s' %s.", source.Mid(4), started ? "started" : "stopped");
}

bool IsRecordingFailure(const wxString& text) { return text.StartsWith(tavorin::kStatusRecordingStopped); }

// Decides what one library report means for a port, without acting on it; OnSerialUpdate applies
// the result. Fields not set on a path keep the initial values of ReportOutcome.
ReportOutcome OutcomeOfReport(int previousState, bool connected, const wxString& label, const wxString& text)
{
    ReportOutcome outcome;
    // This test must come before the general connected case, or a failed recording would be logged
    // as a new connection and renew the port's last-opened time.
    if (connected && IsRecordingFailure(text)) {
        // The link is still up; only its recording ended.
        outcome.state = previousState;
        outcome.line = wxString::Format("Recording of %s stopped: %s", label,
                                        text.Mid(wxString(tavorin::kStatusRecordingStopped).length()));
        return outcome;
    }
    if (connected) {
        outcome.opened = true;
        outcome.state = 2;
        outcome.logLevel = 2;
        outcome.line = wxString::Format("Connected to %s.", label);
        return outcome;
    }
    // Every not-connected report forgets the link, so the next attempt starts afresh.
    outcome.removeLink = true;
    // A report of not connected while still connecting means the attempt failed, so the library's
    // text is logged as the reason.
    if (previousState == 3) {
        outcome.line = wxString::Format("Unable to connect to %s: %s", label, text);
        return outcome;
    }
    // Only the exact text "stopped" gets level 2, the level also used for a successful connection;
    // any other reason gets 0.
    outcome.logLevel = text == "stopped" ? 2 : 0;
    outcome.line = wxString::Format("Disconnected from %s.", label);
    return outcome;
}

}  // namespace connection_rules
