// The node list of the sensor dialogs: the nodes of the selected connection,
// the focused row naming the shown node, the checked rows receiving.
#include "wx/sensors/SensorSettingsBase.h"

#include <algorithm>

#include <wx/listctrl.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/treectrl.h>

#include "data/DeviceInfo.h"
#include "wx/app/GuiLibrary.h"
#include "wx/controls/CheckedListCtrl.h"
#include "wx/frame/TavorinStudio.h"

namespace {

constexpr int kFocusedAndSelected = wxLIST_STATE_FOCUSED | wxLIST_STATE_SELECTED;
// Passed as the node number, this makes UpdateNodeID empty the list and refill it instead of
// touching one row.
constexpr int kRebuild = -1;

}  // namespace

void SensorConfigDialog::InitializeNodeList(wxPanel* parent, wxStaticText* placeholder)
{
    m_nodeList = new wxCheckedListCtrl(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                       wxLC_REPORT | wxLC_SINGLE_SEL | wxCLIP_CHILDREN, wxDefaultValidator,
                                       wxListCtrlNameStr);
    m_nodeList->SetMinSize(wxSize(27 * GetCharWidth(), -1));
    // Without a placeholder that sits in a sizer, the list is still created as a child of the
    // panel but is added to no sizer here.
    if (placeholder != nullptr && placeholder->GetContainingSizer() != nullptr) {
        placeholder->GetContainingSizer()->Add(m_nodeList, 1, wxEXPAND | wxALL, 6);
    }
    m_nodeList->InsertCheckColumn(0, wxEmptyString, wxLIST_FORMAT_LEFT, 5 * m_nodeList->GetCharWidth());
    m_nodeList->InsertColumn(1, "NodeID", wxLIST_FORMAT_LEFT, 13 * m_nodeList->GetCharWidth());
    m_nodeList->SetSortColumn(1);
}

// The meaning of `flag` depends on `nodeID`: for a node number of 0 or more it asks for removal,
// for a negative one it is passed on as `requestAll`. News about a port other than the current one
// is dropped, except for a rebuild while no port is selected.
void SensorConfigDialog::OnNodeUpdate(const wxString& port, int nodeID, bool flag)
{
    const wxString current = CurrentPort();
    if (port == current && nodeID >= 0 && flag) {
        RemoveNodeID(static_cast<unsigned>(nodeID));
    } else if (port == current) {
        UpdateNodeID(nodeID, flag);
    } else if (nodeID == kRebuild && current.empty()) {
        // UpdateNodeID reads the current port itself, so this refills the list for the empty port
        // name, not for `port`.
        UpdateNodeID(kRebuild, flag);
    }
}

void SensorConfigDialog::SaveCheckStates()
{
    if (m_nodeList == nullptr) {
        return;
    }
    // States are merged into the port's map, so entries of nodes that have no row at the moment
    // stay as they were.
    std::map<unsigned, bool>& saved = m_checkedNodes[CurrentPort()];
    for (long row = 0; row < m_nodeList->GetItemCount(); ++row) {
        saved[m_nodeList->GetNodeID(row)] = m_nodeList->IsChecked(row);
    }
}

// Row numbers shift when rows are sorted or deleted, so a node is looked up by its ID each time.
// Gives -1 when the list does not exist yet or holds no such node.
long SensorConfigDialog::FindNodeRow(unsigned nodeID) const
{
    if (m_nodeList == nullptr) {
        return -1;
    }
    for (long row = 0; row < m_nodeList->GetItemCount(); ++row) {
        if (m_nodeList->GetNodeID(row) == nodeID) {
            return row;
        }
    }
    return -1;
}

