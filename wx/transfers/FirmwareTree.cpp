// The firmware dialog's device tree: the records kept current from the main
// window's node and connection events, the rebuild, the selection and the
// page title.
#include <algorithm>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include <wx/stattext.h>

#include "data/DeviceInfo.h"
#include "wx/app/WindowPlacement.h"
#include "wx/devices/ConnectionRules.h"
#include "wx/frame/TavorinStudio.h"
#include "wx/settings/TavorinStudioConfig.h"
#include "wx/transfers/FirmwareDialog.h"
#include "wx/transfers/FirmwareTree.h"

// Keeps two layers in step: the records in m_devices hold what is known about the devices, and the
// tree is a view made from them with ports under the root and devices under their ports. Node and
// connection events change the records first and then call RefreshDevices, which brings the items
// up to date, restores the selection and asks for a validation when the selected address changed.
// Tree items carry a NodeTreeItem with the device address, and GetDevice(0) uses it to get from
// the selection back to a record. Records go on changing while the dialog is hidden, but the tree
// waits for a refresh made while it is shown.
wxIMPLEMENT_DYNAMIC_CLASS(MyTreeCtrl, wxTreeCtrl);

namespace {

// User modes below it are the default (novice) mode.
constexpr int kTreeExpertMode = 2;

// Positions in the image list, so the order must match the one in which CreateImageList adds the
// images. The gaps after kUsb, kRadio and kBluetooth hold their disabled looks.
enum TreeImage : int {
    kBlank = 0,
    kPortConnected = 1,
    kPortDisconnected = 2,
    kUsb = 3,
    kRadio = 5,
    kBluetooth = 7,
};

int DeviceImage(const FirmwareDeviceInfo::FirmwarePortInfo& entry)
{
    int image = kBlank;
    switch (entry.connection) {
    case tavorin::DEVICE_CONNECTION_SERIAL:
        image = kUsb;
        break;
    case tavorin::DEVICE_CONNECTION_ROUTED:
        image = kRadio;
        break;
    case tavorin::DEVICE_CONNECTION_BLUETOOTH_SERIAL:
    case tavorin::DEVICE_CONNECTION_BLUETOOTH_LE:
        image = kBluetooth;
        break;
    default:
        // Leaves before the step below: for a disconnected entry, blank plus 1 would be
        // kPortConnected.
        return kBlank;
    }
    // The disabled look follows each image.
    return entry.connected ? image : image + 1;
}

}  // namespace

// Reports no size computed from the rows, so the tree's width in the layout rests on the minimum
// size that ShowWholeTree raises.
wxSize MyTreeCtrl::DoGetBestSize() const { return wxDefaultSize; }

// Called by SortChildren. Gateways come first, then smaller keys; the key is the node number for a
// device and the number taken from the port name for a port. Items without NodeTreeItem data
// compare as equal. On Windows wxWidgets calls this override only if the class has its own runtime
// class information, which is why the macro above must stay.
int MyTreeCtrl::OnCompareItems(const wxTreeItemId& first, const wxTreeItemId& second)
{
    const auto* a = dynamic_cast<const NodeTreeItem*>(GetItemData(first));
    const auto* b = dynamic_cast<const NodeTreeItem*>(GetItemData(second));
    if (a == nullptr || b == nullptr) {
        return 0;
    }
    if (a->isGateway != b->isGateway) {
        return a->isGateway ? -1 : 1;
    }
    if (a->sortKey == b->sortKey) {
        return 0;
    }
    return a->sortKey < b->sortKey ? -1 : 1;
}

int FirmwareDialog::GetAddrID() const
{
    if (m_tree == nullptr) {
        return -1;
    }
    const wxTreeItemId selected = m_tree->GetSelection();
    if (!selected.IsOk()) {
        return -1;
    }
    const auto* data = dynamic_cast<const NodeTreeItem*>(m_tree->GetItemData(selected));
    // A port item carries address 0, so 0 here means a port and not a device.
    return data == nullptr ? -1 : static_cast<int>(data->addrID);
}

