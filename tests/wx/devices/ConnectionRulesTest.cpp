// The connection dialog's rules that need no window.
#include <gtest/gtest.h>

#include <vector>

#include "wx/devices/ConnectionRules.h"
#include "wx/frame/TavorinStudio.h"

namespace {

using connection_rules::PortMap;

// Keeps only the port names, in the order given, so that a whole presentation order can be
// compared with one plain list.
std::vector<wxString> Names(const std::vector<ConnectionInfo>& ports)
{
    std::vector<wxString> names;
    for (const ConnectionInfo& port : ports) {
        names.push_back(port.portName);
    }
    return names;
}

// Serial and Bluetooth ports are merged into one run sorted by number, and the adapters are
// appended after it. ttyUSB10, ttyUSB2 and ttyS0 come out as 0, 2, 10, where sorting by text would
// put ttyUSB10 before ttyUSB2.
TEST(ConnectionRules, PortsArePresentedByTheNumberInTheirNamesThenAdapters)
{
    struct Case {
        PortMap serial, bluetooth, adapters;
        std::vector<wxString> presented;
    };
    const Case cases[] = {
        {{{L"/dev/ttyUSB10", L""}, {L"/dev/ttyUSB2", L""}, {L"/dev/ttyS0", L""}},
         {},
         {},
         {"/dev/ttyS0", "/dev/ttyUSB2", "/dev/ttyUSB10"}},
        // Equal numbers keep serial before Bluetooth.
        {{{L"/dev/ttyACM0", L""}, {L"/dev/ttyUSB1", L""}},
         {{L"/dev/rfcomm0", L""}},
         {},
         {"/dev/ttyACM0", "/dev/rfcomm0", "/dev/ttyUSB1"}},
        // A name without digits counts -1 and comes first.
        {{{L"/dev/ttyUSB0", L""}}, {{L"AA:BB:CC:DD:EE:FF", L""}}, {}, {"AA:BB:CC:DD:EE:FF", "/dev/ttyUSB0"}},
        // Adapters follow in name order, not by number.
        {{{L"/dev/ttyUSB0", L""}}, {}, {{L"veth2", L""}, {L"veth10", L""}}, {"/dev/ttyUSB0", "veth10", "veth2"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Names(connection_rules::PresentationOrder(c.serial, c.bluetooth, c.adapters, true)), c.presented);
    }
    // With the last argument false the adapters are left out, so a lone eth0 gives an empty list.
    EXPECT_EQ(Names(connection_rules::PresentationOrder({}, {}, {{L"eth0", L"00:11:22:33:44:55"}}, false)),
              std::vector<wxString>{});
}

// Every case fills one source with one entry, so the single port that comes back must carry that
// source's kinds.
TEST(ConnectionRules, EachSourceGivesItsKinds)
{
    struct Case {
        PortMap serial, bluetooth, adapters;
        int connectionType, portKind;
        wxString deviceName;
    };
    // A Bluetooth entry becomes type 3 only if its name is a full address: 17 characters, colons
    // between the pairs, hexadecimal digits throughout. The three near misses fall back to type 0
    // with port kind 2, whereas a serial port is type 0 with kind 1. An adapter is type 1, and its
    // address serves as the device name.
    const Case cases[] = {
        {{}, {{L"00:1A:7D:DA:71:13", L"Tag"}}, {}, 3, 0, "Tag"},
        {{}, {{L"00:1A:7D:DA:71:1", L""}}, {}, 0, 2, ""},   // 16 characters
        {{}, {{L"00-1A-7D-DA-71-13", L""}}, {}, 0, 2, ""},  // wrong separators
        {{}, {{L"00:1A:7D:DA:71:G3", L""}}, {}, 0, 2, ""},  // not hexadecimal
        {{{L"/dev/ttyUSB0", L"Tavorin Gateway"}}, {}, {}, 0, 1, "Tavorin Gateway"},
        {{}, {}, {{L"eth0", L"00:11:22:33:44:55"}}, 1, 0, "00:11:22:33:44:55"},
    };
    for (const Case& c : cases) {
        const auto ports = connection_rules::PresentationOrder(c.serial, c.bluetooth, c.adapters, true);
        // Asserted rather than expected, because ports[0] is read next and must exist.
        ASSERT_EQ(ports.size(), 1U);
        EXPECT_EQ(ports[0].connectionType, c.connectionType) << ports[0].portName;
        EXPECT_EQ(ports[0].portKind, c.portKind) << ports[0].portName;
        EXPECT_EQ(ports[0].deviceName, c.deviceName);
    }
}

// The keyword may stand anywhere in the text and in any mix of cases: "my zentalo node" matches in
// the middle and "VyraDAQ-8" at the start. Empty text matches nothing.
TEST(ConnectionRules, MakerDevicesAreKnownByKeywordInAnyCase)
{
    const std::pair<const char*, bool> cases[] = {
        {"TAVORIN Gateway", true}, {"my zentalo node", true}, {"RaSk", true}, {"DARV 2", true},
        {"VyraDAQ-8", true},       {"", false},               {"FT232R USB UART", false},
    };
    for (const auto& [text, maker] : cases) {
        EXPECT_EQ(connection_rules::NamesMakerDevice(text), maker) << text;
    }
}

TEST(ConnectionRules, SummaryListsWhatWasFound)
{
    // Builds the callable that the summary asks for the libpcap state. The inner lambda copies
    // both flags, since references to the parameters would dangle once the outer call returned.
    const auto pcap = [](bool found, bool adapters) {
        return [=] { return connection_rules::PcapState{found, adapters}; };
    };
    // Without ports the USB and Network headings still appear, but the Bluetooth heading does not.
    // The hint under Network depends on what the callable reports.
    EXPECT_EQ(connection_rules::AvailableSummary({}, true, pcap(false, false)),
              "The following connections are detected:\n\nUSB\n\nNetwork\nlibpcap not found. Is it installed?");
    EXPECT_EQ(connection_rules::AvailableSummary({}, true, pcap(true, false)),
              "The following connections are detected:\n\nUSB\n\nNetwork\n"
              "No network adapters found. Is the libpcap driver enabled?");
    // Library and adapters both reported present: no hint is due, even though the port list itself
    // holds no adapter.
    EXPECT_EQ(connection_rules::AvailableSummary({}, true, pcap(true, true)),
              "The following connections are detected:\n\nUSB\n\nNetwork\n");

    // Both serial names carry the number 0. ttyACM0 is expected first in the summary although it
    // is given second here.
    const auto ports = connection_rules::PresentationOrder(
        {{L"/dev/ttyUSB0", L"Tavorin Gateway"}, {L"/dev/ttyACM0", L""}}, {{L"/dev/rfcomm0", L"Zentalo Node"}},
        {{L"eth0", L"00:11:22:33:44:55"}}, true);
    bool asked = false;
    // Records any call. A listed adapter, or a summary without the network part, must not trigger
    // the libpcap query; the flag is checked once after both summaries.
    const auto never = [&asked] {
        asked = true;
        return connection_rules::PcapState{};
    };
    EXPECT_EQ(connection_rules::AvailableSummary(ports, true, never),
              wxString::FromUTF8("The following connections are detected:\n\nUSB\n• /dev/ttyACM0\n"
                                 "• Tavorin Gateway [/dev/ttyUSB0]\n\nBluetooth\n• Zentalo Node [/dev/rfcomm0]\n\n"
                                 "Network\n• 00:11:22:33:44:55 [eth0]\n"));
    // False drops the whole Network section, heading included, although eth0 is still among the
    // ports passed in.
    EXPECT_EQ(connection_rules::AvailableSummary(ports, false, never),
              wxString::FromUTF8("The following connections are detected:\n\nUSB\n• /dev/ttyACM0\n"
                                 "• Tavorin Gateway [/dev/ttyUSB0]\n\nBluetooth\n• Zentalo Node [/dev/rfcomm0]\n"));
    EXPECT_FALSE(asked);
    // A Bluetooth port without a name keeps its brackets.
    EXPECT_EQ(connection_rules::AvailableSummary({{"/dev/rfcomm1", "", 0, 2}}, false, never),
              wxString::FromUTF8("The following connections are detected:\n\nUSB\n\nBluetooth\n•  [/dev/rfcomm1]\n"));
}

TEST(ConnectionRules, NewStoredSettingsFollowTheKind)
{
    // Type 3 is Bluetooth Low Energy. It differs from the serial settings below in two defaults:
    // unrouted messages are not reliable, and the keep-alive interval is 60 instead of 0.
    const auto ble = connection_rules::NewStoredSettings("00:1A:7D:DA:71:13", 3);
    EXPECT_FALSE(ble.reliableUnrouted);
    EXPECT_EQ(ble.keepAliveInterval, 60U);
    EXPECT_EQ(ble.bleConnSettings.macAddress, L"00:1A:7D:DA:71:13");
    EXPECT_EQ(ble.GetConnectionType(), tavorin::CONNECTION_BLE);

    const auto serial = connection_rules::NewStoredSettings("/dev/ttyUSB0", 0);
    EXPECT_EQ(serial.serialSettings.device, L"/dev/ttyUSB0");
    EXPECT_TRUE(serial.reliableUnrouted);
    EXPECT_EQ(serial.keepAliveInterval, 0U);

    EXPECT_EQ(connection_rules::NewStoredSettings("eth0", 1).ethernetSettings.adapterName, L"eth0");

    // Type 4 matches no known kind, so the result must print the same as default settings. The
    // name "x" therefore must not show up in that text.
    const auto unknown = connection_rules::NewStoredSettings("x", 4);
    const tavorin::ConnectionSettings defaults;
    EXPECT_EQ(unknown.ToString(), defaults.ToString());
}

// Two ranks are added behind the two leading values of each key: first the rank of the port name,
// then that of its device name. Leading values already set are kept, and an empty key gets zeros
// there, so "b" grows from {1, 0} to {1, 0, 2, 2} and "a" from {} to {0, 0, 1, 2}.
TEST(ConnectionRules, RankKeysOrderByCodePointAndShareEqualNames)
{
    connection_rules::SortKeys keys{{"b", {1, 0}}, {"B", {0, 1}}, {"a", {}}, {"c", {}}};
    const std::map<wxString, wxString> names{{"b", "node"}, {"B", "Node"}, {"a", "node"}};
    // A port without a device name yields an empty string, which sorts before the others. That is
    // why "c" has the highest port rank, 3, but name rank 0.
    connection_rules::AssignRankKeys(keys, [&names](const wxString& port) {
        const auto name = names.find(port);
        return name != names.end() ? name->second : wxString();
    });
    // Ports: B < a < b < c. Names: "" < "Node" < "node".
    EXPECT_EQ(keys["B"], (std::vector<int>{0, 1, 0, 1}));
    EXPECT_EQ(keys["a"], (std::vector<int>{0, 0, 1, 2}));
    // "a" and "b" are both called "node" and share name rank 2, so a sort by name treats them as
    // equal.
    EXPECT_EQ(keys["b"], (std::vector<int>{1, 0, 2, 2}));
    EXPECT_EQ(keys["c"], (std::vector<int>{0, 0, 3, 0}));
}

// Only a user's click changes the direction; a programmatic event keeps it. Column numbers out of
// range, such as 5 and 7, are read as 2, the port column, while -1 leaves the state alone. A click
// on 5 with column 0 stored thus counts as a change to column 2 and starts descending.
TEST(ConnectionRules, SortDirectionOfHeaderEvents)
{
    struct Case {
        connection_rules::SortState stored;
        int clicked;
        bool byUser;
        connection_rules::SortState next;
    };
    const Case cases[] = {
        {{0, false}, 2, true, {2, false}},  // a new column sorts descending first
        {{2, false}, 2, true, {2, true}},   // the sort column reverses
        {{2, true}, 2, true, {2, false}},
        {{0, false}, 0, false, {0, false}},  // programmatic: the direction stays
        {{3, true}, 3, false, {3, true}},
        {{7, true}, 7, false, {2, true}},  // a stored column out of range is the port
        {{0, false}, 5, true, {2, false}},
        {{1, true}, -1, true, {1, true}},  // beside the columns: nothing
    };
    for (const Case& c : cases) {
        const auto next = connection_rules::NextSortState(c.stored, c.clicked, c.byUser);
        EXPECT_EQ(next.column, c.next.column) << c.stored.column << " " << c.clicked;
        EXPECT_EQ(next.ascending, c.next.ascending) << c.stored.column << " " << c.clicked;
    }
}

// The states are 0 closed, 1 closing, 2 open and 3 opening, as the button labels show. The button
// is disabled in the two transitional states, and its help text follows the action being offered
// or carried out.
TEST(ConnectionRules, PortStateShowsInTheConnectedCellAndTheConnectButton)
{
    struct Case {
        int state;
        const char* cell;
        const char* label;
        bool enabled;
        const char* help;
    };
    const Case cases[] = {
        {0, " ", "Connect", true, "Connect to, and show, the selected connection."},
        {1, "\xE2\x96\xB6 ", "Disconnecting", false, "Disconnect from the selected connection."},
        {2, "\xE2\x96\xB6 ", "Disconnect", true, "Disconnect from the selected connection."},
        {3, " ", "Connecting", false, "Connect to, and show, the selected connection."},
    };
    for (const Case& c : cases) {
        const auto cell = connection_rules::ConnectedCellOf(c.state);
        EXPECT_EQ(cell.text, wxString::FromUTF8(c.cell));
        // The key is 1 in the same states that show the triangle, 1 and 2, so sorting by it agrees
        // with what the cell displays.
        EXPECT_EQ(cell.key, c.state == 1 || c.state == 2 ? 1 : 0);
        const auto button = connection_rules::ConnectButtonOf(c.state, true);
        EXPECT_EQ(button.label, c.label);
        EXPECT_EQ(button.enabled, c.enabled);
        EXPECT_EQ(button.help, c.help);
        // The second argument overrides the state: when it is false the button is disabled even in
        // states 0 and 2, which otherwise enable it.
        EXPECT_FALSE(connection_rules::ConnectButtonOf(c.state, false).enabled);
    }
}

// The last run of digits counts, so a1b22 gives 22 and not 1, and trailing text as in ttyACM0x is
// ignored. A minus sign directly before the digits is read as part of the number. Names without
// digits give -1, which places them before port 0.
TEST(ConnectionRules, NumberOfAPortAndTheSortCallback)
{
    const std::pair<const char*, long> numbers[] = {
        {"/dev/ttyUSB12", 12}, {"COM3", 3}, {"/dev/ttyACM0x", 0}, {"port-5", -5},
        {"AA:BB:CC:DD:EE:FF", -1}, {"", -1}, {"a1b22", 22},
    };
    for (const auto& [port, number] : numbers) {
        EXPECT_EQ(GetNumberFromPort(port), number) << port;
    }
    // A third argument of 1 sorts ascending and 0 reverses the result: 5 against 3 gives 1, then
    // -1.
    EXPECT_EQ(IntCompareFunction(5, 3, 1), 1);
    EXPECT_EQ(IntCompareFunction(5, 3, 0), -1);
    EXPECT_EQ(IntCompareFunction(3, 5, 1), -1);
    EXPECT_EQ(IntCompareFunction(4, 4, 1), 0);
}

TEST(ConnectionRules, MenuLabelsReadBackToTheirPort)
{
    // The same triangle and blank that mark a connected cell, spelled as UTF-8 bytes and decoded
    // explicitly so that the locale plays no part.
    const wxString open = wxString::FromUTF8("\xE2\x96\xB6 ");
    struct Case {
        wxString prefix, port, device, label;
    };
    // The label must be reversible. A device name may hold brackets itself, so reading back "Node
    // [7] (Bluetooth) [/dev/rfcomm0]" has to take the last pair. A replay loses its "log:" prefix
    // in the label, gets it back through the "[replay]" ending, and may have blanks in its path.
    const Case cases[] = {
        {" ", "/dev/ttyUSB0", "Tavorin Gateway", " Tavorin Gateway [/dev/ttyUSB0]"},
        {open, "/dev/rfcomm0", "Node [7] (Bluetooth)", open + "Node [7] (Bluetooth) [/dev/rfcomm0]"},
        {" ", "eth0", "", " eth0"},
        {" ", "log:/home/a b/x.tvlog", "", " /home/a b/x.tvlog [replay]"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TavorinStudio::MenuNameFromConnection(c.prefix, c.port, c.device), c.label);
        EXPECT_EQ(TavorinStudio::ConnectionFromMenuName(c.label), c.port);
    }
}

// ReadProtocolID tries the text as decimal and as hexadecimal and falls back to 47806, which is
// 0xBABE. ReadLeadingDecimal reads only decimal digits from the start and returns its second
// argument, here 7, if there are none; "0x1f" gives 0 because reading stops at the x.
TEST(ConnectionRules, NumberFieldsReadTheirLeadingNumber)
{
    struct Case {
        const char* text;
        std::uint32_t protocolID;
        std::uint32_t decimalOr7;
    };
    // A full decimal reading wins, so "47806" is not taken as hexadecimal, while "12abc" is
    // 0x12abc, or 76476. Values too large for 32 bits end at 0xFFFFFFFF, and a negative number
    // gives the fallback.
    const Case cases[] = {
        {"BABE", 47806, 7},
        {"babe", 47806, 7},
        {"0xBABE", 47806, 0},
        {"0x1f", 31, 0},
        {"0X1F", 31, 0},
        {"", 47806, 7},
        {"47806", 47806, 47806},
        // Decimal stops early, hexadecimal takes it all.
        {"12abc", 76476, 12},
        // Neither takes it all: the hexadecimal reading came last.
        {"12xyz", 18, 12},
        // Hexadecimal stops early, the decimal reading ("0") came last.
        {"0x1fz", 0, 0},
        {"xyz", 47806, 7},
        {" 0x10 ", 16, 0},
        {"99999999999", 0xFFFFFFFF, 0xFFFFFFFF},
        {"-5", 47806, 7},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(connection_rules::ReadProtocolID(c.text), c.protocolID) << c.text;
        EXPECT_EQ(connection_rules::ReadLeadingDecimal(c.text, 7), c.decimalOr7) << c.text;
    }
    EXPECT_EQ(connection_rules::RateOfItem("115200"), 115200u);
    EXPECT_EQ(connection_rules::RateOfItem("921600 baud"), 921600u);
    // Text without a leading number gives the default rate of 460800.
    EXPECT_EQ(connection_rules::RateOfItem("auto"), 460800u);
}

// Items 1 and 2 stand for versions 3 and 4. Anything else, including -1 for no selection, means
// that no version is forced.
TEST(ConnectionRules, ProtocolVersionChoice)
{
    const std::pair<int, int> itemToVersion[] = {{0, -1}, {1, 3}, {2, 4}, {3, -1}, {-1, -1}};
    for (const auto& [item, version] : itemToVersion) {
        EXPECT_EQ(connection_rules::ForcedVersionOfItem(item), version) << item;
    }
    // The way back sends an unlisted version such as 5 to item 0, so such a value does not survive
    // a round trip through the dialog.
    const std::pair<int, int> versionToItem[] = {{-1, 0}, {3, 1}, {4, 2}, {5, 0}};
    for (const auto& [version, item] : versionToItem) {
        EXPECT_EQ(connection_rules::ItemOfForcedVersion(version), item) << version;
    }
}

// The state before the report decides the wording: a failure in state 3 is "Unable to connect" and
// quotes the reason, while one in state 2 is "Disconnected" without it. Level 0 marks failures and
// level 2 ordinary changes, so "End of file" logs at 0 and "stopped" at 2.
TEST(ConnectionRules, StatusReportsMoveThePortState)
{
    struct Case {
        int before;
        bool connected;
        const char* text;
        int after;
        int level;
        const char* line;
        bool remove;
        bool opened;
    };
    const Case cases[] = {
        {3, true, "opened", 2, 2, "Connected to Dev [x] [/dev/ttyUSB0].", false, true},
        {0, true, "opened", 2, 2, "Connected to Dev [x] [/dev/ttyUSB0].", false, true},
        {3, false, "No such file", 0, 0, "Unable to connect to Dev [x] [/dev/ttyUSB0]: No such file", true, false},
        {1, false, "stopped", 0, 2, "Disconnected from Dev [x] [/dev/ttyUSB0].", true, false},
        {2, false, "End of file", 0, 0, "Disconnected from Dev [x] [/dev/ttyUSB0].", true, false},
        {0, false, "stopped", 0, 2, "Disconnected from Dev [x] [/dev/ttyUSB0].", true, false},
        // A recording that could not write ends; the link stays as it was.
        {2, true, "Error: recording stopped: writing /tmp/a.tvlog failed", 2, 0,
         "Recording of Dev [x] [/dev/ttyUSB0] stopped: writing /tmp/a.tvlog failed", false, false},
    };
    for (const Case& c : cases) {
        // The label has brackets of its own and must appear in the line unchanged.
        const auto outcome = connection_rules::OutcomeOfReport(c.before, c.connected, "Dev [x] [/dev/ttyUSB0]", c.text);
        EXPECT_EQ(outcome.state, c.after) << c.before << " " << c.text;
        EXPECT_EQ(outcome.logLevel, c.level) << c.before << " " << c.text;
        EXPECT_EQ(outcome.line, c.line);
        EXPECT_EQ(outcome.removeLink, c.remove) << c.before << " " << c.text;
        EXPECT_EQ(outcome.opened, c.opened) << c.before << " " << c.text;
    }
    // The "log:" prefix counts only at the start of the name; /dev/log:1 has it further in and is
    // an ordinary port.
    EXPECT_TRUE(connection_rules::IsReplaySource("log:/tmp/a.tvlog"));
    EXPECT_FALSE(connection_rules::IsReplaySource("/dev/log:1"));
    EXPECT_EQ(connection_rules::ReplayLine("log:/tmp/a.tvlog", true), "Replay of '/tmp/a.tvlog' started.");
    EXPECT_EQ(connection_rules::ReplayLine("log:/tmp/a.tvlog", false), "Replay of '/tmp/a.tvlog' stopped.");
}

}  // namespace