// The row must already exist. No check mark is set here; that is left to addRow, so refreshing a
// known node keeps the user's choice.
void SensorConfigDialog::FillNodeRow(long row, unsigned nodeID)
{
    const wxString port = CurrentPort();
    const tavorin::DeviceInfo info = m_mainFrame->GetDeviceInfo(port, nodeID);
    m_nodeList->SetNodeData(row, nodeID, info.GetNodeID(), info.IsGateway(true));
    m_nodeList->SetItem(row, 1, m_mainFrame->NodeToStr(nodeID, port, 1));
}

// Takes kRebuild for a full refill, a node ID to add or refresh one row, or kAllNodes, which
// changes no row and only runs the focus and sort steps at the end.
void SensorConfigDialog::UpdateNodeID(int nodeID, bool requestAll)
{
    if (m_nodeList == nullptr) {
        return;
    }
    // This must come before DeleteAllItems, which drops the check marks that addRow restores. If
    // node 5 was unchecked, it is saved as false and comes back unchecked, while a node without an
    // entry comes back checked.
    SaveCheckStates();
    const wxString port = CurrentPort();
    const std::map<unsigned, bool>& saved = m_checkedNodes[port];
    // New nodes start checked.
    const auto addRow = [this, &saved](unsigned id) {
        const long row = m_nodeList->InsertItem(m_nodeList->GetItemCount(), wxEmptyString);
        const auto state = saved.find(id);
        m_nodeList->Check(row, state == saved.end() || state->second);
        return row;
    };

    if (nodeID == kRebuild) {
        m_nodeList->DeleteAllItems();
        const std::map<wxString, std::set<unsigned>> known = m_mainFrame->GetAddrIDs();
        const auto nodes = known.find(port);
        if (nodes != known.end()) {
            for (const unsigned id : nodes->second) {
                FillNodeRow(addRow(id), id);
            }
        }
        if (requestAll) {
            // The request runs from the event loop once this call has returned, so the list is
            // filled, focused and sorted by then.
            CallAfter([this] {
                wxCommandEvent event;
                event.SetInt(static_cast<int>(kAllNodes));
                OnButtonGetAll(event);
            });
        }
    } else if (static_cast<unsigned>(nodeID) != kAllNodes) {
        const auto id = static_cast<unsigned>(nodeID);
        long row = FindNodeRow(id);
        // The received configuration is copied from the library only when the node gets a new row.
        // For a node already listed, just the row's data and label are refreshed.
        if (row < 0) {
            row = addRow(id);
            m_receivedConfigs[port][id] = GetGuiLibrary().GetConfiguration(port.ToStdWstring(), id).GetContainerCopy();
        }
        FillNodeRow(row, id);
    }

    // A refilled list has no focused row, so its last one is taken. With known nodes 1, 5 and 9
    // this is row 2, node 9, because the set is walked in ascending order.
    if (m_nodeList->GetItemCount() > 0 &&
        m_nodeList->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_FOCUSED) < 0) {
        m_nodeList->SetItemState(m_nodeList->GetItemCount() - 1, kFocusedAndSelected, kFocusedAndSelected);
    }
    // Sorting comes last because the row numbers used above no longer hold after it.
    m_nodeList->SortItems();
}

// Drops what the dialog keeps for the node on the current port, apart from its entry in
// m_checkedNodes: a node that comes back gets its last saved check state.
void SensorConfigDialog::RemoveNodeID(unsigned nodeID)
{
    const wxString port = CurrentPort();
    const auto shown = m_shownNodes.find(port);
    // The port must not go on naming a removed node as the shown one.
    if (shown != m_shownNodes.end() && shown->second == nodeID) {
        shown->second = 0;
    }
    for (PortConfigs* store : {&m_workingConfigs, &m_receivedConfigs}) {
        const auto nodes = store->find(port);
        if (nodes != store->end()) {
            nodes->second.erase(nodeID);
        }
    }
    const auto request = std::find(m_ioCapabilityRequests.begin(), m_ioCapabilityRequests.end(), nodeID);
    if (request != m_ioCapabilityRequests.end()) {
        m_ioCapabilityRequests.erase(request);
    }
    const long row = FindNodeRow(nodeID);
    if (row >= 0) {
        // If this was the focused row, no other is focused here; the next UpdateNodeID call does
        // that.
        m_nodeList->DeleteItem(row);
    }
}