// The reference points into m_devices or at m_noDevice. Adding or erasing records can move the
// vector's contents, so do not hold on to it across UpdateRecords or OnButtonRefresh.
FirmwareDeviceInfo& FirmwareDialog::GetDevice(std::uint32_t addressingID)
{
    if (m_devices.empty()) {
        return m_noDevice;
    }
    const std::int64_t wanted = addressingID != 0 ? addressingID : GetAddrID();
    const auto found = std::find_if(m_devices.begin(), m_devices.end(), [wanted](const FirmwareDeviceInfo& record) {
        return static_cast<std::int64_t>(record.addrID) == wanted;
    });
    return found == m_devices.end() ? m_noDevice : *found;
}

void FirmwareDialog::UpdatePageTitle(const FirmwareDeviceInfo& record)
{
    auto* title = dynamic_cast<wxStaticText*>(FindWindow("firmware_node_id"));
    if (title == nullptr) {
        ReportUnavailable("UpdatePageTitle");
        return;
    }
    title->SetLabel(record.title.empty() ? wxString("No device selected") : record.title);
}

void FirmwareDialog::OnNodeSelecting(wxTreeEvent& event)
{
    // Port items can be neither selected nor collapsed.
    const wxTreeItemId item = event.GetItem();
    // The tree is root, port, device, so an item directly below the root is a port.
    if (item.IsOk() && m_tree->GetItemParent(item) == m_tree->GetRootItem()) {
        event.Veto();
    }
}

void FirmwareDialog::OnNodeSelect(wxTreeEvent&) { ValidateFile(GetDevice(0)); }

void FirmwareDialog::OnNodeUpdate(const wxString& port, int node, bool removed)
{
    // Without force, a change to the selected device's own record does not validate the file again
    // as long as its address stays selected.
    if (UpdateRecords(port, node, removed)) {
        RefreshDevices(false);
    }
}

bool FirmwareDialog::UpdateRecords(const wxString& port, int node, bool removed)
{
    const auto& portStates = m_mainFrame->GetConfig().portStates;
    if (port.empty() || connection_rules::IsReplaySource(port) || portStates.find(port) == portStates.end()) {
        return false;
    }
    if (node >= 1) {
        const auto addressingID = static_cast<std::uint32_t>(node);
        auto found = std::find_if(m_devices.begin(), m_devices.end(), [addressingID](const FirmwareDeviceInfo& record) {
            return record.addrID == addressingID;
        });
        // A new record goes at the end and the iterator is taken afresh, because emplace_back may
        // have moved the vector.
        if (found == m_devices.end()) {
            m_devices.emplace_back(addressingID);
            found = std::prev(m_devices.end());
        }
        FirmwareDeviceInfo& record = *found;
        const tavorin::DeviceInfo info = m_mainFrame->GetDeviceInfo(port, addressingID);
        const unsigned nodeID = info.GetNodeID();
        // Node number 0 means the main window does not know the device's identity, so a number and
        // gateway flag learned earlier are kept.
        if (nodeID != 0) {
            record.nodeID = nodeID;
            record.isGateway = info.IsGateway(true);
        }
        // An unidentified device gets a name once, while its label is empty. After that its texts
        // change only when a node number is known, so a good name outlives the loss of the
        // identity.
        if (nodeID != 0 || record.label.empty()) {
            record.label = m_mainFrame->NodeToStr(addressingID, port, 1);
            record.title = m_mainFrame->NodeToStr(addressingID, port, 0);
        }
        record.noviceMode = m_mainFrame->GetUserMode() < kTreeExpertMode;
        // One device can be seen on several ports and has an entry for each of them. A removed
        // device keeps its entry, marked as disconnected, and so stays in the tree.
        auto entry = std::find_if(record.ports.begin(), record.ports.end(),
                                  [&port](const FirmwareDeviceInfo::FirmwarePortInfo& e) { return e.port == port; });
        if (entry == record.ports.end()) {
            record.ports.emplace_back(port);
            entry = std::prev(record.ports.end());
        }
        entry->connected = !removed;
        entry->connection = m_mainFrame->GetDeviceInfo(port, addressingID).GetConnectionType();
    } else {
        // The whole connection: what the main window still lists stays connected.
        const std::vector<unsigned> listed = m_mainFrame->GetAddrIDs(port);
        for (FirmwareDeviceInfo& record : m_devices) {
            const bool stillListed = std::find(listed.begin(), listed.end(), record.addrID) != listed.end();
            for (FirmwareDeviceInfo::FirmwarePortInfo& entry : record.ports) {
                if (entry.port == port) {
                    // With removed false, every record on the port becomes connected. With removed
                    // true and addresses 5 and 9 still listed, record 5 stays connected while
                    // record 7 becomes disconnected. No records are created on this path.
                    entry.connected = !removed || stillListed;
                }
            }
        }
    }
    return true;
}

