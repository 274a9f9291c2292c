// The firmware dialog's device tree filled through the main window from the
// real library: a simulated gateway with nodes 3, 5 and 12 behind it on one
// pseudo-terminal, and node 7 alone on another.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "data/DeviceInfo.h"
#include "io/ManualTimerQueue.h"
#include "io/RRPHandler.h"
#include "wx/support/DialogTestKit.h"
#include "wx/support/SimGatewayKit.h"
#include "wx/transfers/FirmwareDialog.h"
#include "wx/transfers/FirmwareTree.h"

namespace studio::test {
namespace {

constexpr unsigned kTreeSimGateway = 0x8001;
constexpr unsigned kTreeSimLoneNode = 7;
const std::vector<unsigned> kTreeSimRouted{3, 5, 12};
// Each device's name once its identity is known; a partly known one reads
// otherwise ("0 (32769)" for the gateway, "3" for node 12 before its serial number).
const std::map<unsigned, wxString> kTreeSimLabels{
    {kTreeSimGateway, "1 (Gateway)"}, {3, "3"}, {5, "5"}, {12, "12"}, {kTreeSimLoneNode, "7"}};
using TreeSimRows = std::vector<std::pair<std::string, int>>;
// Label and image: the gateway on its own link (USB image) first, then the
// routed nodes by number (radio image); node 7 alone on its link.
const TreeSimRows kBehindTreeSimGateway{{"1 (Gateway)", 3}, {"3", 5}, {"5", 5}, {"12", 5}};
const TreeSimRows kTreeSimLoneRows{{"7", 3}};

// One node on its own link, streaming at once so that the link finds it.
std::unique_ptr<tavorin::sim::SimDevice> MakeLoneTreeNode()
{
    tavorin::sim::SimDevice::Options options;
    options.streamAtOnce = true;
    auto device = std::make_unique<tavorin::sim::SimDevice>(options);
    tavorin::sim::SimNodeSpec node;
    node.address = kTreeSimLoneNode;
    node.identity = tavorin::sim::NodeIdentity::Node(32, kTreeSimLoneNode);
    node.config.AddConfig(std::make_shared<tavorin::RadioConfig>());
    auto sampling = std::make_shared<tavorin::GlobalSamplingConfig>();
    sampling->frameSize = 2;
    node.config.AddConfig(sampling);
    device->AddNode(node);
    return device;
}

class FirmwareTreeOnSim : public SimBackedFrame {
protected:
    void SetUp() override
    {
        SimBackedFrame::SetUp();
        if (IsSkipped()) {
            return;
        }
        // The dialog's validations wait on this clock, which the test never advances.
        tavorin::RRPHandler::SetTimerQueue(ticks);
        AttachAndMakeFrame(MakeStreamingGateway(kTreeSimGateway, kTreeSimRouted), true);
        loneDevice = MakeLoneTreeNode();
        loneDevice->Attach(loneTerminal);
        lonePort = loneTerminal->SlavePath();
        Pump();
        settings.portStates[port] = PORT_OPEN;
        settings.portStates[lonePort] = PORT_OPEN;
    }
    void TearDown() override
    {
        // The dialog first: a closing link would have it validate anew.
        if (frame != nullptr) {
            frame->GetFirmwareDialog(false).reset();
        }
        if (!IsSkipped()) {
            tavorin::RRPHandler::RemoveAll();
        }
        if (frame != nullptr) {
            if (loneOpened) {
                CloseSimLink(lonePort);
            }
            loneDevice->Detach();
            ReleaseSimLink(port, opened, listener, *device);
            Pump();
        }
        if (!IsSkipped()) {
            tavorin::RRPHandler::RemoveAll();
            ticks->DropAll();
            tavorin::RRPHandler::SetTimerQueue(nullptr);
        }
        SimBackedFrame::TearDown();
    }