// Returns false and changes nothing when the node has no row. With `deferred`, true is returned
// before the pages have been refreshed.
bool SensorConfigDialog::SelectNodeID(unsigned nodeID, bool deferred, bool onlyThis)
{
    const long row = FindNodeRow(nodeID);
    if (row < 0) {
        return false;
    }
    m_nodeList->SetItemState(row, kFocusedAndSelected, kFocusedAndSelected);
    if (onlyThis) {
        m_nodeList->CheckAll(false);
        m_nodeList->Check(row, true);
    }
    if (deferred) {
        CallAfter([this] { OnNodeListUpdate(kMarkerFullRefresh); });
    } else {
        OnNodeListUpdate(kMarkerFullRefresh);
    }
    return true;
}

// Reads the focused row, not the checked ones that GetDestIDs collects. `nodeID` is written in
// both cases: without a focused row it becomes kAllNodes and the result is false.
bool SensorConfigDialog::GetDestID(unsigned& nodeID) const
{
    const long row =
        m_nodeList == nullptr ? -1 : m_nodeList->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_FOCUSED);
    if (row < 0) {
        nodeID = kAllNodes;
        return false;
    }
    nodeID = m_nodeList->GetNodeID(row);
    return true;
}

// Collects the checked nodes in row order, with gateways moved to the end. If 1, 4 and 7 are
// checked and 1 is a gateway, the result is 4, 7, 1.
std::vector<unsigned> SensorConfigDialog::GetDestIDs() const
{
    std::vector<unsigned> nodes;
    std::vector<unsigned> gateways;
    if (m_nodeList == nullptr) {
        return nodes;
    }
    const wxString port = CurrentPort();
    for (long row = 0; row < m_nodeList->GetItemCount(); ++row) {
        if (!m_nodeList->IsChecked(row)) {
            continue;
        }
        const unsigned id = m_nodeList->GetNodeID(row);
        (m_mainFrame->GetDeviceInfo(port, id).IsGateway(true) ? gateways : nodes).push_back(id);
    }
    nodes.insert(nodes.end(), gateways.begin(), gateways.end());
    return nodes;
}

// Does nothing while the dialog is hidden. Only kMarkerPageLayout finishes in place; the other
// markers post a list update that runs after the current handler has returned.
void SensorConfigDialog::SettleAfterTreeSelect(int marker, wxWindow* shownPage)
{
    if (!IsShown()) {
        return;
    }
    Layout();
    switch (marker) {
    case kMarkerFullRefresh:
        CallAfter([this] { OnNodeListUpdate(kMarkerFullRefresh); });
        break;
    case kMarkerPageLayout:
        if (shownPage != nullptr) {
            shownPage->Layout();
        }
        Refresh(true);
        break;
    default:
        CallAfter([this] { OnNodeListUpdate(kMarkerPageRefill); });
        break;
    }
}

// Calls the list handler directly with a made-up event, so the work is done before this returns.
// The event carries only the marker and names no row.
void SensorConfigDialog::OnNodeListUpdate(int marker)
{
    wxListEvent event(wxEVT_NULL, 0);
    event.SetInt(marker);
    OnNodeListClicked(event);
}

void SensorConfigDialog::OnTreeUpdate(int marker)
{
    wxTreeEvent event(wxEVT_NULL, 0);
    event.SetInt(marker);
    OnTreeSelect(event);
}

// The dialog is hidden, not destroyed, so its members keep their contents until it is shown again.
void SensorConfigDialog::OnButtonClose()
{
    SaveCheckStates();
    wxCommandEvent hide(wxEVT_BUTTON, kInfoBarHideId);
    OnHideInfoBar(hide);
    Show(false);
}