void FirmwareDialog::OnSerialUpdate(const wxString& port, bool connected, bool, bool statusChanged)
{
    if (!statusChanged) {
        return;
    }
    for (FirmwareDeviceInfo& record : m_devices) {
        for (FirmwareDeviceInfo::FirmwarePortInfo& entry : record.ports) {
            if (entry.port == port) {
                entry.connected = connected;
            }
        }
    }
    wxString selectedPort;
    if (m_tree != nullptr) {
        const wxTreeItemId selected = m_tree->GetSelection();
        if (selected.IsOk()) {
            const wxTreeItemId parent = m_tree->GetItemParent(selected);
            if (parent.IsOk()) {
                // A device's parent is its port item, whose text is the port name.
                selectedPort = m_tree->GetItemText(parent);
            }
        }
    }
    // The selected address does not change when its port connects or drops, so force is what gets
    // the file validated again in that case.
    RefreshDevices(selectedPort == port);
}

// Adds and updates items but deletes none; OnButtonRefresh empties the tree first for that reason.
// The steps depend on their order: the old selection is read before items change, sorting follows
// the last insertion, and the title and validation come after the new selection because both look
// it up through GetDevice(0).
void FirmwareDialog::RefreshDevices(bool force)
{
    if (!IsShown() || m_tree == nullptr) {
        return;
    }
    // Must be matched by the Thaw below, so no return may be added in between.
    m_tree->Freeze();
    std::int64_t previousAddrID = -1;
    wxString previousPort;
    const wxTreeItemId previous = m_tree->GetSelection();
    if (previous.IsOk()) {
        if (const auto* data = dynamic_cast<const NodeTreeItem*>(m_tree->GetItemData(previous))) {
            previousAddrID = data->addrID;
        }
        const wxTreeItemId parent = m_tree->GetItemParent(previous);
        if (parent.IsOk()) {
            previousPort = m_tree->GetItemText(parent);
        }
    }
    wxTreeItemId root = m_tree->GetRootItem();
    if (!root.IsOk()) {
        root = m_tree->AddRoot("Root", -1, -1, new NodeTreeItem(0, 0, false));
    }
    // The items found once, so that each record costs a look-up, not a walk.
    std::map<wxString, wxTreeItemId> portItems;
    // Keyed by port and address together, since the same device may have an item under several
    // ports.
    std::map<std::pair<wxString, std::uint32_t>, wxTreeItemId> deviceItems;
    wxTreeItemIdValue portCookie;
    for (wxTreeItemId portItem = m_tree->GetFirstChild(root, portCookie); portItem.IsOk();
         portItem = m_tree->GetNextChild(root, portCookie)) {
        const wxString port = m_tree->GetItemText(portItem);
        portItems.emplace(port, portItem);
        wxTreeItemIdValue deviceCookie;
        for (wxTreeItemId deviceItem = m_tree->GetFirstChild(portItem, deviceCookie); deviceItem.IsOk();
             deviceItem = m_tree->GetNextChild(portItem, deviceCookie)) {
            if (const auto* data = dynamic_cast<const NodeTreeItem*>(m_tree->GetItemData(deviceItem))) {
                deviceItems.emplace(std::make_pair(port, data->addrID), deviceItem);
            }
        }
    }
    const bool novice = m_mainFrame->GetUserMode() < kTreeExpertMode;
    wxTreeItemId newSelection;
    std::int64_t newAddrID = -1;
    std::set<wxTreeItemId::Type> touchedPorts;
    for (const FirmwareDeviceInfo& record : m_devices) {
        for (const FirmwareDeviceInfo::FirmwarePortInfo& entry : record.ports) {
            if (novice && record.isGateway && entry.connection == tavorin::DEVICE_CONNECTION_ROUTED) {
                continue;
            }
            // A missing key yields an invalid id, and writing through the reference stores the new
            // item in the map, so the next record on this port finds it instead of adding a second
            // one.
            wxTreeItemId& portItem = portItems[entry.port];
            if (!portItem.IsOk()) {
                portItem = m_tree->AppendItem(
                    root, entry.port, -1, -1,
                    new NodeTreeItem(0, static_cast<std::uint32_t>(GetNumberFromPort(entry.port)), false));
                m_tree->SetItemBold(portItem);
            }
            m_tree->SetItemImage(portItem, entry.connected ? kPortConnected : kPortDisconnected);
            wxTreeItemId& deviceItem = deviceItems[std::make_pair(entry.port, record.addrID)];
            if (!deviceItem.IsOk()) {
                deviceItem = m_tree->AppendItem(portItem, record.label);
            }
            // The toolkit does not free data that is replaced.
            wxTreeItemData* oldData = m_tree->GetItemData(deviceItem);
            // Replaced on each refresh because the node number or gateway flag may have become
            // known since, and the sort below reads both.
            m_tree->SetItemData(deviceItem, new NodeTreeItem(record.addrID, record.nodeID, record.isGateway));
            delete oldData;
            m_tree->SetItemText(deviceItem, record.label);
            m_tree->SetItemImage(deviceItem, DeviceImage(entry));
            // The first item handled is the fallback, and the item selected before replaces it
            // when reached. If address 7 on a port was selected and records 5 and 7 are listed
            // there, 5 is taken first and then gives way to 7.
            if (!newSelection.IsOk() ||
                (entry.port == previousPort && static_cast<std::int64_t>(record.addrID) == previousAddrID)) {
                newSelection = deviceItem;
                newAddrID = record.addrID;
            }
            touchedPorts.insert(portItem.GetID());
        }
    }
    // Sorted once per port after the loop, not once per added device.
    for (const wxTreeItemId::Type portItem : touchedPorts) {
        m_tree->SortChildren(wxTreeItemId(portItem));
    }
    if (!m_devices.empty()) {
        m_tree->SortChildren(root);
    }
    // Has to precede ShowWholeTree, because rows inside a collapsed port have no rectangle to
    // measure.
    m_tree->ExpandAll();
    if (newSelection.IsOk()) {
        m_tree->SelectItem(newSelection);
    }
    m_tree->Thaw();
    ShowWholeTree();
    UpdatePageTitle(GetDevice(0));
    UpdateControlsState();
    // Compares addresses only: the same device picked under another port does not count as a
    // change. Both values are -1 when nothing was selected and nothing is listed, and then only
    // force leads to a validation.
    if (IsShown() && (newAddrID != previousAddrID || force)) {
        ValidateFile(GetDevice(0));
    }
}