    // Both links opened, the higher port number first, so that the tree's
    // order is its own and not the order of arrival.
    void OpenBoth()
    {
        std::vector<std::pair<wxString, bool*>> links{{port, &opened}, {lonePort, &loneOpened}};
        std::sort(links.begin(), links.end(), [](const auto& a, const auto& b) {
            return GetNumberFromPort(a.first) > GetNumberFromPort(b.first);
        });
        for (auto& [link, flag] : links) {
            ASSERT_TRUE(OpenSimLink(link)) << link;
            *flag = true;
        }
    }
    // Runs the event loop while both devices stream, until `done` holds.
    bool Stream(const std::function<bool()>& done)
    {
        return PumpUntil([&] {
            device->Step(1);
            loneDevice->Step(1);
            return done();
        });
    }
    // The library itself (not the window) has every identity.
    bool LibraryKnowsAll() const
    {
        const auto known = [](const wxString& link, unsigned node) {
            const tavorin::DeviceInfo info = tavorin::GetDeviceInfo(link.ToStdWstring(), node);
            return info.hardwareID != 0 && info.serialNr != 0;
        };
        return known(lonePort, kTreeSimLoneNode) && known(port, kTreeSimGateway) &&
               std::all_of(kTreeSimRouted.begin(), kTreeSimRouted.end(),
                           [&](unsigned node) { return known(port, node); });
    }
    FirmwareDialog& Dialog() { return *frame->GetFirmwareDialog(true); }
    MyTreeCtrl& Tree() { return *Dialog().GetTree(); }
    // Every device's record is named from its identity (the gateway too).
    bool AllNamed()
    {
        const std::vector<FirmwareDeviceInfo>& devices = Dialog().GetDevices();
        return std::all_of(kTreeSimLabels.begin(), kTreeSimLabels.end(), [&](const auto& wanted) {
            return std::any_of(devices.begin(), devices.end(), [&](const FirmwareDeviceInfo& record) {
                return record.addrID == wanted.first && record.label == wanted.second;
            });
        });
    }
    // The tree shows every device with its name and image.
    bool TreeComplete() { return Rows(port) == kBehindTreeSimGateway && Rows(lonePort) == kTreeSimLoneRows; }
    std::vector<wxTreeItemId> Children(const wxTreeItemId& parent)
    {
        std::vector<wxTreeItemId> children;
        if (!parent.IsOk()) {
            return children;  // no root before the first rebuild
        }
        wxTreeItemIdValue cookie;
        for (wxTreeItemId child = Tree().GetFirstChild(parent, cookie); child.IsOk();
             child = Tree().GetNextChild(parent, cookie)) {
            children.push_back(child);
        }
        return children;
    }
    wxTreeItemId PortItem(const wxString& link)
    {
        for (const wxTreeItemId& item : Children(Tree().GetRootItem())) {
            if (Tree().GetItemText(item) == link) {
                return item;
            }
        }
        return {};
    }
    std::vector<wxString> Ports()
    {
        std::vector<wxString> ports;
        for (const wxTreeItemId& item : Children(Tree().GetRootItem())) {
            ports.push_back(Tree().GetItemText(item));
        }
        return ports;
    }
    // The device rows under the port, in tree order: label and image.
    TreeSimRows Rows(const wxString& link)
    {
        TreeSimRows rows;
        const wxTreeItemId portItem = PortItem(link);
        if (portItem.IsOk()) {
            for (const wxTreeItemId& item : Children(portItem)) {
                rows.emplace_back(Tree().GetItemText(item).ToStdString(), Tree().GetItemImage(item));
            }
        }
        return rows;
    }
    // What the records hold, for failure messages.
    std::string Records()
    {
        std::string text;
        for (const FirmwareDeviceInfo& record : Dialog().GetDevices()) {
            text += wxString::Format("%u: node %u '%s'; ", record.addrID, record.nodeID, record.label).ToStdString();
        }
        return text;
    }
    // Ports by the number in their name, bold, with the connected image.
    void ExpectTheFullTree()
    {
        std::vector<wxString> byNumber{port, lonePort};
        std::sort(byNumber.begin(), byNumber.end(), [](const wxString& a, const wxString& b) {
            return static_cast<unsigned long>(GetNumberFromPort(a)) < static_cast<unsigned long>(GetNumberFromPort(b));
        });
        EXPECT_EQ(Ports(), byNumber);
        for (const wxString& link : byNumber) {
            const wxTreeItemId item = PortItem(link);
            ASSERT_TRUE(item.IsOk()) << link;
            EXPECT_TRUE(Tree().IsBold(item)) << link;
            EXPECT_EQ(Tree().GetItemImage(item), 1) << link;
        }
        EXPECT_EQ(Rows(port), kBehindTreeSimGateway);
        EXPECT_EQ(Rows(lonePort), kTreeSimLoneRows);
    }

    const std::shared_ptr<tavorin::test::ManualTimerQueue> ticks = std::make_shared<tavorin::test::ManualTimerQueue>();
    const std::shared_ptr<tavorin::sim::PtyTransport> loneTerminal = std::make_shared<tavorin::sim::PtyTransport>();
    std::unique_ptr<tavorin::sim::SimDevice> loneDevice;
    wxString lonePort;
    bool opened = false;
    bool loneOpened = false;
};

TEST_F(FirmwareTreeOnSim, BothLinksListedByPortNumberWithTheGatewayFirst)
{
    ASSERT_NO_FATAL_FAILURE(OpenBoth());
    // Hidden, the dialog keeps its records but builds no tree.
    ASSERT_TRUE(Stream([&] { return LibraryKnowsAll() && AllNamed(); })) << Records();
    EXPECT_FALSE(PortItem(port).IsOk());
    Dialog().Show();
    ASSERT_TRUE(PumpUntil([&] { return TreeComplete(); })) << testing::PrintToString(Rows(port));
    ExpectTheFullTree();
    SaveScreenshot(&Dialog(), "FirmwareTreeOnSim");
}

// The rows are placed with the first data, before the devices have told who
// they are; the gateway's row must not stay a bare number until Refresh.
TEST_F(FirmwareTreeOnSim, RowsShownBeforeTheIdentitiesFollowThem)
{
    Dialog().Show();
    ASSERT_NO_FATAL_FAILURE(OpenBoth());
    ASSERT_TRUE(Stream([&] { return TreeComplete(); })) << testing::PrintToString(Rows(port)) << " " << Records();
    ExpectTheFullTree();
    const FirmwareDeviceInfo& gateway = Dialog().GetDevice(kTreeSimGateway);
    EXPECT_EQ(gateway.addrID, kTreeSimGateway);
    EXPECT_TRUE(gateway.isGateway);
    EXPECT_EQ(gateway.title, "Gateway 1");
}

}  // namespace
}  // namespace studio::test
