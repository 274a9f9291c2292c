// The firmware dialog's device tree: order, icons, filters, selection and the
// Refresh button, from records the test places and from nodes the main
// window announces.
#include <gtest/gtest.h>

#include "wx/transfers/FirmwareDialogFixture.h"

namespace studio::test {
namespace {

using tavorin::DEVICE_CONNECTION_BLUETOOTH_SERIAL;
using tavorin::DEVICE_CONNECTION_ROUTED;
using tavorin::DEVICE_CONNECTION_SERIAL;

// Tests feed the tree in two ways. Place and GetDevices put records straight into the dialog, so
// the main window never learns of those nodes, while Announce and Forget go through the frame's
// UpdateNodeID and change the library's identities to match. Which way a record came decides what
// a test may expect later, since Refresh and the clearing of a connection go by what the main
// window lists.
class FirmwareTree : public FirmwareDialogTest {
protected:
    // The main window learns the node on the port, with that identity.
    void Announce(const wxString& port, const tavorin::DeviceInfo& identity)
    {
        // emplace leaves a state that is already there untouched, so announcing several nodes on
        // one port is fine.
        settings.portStates.emplace(port, PORT_OPEN);
        Dialog();
        // The identity is stored before UpdateNodeID, so that it can already be looked up when the
        // node is announced. A second announcement of the same port and node replaces the earlier
        // identity.
        library->deviceInfos.insert_or_assign({port.ToStdWstring(), identity.GetAddressingID()}, identity);
        frame->UpdateNodeID(port, identity.GetAddressingID(), false, false);
        Pump();
    }
    // The node leaves the main window; the library no longer knows it either,
    // else asking for its identity would announce it anew.
    void Forget(const wxString& port, unsigned node)
    {
        library->deviceInfos.erase({port.ToStdWstring(), node});
        frame->UpdateNodeID(port, node, true, false);
        Pump();
    }
};

TEST_F(FirmwareTree, PortsSortByTheNumberInTheirNameAndNodesByNodeID)
{
    // The input order is mixed on purpose. As text "/dev/ttyUSB10" would sort before
    // "/dev/ttyUSB2", so the expected order holds only if 2 and 10 are compared as numbers; "ext",
    // without a number, comes last.
    Shown();
    Place({Record(12, {Entry("/dev/ttyUSB10", DEVICE_CONNECTION_ROUTED, true)}),
           Record(3, {Entry("/dev/ttyUSB10", DEVICE_CONNECTION_ROUTED, true)}),
           Record(7, {Entry("ext", DEVICE_CONNECTION_SERIAL, true)}),
           Record(5, {Entry("/dev/ttyUSB2", DEVICE_CONNECTION_SERIAL, true)})});
    FirmwareDeviceInfo gateway = Record(0x8001, {Entry("/dev/ttyUSB10", DEVICE_CONNECTION_SERIAL, true)});
    gateway.isGateway = true;
    // Node 40 is the highest number on this port, so its first place can only come from being the
    // gateway.
    gateway.nodeID = 40;
    gateway.label = "40 (Gateway)";
    FirmwareDeviceInfo unknown = Record(9, {Entry("/dev/ttyUSB10", DEVICE_CONNECTION_ROUTED, true)});
    // Address 9 with node ID 0 tells the two sort keys apart: by address the row would stand
    // between 3 and 12, by node ID it comes before 3.
    unknown.nodeID = 0;
    unknown.label = "? (9)";
    dialog->GetDevices().push_back(gateway);
    dialog->GetDevices().push_back(unknown);
    // Pushing into the vector does not touch the tree; the new records get rows only through this
    // rebuild.
    dialog->RefreshDevices(false);

    EXPECT_EQ(Ports(), (std::vector<wxString>{"/dev/ttyUSB2", "/dev/ttyUSB10", "ext"}));
    EXPECT_EQ(Devices("/dev/ttyUSB10"), (std::vector<wxString>{"40 (Gateway)", "? (9)", "3", "12"}));
    const wxTreeItemId port = PortItem("/dev/ttyUSB2");
    EXPECT_TRUE(dialog->GetTree()->IsBold(port));
    EXPECT_EQ(dialog->GetTree()->GetItemImage(port), 1);
    EXPECT_EQ(dialog->GetTree()->GetItemImage(Find("/dev/ttyUSB2", 5)), 3);
    EXPECT_EQ(dialog->GetTree()->GetItemImage(Find("/dev/ttyUSB10", 3)), 5);
}

TEST_F(FirmwareTree, ALongPortNameShowsWholeInTheTree)
{
    Shown();
    const wxString port = "/dev/serial/by-id/usb-Tavorin_Wireless_Gateway_0123456789ABCDEF-if00-port0";
    Place({Record(5, {Entry(port, DEVICE_CONNECTION_SERIAL, true)})});
    Pump();
    MyTreeCtrl& tree = *dialog->GetTree();
    wxRect row;
    // The last argument asks for the rectangle of the label alone, not the whole line. The call
    // fails for an item that is not visible, hence the assertion before the rectangle is used.
    ASSERT_TRUE(tree.GetBoundingRect(PortItem(port), row, true));
    EXPECT_GT(row.GetWidth(), 0);
    // The label's right edge must lie within the client area, so the name is readable without
    // scrolling sideways.
    EXPECT_LE(row.GetRight(), tree.GetClientSize().x) << "row ends at " << row.GetRight();
    EXPECT_GE(dialog->GetSize().x, dialog->GetBestSize().x);
    SaveScreenshot(dialog, "default_size_firmware_long_port");

    // A short name later leaves the width the user sees as it was.
    const int width = dialog->GetSize().x;
    Place({Record(5, {Entry(port, DEVICE_CONNECTION_SERIAL, true)}),
           Record(6, {Entry("/dev/ttyUSB1", DEVICE_CONNECTION_SERIAL, true)})});
    Pump();
    EXPECT_EQ(dialog->GetSize().x, width);
}

TEST_F(FirmwareTree, IconsShowTheLinkAndWhetherTheDeviceIsReachable)
{
    struct IconCase {
        std::uint32_t connection;
        bool connected;
        int image;
    };
    // A connected device has the odd image and a disconnected one the even image after it: 3 and 4
    // for serial, 5 and 6 for routed. Bluetooth is checked with 7 for a connected serial link and
    // 8 for a disconnected LE one. Ethernet gets the blank image 0 even when connected.
    const IconCase cases[] = {{DEVICE_CONNECTION_SERIAL, true, 3},           {DEVICE_CONNECTION_SERIAL, false, 4},
                              {DEVICE_CONNECTION_ROUTED, true, 5},           {DEVICE_CONNECTION_ROUTED, false, 6},
                              {DEVICE_CONNECTION_BLUETOOTH_SERIAL, true, 7}, {tavorin::DEVICE_CONNECTION_BLUETOOTH_LE, false, 8},
                              {tavorin::DEVICE_CONNECTION_ETHERNET, true, 0}};
    Shown();
    std::vector<FirmwareDeviceInfo> records;
    std::uint32_t address = 1;
    for (const IconCase& icon : cases) {
        // Each case has a port of its own, so the port's image depends on that single device. The
        // third case, for example, is address 3 on "/dev/pts/4" and expects image 5.
        const wxString port = "/dev/pts/" + std::to_string(address + 1);
        records.push_back(Record(address, {Entry(port, icon.connection, icon.connected)}));
        ++address;
    }
    Place(records);
    // Counting starts again at 1 so that the second loop forms the same addresses and port names
    // as the first.
    address = 1;
    for (const IconCase& icon : cases) {
        const wxString port = "/dev/pts/" + std::to_string(address + 1);
        EXPECT_EQ(dialog->GetTree()->GetItemImage(Find(port, address)), icon.image) << address;
        EXPECT_EQ(dialog->GetTree()->GetItemImage(PortItem(port)), icon.connected ? 1 : 2) << address;
        ++address;
    }
}

TEST_F(FirmwareTree, NodeEventsOfReplaysAndUnknownPortsChangeNothing)
{
    Shown();
    // Both ports get an identity for node 5, so a missing identity cannot be the reason that no
    // record appears. The log port even has an open state and is turned down for being a replay;
    // "/dev/ttyUSB4" is given no port state.
    library->deviceInfos.insert_or_assign({L"log:/tmp/a.tvlog", 5}, Identity(5, 11, 5, DEVICE_CONNECTION_SERIAL));
    library->deviceInfos.insert_or_assign({L"/dev/ttyUSB4", 5}, Identity(5, 11, 5, DEVICE_CONNECTION_SERIAL));
    settings.portStates.emplace("log:/tmp/a.tvlog", PORT_OPEN);
    dialog->OnNodeUpdate("log:/tmp/a.tvlog", 5, false);
    dialog->OnNodeUpdate("/dev/ttyUSB4", 5, false);
    dialog->OnNodeUpdate("", 5, false);
    EXPECT_TRUE(dialog->GetDevices().empty());
    EXPECT_TRUE(Ports().empty());
    EXPECT_EQ(Title(), "No device selected");
}

TEST_F(FirmwareTree, NodesAnnouncedByTheMainWindowGetRecordsAndStayWhenRemoved)
{
    Shown();
    Announce("/dev/pts/4", Identity(0x8001, 4, 1, DEVICE_CONNECTION_SERIAL));
    // Announced as 12, 3, 5 but expected as 3, 5, 12, so the rows cannot simply follow the order
    // of arrival.
    for (const unsigned node : {12U, 3U, 5U}) {
        Announce("/dev/pts/4", Identity(node, 11, node, DEVICE_CONNECTION_ROUTED));
    }
    // Port 11 must come after port 4, which a plain text comparison would reverse.
    Announce("/dev/pts/11", Identity(7, 11, 7, DEVICE_CONNECTION_SERIAL));
    // Novice mode hides nothing here: the gateway is on its own cable.
    EXPECT_EQ(Ports(), (std::vector<wxString>{"/dev/pts/4", "/dev/pts/11"}));
    EXPECT_EQ(Devices("/dev/pts/4"), (std::vector<wxString>{"1 (Gateway)", "3", "5", "12"}));
    EXPECT_EQ(dialog->GetTree()->GetItemImage(Find("/dev/pts/11", 7)), 3);
    EXPECT_EQ(dialog->GetTree()->GetItemImage(Find("/dev/pts/4", 5)), 5);
    // The first device placed is selected.
    EXPECT_EQ(dialog->GetAddrID(), 0x8001);

    Forget("/dev/pts/4", 5);
    ASSERT_TRUE(Find("/dev/pts/4", 5).IsOk());
    // Its link kind is asked anew and no longer known: the blank image.
    EXPECT_EQ(dialog->GetTree()->GetItemImage(Find("/dev/pts/4", 5)), 0);
    // The record outlives the node; only its port entry is marked as not connected.
    EXPECT_FALSE(dialog->GetDevice(5).ports.front().connected);

    // The link of node 7 closes: the main window clears its nodes, then reports the state.
    dialog->OnNodeUpdate("/dev/pts/11", -1, true);
    // Unlike node 5 above, node 7 keeps its identity in the library. Its link kind is still known,
    // and the row changes from the connected serial image 3 to the disconnected one, 4.
    dialog->OnSerialUpdate("/dev/pts/11", false, true, true);
    EXPECT_EQ(dialog->GetTree()->GetItemImage(Find("/dev/pts/11", 7)), 4);
    EXPECT_EQ(dialog->GetTree()->GetItemImage(PortItem("/dev/pts/11")), 2);
}

TEST_F(FirmwareTree, ClearingAConnectionKeepsWhatTheMainWindowStillLists)
{
    Shown();
    for (const unsigned node : {3U, 5U, 12U}) {
        Announce("/dev/pts/4", Identity(node, 11, node, DEVICE_CONNECTION_ROUTED));
    }
    Forget("/dev/pts/4", 5);
    // Node 5 was reported removed; pretend the others still look connected and 5 did too.
    for (FirmwareDeviceInfo& record : dialog->GetDevices()) {
        // Setting the flag by hand makes all three records alike, so the result below can come
        // only from comparing them with the main window's list. Each record here has one port
        // entry, which is why front() is enough.
        record.ports.front().connected = true;
    }
    // Node -1 stands for all nodes of the port. Nodes 3 and 12 are still listed and stay
    // connected, while 5, forgotten above, loses the flag.
    dialog->OnNodeUpdate("/dev/pts/4", -1, true);
    for (const FirmwareDeviceInfo& record : dialog->GetDevices()) {
        EXPECT_EQ(record.ports.front().connected, record.addrID != 5) << record.addrID;
    }
}

TEST_F(FirmwareTree, NoviceModeHidesAGatewayReachedOnlyOverTheRadio)
{
    // The gateway's only entry is a routed one. With a serial entry it would be shown in novice
    // mode too, as the test with announced nodes has it.
    FirmwareDeviceInfo gateway = Record(0x8001, {Entry("/dev/pts/4", DEVICE_CONNECTION_ROUTED, true)});
    gateway.isGateway = true;
    Shown();
    Place({gateway});
    EXPECT_TRUE(Devices("/dev/pts/4").empty());
    frame->SetUserMode(2);
    // The record was kept while hidden, so a rebuild under the new user mode is enough to show the
    // row; nothing is placed again.
    dialog->RefreshDevices(false);
    EXPECT_EQ(Devices("/dev/pts/4").size(), 1U);
}

TEST_F(FirmwareTree, SelectionSurvivesRebuildsAndPortItemsCannotBeChosen)
{
    Shown();
    Place({Record(3, {Entry("/dev/pts/4", DEVICE_CONNECTION_ROUTED, true)}),
           Record(5, {Entry("/dev/pts/4", DEVICE_CONNECTION_ROUTED, true)})});
    // Nothing has been selected by hand yet: the dialog took the first row itself.
    EXPECT_EQ(dialog->GetAddrID(), 3);
    Select("/dev/pts/4", 5);
    EXPECT_EQ(dialog->GetAddrID(), 5);
    EXPECT_EQ(Title(), "Node 5");
    // Node 1 sorts to the top and moves node 5 from the second row to the third, so a selection
    // remembered by position would now point at node 3.
    dialog->GetDevices().push_back(Record(1, {Entry("/dev/pts/4", DEVICE_CONNECTION_ROUTED, true)}));
    dialog->RefreshDevices(false);
    EXPECT_EQ(dialog->GetAddrID(), 5);

    // A click on a port item: neither selected nor collapsed.
    const wxTreeItemId port = PortItem("/dev/pts/4");
    dialog->GetTree()->SelectItem(port);
    dialog->GetTree()->Collapse(port);
    EXPECT_EQ(dialog->GetAddrID(), 5);
    EXPECT_TRUE(dialog->GetTree()->IsExpanded(port));
}

TEST_F(FirmwareTree, RefreshKeepsBusyRecordsAndRebuildsTheRestFromTheMainWindow)
{
    Shown();
    Announce("/dev/pts/4", Identity(3, 11, 3, DEVICE_CONNECTION_ROUTED));
    // Three kinds of record meet here: 3 is known to the main window, 9 is busy but unknown to it,
    // and 8 is neither.
    FirmwareDeviceInfo busy = Record(9, {Entry("/dev/pts/4", DEVICE_CONNECTION_ROUTED, true)});
    busy.busy = true;
    dialog->GetDevices().push_back(busy);
    dialog->GetDevices().push_back(Record(8, {Entry("/dev/pts/4", DEVICE_CONNECTION_ROUTED, true)}));
    dialog->RefreshDevices(false);
    Pump();
    // Requests made during the setup are dropped, so that front() below is the first one caused by
    // the button.
    library->firmwareRequests.clear();

    PressButton(dialog, "firmware_refresh_button");
    std::vector<std::uint32_t> kept;
    for (const FirmwareDeviceInfo& record : dialog->GetDevices()) {
        kept.push_back(record.addrID);
    }
    // The records stood as 3, 9, 8. Refresh keeps only the busy 9, then adds 3 again from the main
    // window, hence 9 before 3. The tree sorts by node and still shows 3 first.
    EXPECT_EQ(kept, (std::vector<std::uint32_t>{9, 3}));
    EXPECT_EQ(Devices("/dev/pts/4"), (std::vector<wxString>{"3", "9"}));
    ASSERT_FALSE(Requests().empty());
    EXPECT_EQ(library->firmwareRequests.front().port, L"");
    EXPECT_EQ(library->firmwareRequests.front().node, 0U);
}

TEST_F(FirmwareTree, RefreshWithNoKnownNodeLeavesTheTreeEmpty)
{
    Shown();
    // Placed only in the dialog, node 3 is not known to the main window, so Refresh drops it and
    // has nothing to rebuild from.
    Place({Record(3, {Entry("/dev/pts/4", DEVICE_CONNECTION_ROUTED, true)})});
    library->firmwareRequests.clear();
    PressButton(dialog, "firmware_refresh_button");
    EXPECT_TRUE(Ports().empty());
    EXPECT_TRUE(dialog->GetDevices().empty());
    // -1 is the address reported when no device is selected.
    EXPECT_EQ(dialog->GetAddrID(), -1);
    // Even with no device left, Refresh sends exactly one validation request.
    ASSERT_EQ(Requests().size(), 1U);
    EXPECT_EQ(library->firmwareRequests[0].operation, "FirmwareValidate");
    EXPECT_EQ(library->firmwareRequests[0].port, L"");
    EXPECT_EQ(library->firmwareRequests[0].node, 0U);
}

TEST_F(FirmwareTree, SerialUpdateWithoutItsStatusFlagChangesNothing)
{
    Shown();
    Place({Record(5, {Entry("/dev/pts/4", DEVICE_CONNECTION_SERIAL, true)})});
    library->firmwareRequests.clear();
    // The last argument is the status flag. Without it the reported closing is ignored: the
    // connected mark and the image stay, and no validation is requested.
    dialog->OnSerialUpdate("/dev/pts/4", false, true, false);
    EXPECT_TRUE(dialog->GetDevices().front().ports.front().connected);
    EXPECT_EQ(dialog->GetTree()->GetItemImage(Find("/dev/pts/4", 5)), 3);
    EXPECT_TRUE(Requests().empty());

    // With it, and the selected device under that port: validated again.
    dialog->OnSerialUpdate("/dev/pts/4", false, true, true);
    EXPECT_FALSE(dialog->GetDevices().front().ports.front().connected);
    EXPECT_EQ(Requests().size(), 1U);
    // The selected device is not under this port, so no validation follows and the count stays at
    // the one request made before.
    dialog->OnSerialUpdate("/dev/pts/9", false, true, true);
    EXPECT_EQ(Requests().size(), 1U);
}

}  // namespace
}  // namespace studio::test