void FirmwareDialog::ShowWholeTree()
{
    // The tree asks for no width of its own, so its rows are measured.
    int widest = 0;
    const wxTreeItemId root = m_tree->GetRootItem();
    wxTreeItemIdValue portCookie;
    for (wxTreeItemId port = root.IsOk() ? m_tree->GetFirstChild(root, portCookie) : wxTreeItemId(); port.IsOk();
         port = m_tree->GetNextChild(root, portCookie)) {
        std::vector<wxTreeItemId> rows{port};
        wxTreeItemIdValue deviceCookie;
        for (wxTreeItemId device = m_tree->GetFirstChild(port, deviceCookie); device.IsOk();
             device = m_tree->GetNextChild(port, deviceCookie)) {
            rows.push_back(device);
        }
        for (const wxTreeItemId& item : rows) {
            wxRect row;
            if (m_tree->GetBoundingRect(item, row, true)) {
                // Unscrolled coordinates keep the result right when the tree is scrolled sideways.
                // The right edge is the last pixel inside the row, hence the 1: a row at x 10 with
                // width 100 ends at 109 and needs 110.
                widest = std::max(widest, m_tree->CalcUnscrolledPosition(row.GetBottomRight()).x + 1);
            }
        }
    }
    const wxSize least = m_tree->GetMinSize();
    // Adds what the borders and scroll bar take, plus one character of slack. Rows of 300 in a
    // tree of size 250 with a client width of 230 and characters of 8 give 300 + 20 + 8 = 328.
    const int wanted = widest + m_tree->GetSize().x - m_tree->GetClientSize().x + m_tree->GetCharWidth();
    // The minimum width only grows here; shorter rows later leave it as it is.
    if (widest > m_tree->GetClientSize().x && wanted > least.x) {
        m_tree->SetMinSize(wxSize(wanted, least.y));
        Layout();
        GrowToBestSize(this);
        Layout();
    }
}

