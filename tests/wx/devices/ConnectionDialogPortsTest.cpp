// Port detection of the connection dialog: records, lookups, stored
// settings, the driver warning, the summary and the refresh.
#include <gtest/gtest.h>

#include <algorithm>

#include "dll/ConnectionSettings.h"
#include "wx/devices/ConnectionDialogFixture.h"

namespace studio::test {
namespace {

// Compared in full with the text of the warning box, so any change of wording has to be made here
// as well.
const wxString kDriverText =
    "The Tavorin Driver is not installed!\n\nThe Tavorin Driver can be downloaded from our website. Download the "
    "Tavorin Driver, or the Tavorin Studio Installer, and install it. Optionally reboot your PC.";

// Scripts what the library reports and reads back what the dialog made of it, in its records, its
// list and the connect menu.
class ConnectionPorts : public ConnectionDialogTest {
protected:
    // Scripts four ports: one serial, two Bluetooth and one network adapter. The dialog learns of
    // them only at its next refresh.
    void ScriptEveryKind()
    {
        library->serialPorts = {{L"/dev/ttyUSB0", L"Tavorin Gateway"}};
        library->bluetoothPorts = {{L"/dev/rfcomm0", L"Zentalo Node"}, {L"00:1A:7D:DA:71:13", L"Tag"}};
        library->networkAdapters = {{L"eth0", L"00:11:22:33:44:55"}};
    }
    int PortCalls() const
    {
        // Matches the start of each recorded call, so whatever is recorded after the function name
        // does not matter.
        return static_cast<int>(std::count_if(library->calls.begin(), library->calls.end(), [](const wxString& call) {
            return call.StartsWith("GetSerialPortList") || call.StartsWith("GetBluetoothPortList") ||
                   call.StartsWith("GetNetworkAdapterList");
        }));
    }
    // The entries' order is the menu's own business.
    std::vector<wxString> SortedMenuLabels()
    {
        std::vector<wxString> labels = MenuLabels();
        std::sort(labels.begin(), labels.end());
        return labels;
    }
};

TEST_F(ConnectionPorts, LookupsAnswerByKind)
{
    ScriptEveryKind();
    StartAndRefresh();
    ConnectionDialog& connection = Dialog();

    EXPECT_EQ(connection.GetDeviceName("/dev/ttyUSB0"), "Tavorin Gateway");
    EXPECT_EQ(connection.GetDeviceName("00:1A:7D:DA:71:13"), "Tag");
    // For an adapter the library's second text is the hardware address, so it answers
    // GetMacAddress and leaves the device name empty.
    EXPECT_EQ(connection.GetDeviceName("eth0"), "");
    EXPECT_EQ(connection.GetMacAddress("eth0"), "00:11:22:33:44:55");
    EXPECT_EQ(connection.GetMacAddress("/dev/ttyUSB0"), "");
    EXPECT_EQ(connection.GetDeviceName("/dev/never"), "");
    EXPECT_EQ(connection.GetMacAddress("/dev/never"), "");
    const ConnectionInfo never = connection.GetConnectionInfo("/dev/never");
    // Type 4 with an empty port name is the answer for a port that has no record; asking for it is
    // not an error.
    EXPECT_EQ(never.connectionType, 4);
    EXPECT_EQ(never.portKind, 0);
    EXPECT_TRUE(never.portName.empty());
    const ConnectionInfo rfcomm = connection.GetConnectionInfo("/dev/rfcomm0");
    EXPECT_EQ(rfcomm.connectionType, 0);
    // The type alone does not show that the port is Bluetooth: it is 0, as for a port typed in by
    // hand. The kind, 2, makes the difference.
    EXPECT_EQ(rfcomm.portKind, 2);
}

TEST_F(ConnectionPorts, EveryListedPortGetsStoredSettingsOfItsKind)
{
    ScriptEveryKind();
    StartAndRefresh();
    // Checked before the first operator[] on this key, which would create the entry and hide that
    // the refresh had not.
    ASSERT_EQ(settings.connectionSettings.count("00:1A:7D:DA:71:13"), 1U);
    const tavorin::ConnectionSettings& ble = settings.connectionSettings["00:1A:7D:DA:71:13"];
    // The defaults depend on the kind: Bluetooth LE starts with reliableUnrouted off and a
    // keep-alive of 60, the serial port with it on and 0.
    EXPECT_FALSE(ble.reliableUnrouted);
    EXPECT_EQ(ble.keepAliveInterval, 60U);
    EXPECT_EQ(ble.bleConnSettings.macAddress, L"00:1A:7D:DA:71:13");
    const tavorin::ConnectionSettings& serial = settings.connectionSettings["/dev/ttyUSB0"];
    EXPECT_EQ(serial.serialSettings.device, L"/dev/ttyUSB0");
    EXPECT_TRUE(serial.reliableUnrouted);
    EXPECT_EQ(serial.keepAliveInterval, 0U);
    EXPECT_EQ(settings.connectionSettings["eth0"].ethernetSettings.adapterName, L"eth0");

    // A port without record keeps the defaults, and the record is the stored one.
    tavorin::ConnectionSettings& unknown = Dialog().GetConnectionSettings("/dev/never");
    EXPECT_EQ(unknown.ToString(), tavorin::ConnectionSettings().ToString());
    EXPECT_EQ(&unknown, &settings.connectionSettings["/dev/never"]);
}

// Takes the start-up pass apart into its steps. InitializePortList and InitializeOpenedPorts must
// both have run before a refresh does any work.
TEST_F(ConnectionPorts, RefreshWaitsForTheStartUpPass)
{
    ScriptEveryKind();
    // A refresh that comes too early returns an empty result and leaves the list, the records and
    // the menu alone. It does not even ask the library, as the call count shows.
    EXPECT_TRUE(Dialog().UpdateSerialPorts(false).empty());
    EXPECT_EQ(List().GetItemCount(), 0);
    EXPECT_EQ(Dialog().GetConnectionInfo("/dev/ttyUSB0").connectionType, 4);
    EXPECT_TRUE(MenuLabels().empty());
    EXPECT_EQ(PortCalls(), 0);

    // The first fill after construction lists only stored ports.
    Dialog().InitializePortList();
    EXPECT_EQ(List().GetItemCount(), 0);
    EXPECT_EQ(PortCalls(), 0);

    Dialog().InitializeOpenedPorts();
    // With the pass complete, the same call now finds all four scripted ports.
    EXPECT_EQ(Dialog().UpdateSerialPorts(false).size(), 4U);
    EXPECT_EQ(List().GetItemCount(), 4);
}

TEST_F(ConnectionPorts, RefreshKeepsTheMenuInStepAndVanishedRowsBlank)
{
    ScriptEveryKind();
    StartAndRefresh();
    // Menu labels join the device name, its kind and the port in square brackets; the adapter
    // shows its port alone.
    EXPECT_EQ(SortedMenuLabels(), (std::vector<wxString>{" Tag (Bluetooth LE) [00:1A:7D:DA:71:13]",
                                                         " Tavorin Gateway [/dev/ttyUSB0]",
                                                         " Zentalo Node (Bluetooth) [/dev/rfcomm0]", " eth0"}));
    library->bluetoothPorts.clear();
    const auto ports = Dialog().UpdateSerialPorts(false);
    // Two of the four ports were Bluetooth, so two are left.
    EXPECT_EQ(ports.size(), 2U);
    // The first entry was selected when it came and stays; the others go.
    EXPECT_EQ(SortedMenuLabels(), (std::vector<wxString>{" Tavorin Gateway [/dev/ttyUSB0]", " eth0"}));
    // The menu drops the vanished ports, but the list keeps their rows and only takes away the
    // mark of an available port.
    const long rfcomm = RowOf("/dev/rfcomm0");
    ASSERT_GE(rfcomm, 0);
    EXPECT_EQ(RowImage(List(), rfcomm), 0);
    // The sort key of column 0 must change together with the image, or the row would stay sorted
    // among the available ports.
    EXPECT_EQ(Dialog().GetSortKeys().at("/dev/rfcomm0")[0], 0);
    EXPECT_EQ(RowImage(List(), RowOf("/dev/ttyUSB0")), 1);
    EXPECT_EQ(Dialog().GetConnectionInfo("/dev/rfcomm0").deviceName, "Zentalo Node");
}

// The warning needs two things here, a driver version of -1 and a port without a device name, and
// it comes back until it is answered with Cancel.
TEST_F(ConnectionPorts, DriverWarningUntilCancel)
{
    library->serialDriverVersion = -1;
    // A port that does carry a device name, here with the brand in capitals, keeps the warning
    // away even though the version is -1, so only the summary appears.
    library->serialPorts = {{L"/dev/ttyUSB0", L"TAVORIN Gateway"}};
    Dialog().Initialize();
    {
        MessageCapture boxes;
        PressButton(&Dialog(), "config_serial_available");
        ASSERT_EQ(boxes.shown.size(), 1U);
        EXPECT_EQ(boxes.shown[0].caption, "Available Connections");
    }
    library->serialPorts = {{L"/dev/ttyUSB0", L""}};
    // The order of the answers matters. After OK the second pass must still show the warning
    // first; after Cancel the last press below shows the summary alone.
    for (const int answer : {wxOK, wxCANCEL}) {
        MessageCapture boxes({answer});
        PressButton(&Dialog(), "config_serial_available");
        ASSERT_EQ(boxes.shown.size(), 2U);
        EXPECT_EQ(boxes.shown[0].text, kDriverText);
        EXPECT_EQ(boxes.shown[0].caption, "Driver Error");
        EXPECT_EQ(boxes.shown[0].style, wxOK | wxCANCEL | wxICON_ERROR);
        EXPECT_FALSE(boxes.shown[0].withParent);
        EXPECT_EQ(boxes.shown[1].caption, "Available Connections");
    }
    MessageCapture boxes;
    PressButton(&Dialog(), "config_serial_available");
    ASSERT_EQ(boxes.shown.size(), 1U);
    EXPECT_EQ(boxes.shown[0].caption, "Available Connections");
}

TEST_F(ConnectionPorts, SummaryBoxOfTheAvailableButton)
{
    Dialog().Initialize();
    {
        MessageCapture boxes;
        PressButton(&Dialog(), "config_serial_available");
        ASSERT_EQ(boxes.shown.size(), 1U);
        // With nothing detected the USB and Network headings remain, the latter with a hint about
        // libpcap, while Bluetooth has no heading at all.
        EXPECT_EQ(boxes.shown[0].text,
                  "The following connections are detected:\n\nUSB\n\nNetwork\nlibpcap not found. Is it installed?");
        EXPECT_EQ(boxes.shown[0].caption, "Available Connections");
        EXPECT_EQ(boxes.shown[0].style, wxOK | wxCENTRE);
        EXPECT_FALSE(boxes.shown[0].withParent);
    }
    ScriptEveryKind();
    // Switching adapters off removes the Network part of the text and the adapter's row, so three
    // of the four scripted ports are listed.
    settings.showNetworkAdapters = false;
    MessageCapture boxes;
    PressButton(&Dialog(), "config_serial_available");
    ASSERT_EQ(boxes.shown.size(), 1U);
    // The expected text contains bullets, which are not ASCII, hence FromUTF8.
    EXPECT_EQ(boxes.shown[0].text,
              wxString::FromUTF8("The following connections are detected:\n\nUSB\n• Tavorin Gateway [/dev/ttyUSB0]\n\n"
                                 "Bluetooth\n• Zentalo Node [/dev/rfcomm0]\n• Tag [00:1A:7D:DA:71:13]\n"));
    EXPECT_EQ(List().GetItemCount(), 3);
}

// The real library behind the default door: a machine without devices.
TEST_F(ConnectionPorts, ForwardingDefaultDoor)
{
    // Installing a null pointer replaces the fixture's scripted library for this test.
    const GuiLibraryInstall realLibrary{nullptr};
    Dialog().Initialize();
    MessageCapture boxes;
    PressButton(&Dialog(), "config_serial_available");
    ASSERT_EQ(boxes.shown.size(), 1U);
    // What follows the USB heading depends on the machine, so only the fixed parts of the text are
    // compared.
    EXPECT_TRUE(boxes.shown[0].text.StartsWith("The following connections are detected:\n\nUSB\n"));
    EXPECT_TRUE(boxes.shown[0].text.Contains("\nNetwork\n"));
    // The number of ports is not known in advance, but the list and the menu must agree on it.
    EXPECT_EQ(List().GetItemCount(), static_cast<int>(MenuLabels().size()));
}

}  // namespace
}  // namespace studio::test