void FirmwareDialog::OnButtonRefresh(wxCommandEvent&)
{
    // Busy records stay because the progress reports of a running update find their record by
    // address; without it they would land in m_noDevice.
    m_devices.erase(std::remove_if(m_devices.begin(), m_devices.end(),
                                   [](const FirmwareDeviceInfo& record) { return !record.busy; }),
                    m_devices.end());
    if (m_tree != nullptr) {
        // Takes the root and the selection along, so the next RefreshDevices adds a new root and
        // selects the first device it lists.
        m_tree->DeleteAllItems();
    }
    FirmwareDeviceInfo fileOnly;
    ValidateFile(fileOnly);
    // One rebuild after all records: a rebuild per node made the refresh
    // grow with the square of the nodes.
    bool listed = false;
    for (const auto& [port, addressingIDs] : m_mainFrame->GetAddrIDs()) {
        for (const unsigned addressingID : addressingIDs) {
            // The call stands left of the || so that it runs for every address; the other way
            // round, the first success would skip the rest.
            listed = UpdateRecords(port, static_cast<int>(addressingID), false) || listed;
        }
    }
    if (listed) {
        RefreshDevices(false);
    }
}

void FirmwareDialog::CreateImageList()
{
    const wxSize size(24, 24);
    m_treeImages.clear();
    m_treeImages.push_back(TavorinStudio::GetTransparentBitmapBundle(size, wxNullColour));
    for (const char* name : {"network-connect-3", "network-disconnect-3"}) {
        m_treeImages.push_back(TavorinStudio::GetBitmapBundle(name, size, false));
    }
    // Two images per name, plain and then disabled: usb takes positions 3 and 4,
    // network-wireless-high 5 and 6, bluetooth 7 and 8. A new image in between would shift the
    // TreeImage values.
    for (const char* name : {"usb", "network-wireless-high", "bluetooth"}) {
        m_treeImages.push_back(TavorinStudio::GetBitmapBundle(name, size, false));
        m_treeImages.push_back(TavorinStudio::GetBitmapBundle(name, size, true));
    }
    // An image the resources lack shows blank rather than failing to draw.
    for (wxBitmapBundle& image : m_treeImages) {
        if (!image.IsOk()) {
            image = m_treeImages.front();
        }
    }
    if (m_tree != nullptr) {
        m_tree->SetImages(wxVector<wxBitmapBundle>(m_treeImages.begin(), m_treeImages.end()));
    }
}
