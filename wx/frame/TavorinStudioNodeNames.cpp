// How the main window shows a node: its display name, its colour in plots,
// legend, tracker and map, whether its series are shown (the show-nodes
// menu of the Show tool), and the node choice boxes of the dialogs.
#include <algorithm>

#include <wx/aui/auibar.h>
#include <wx/choice.h>
#include <wx/menu.h>
#include <wx/xrc/xmlres.h>

#include "data/DeviceInfo.h"
#include "wx/app/CallJournal.h"
#include "wx/controls/LegendListCtrl.h"
#include "wx/controls/MathPlot.h"
#include "wx/frame/TavorinStudio.h"
#include "wx/layouts/PreferencesDialog.h"
#include "wx/settings/TavorinStudioConfig.h"
#include "wx/tracking/MapDialog.h"
#include "wx/tracking/StatusDialog.h"
#include "wx/tracking/TrackerDialog.h"

namespace {

// "Check all", "Check none" and a separator come before the node entries.
constexpr size_t kFirstNodeEntry = 3;
// UpdateNodeList leaves the box alone for this address, as it stands for no single entry.
constexpr int kNodeNamesAllNodes = 0xFFFF;

// A plot series of a node is named by its addressing id in decimal.
bool NodeOfSeries(const mpLayer& layer, unsigned long& addressingID)
{
    // The whole name has to be a number, so layers with other names are rejected even if they are
    // series.
    return layer.kind == LAYER_SERIES && !layer.name.empty() && layer.name.ToULong(&addressingID, 10);
}

}  // namespace

// Format 0 gives "Node 5" or "Gateway 5" plus the suffix; other formats give the bare number, with
// the gateway mark last, as the choice boxes use it.
wxString TavorinStudio::NodeToStr(unsigned addressingID, const wxString& port, int format)
{
    const tavorin::DeviceInfo info = GetDeviceInfo(port, addressingID);
    const unsigned nodeID = info.GetNodeID();
    const bool gateway = info.IsGateway(true);
    wxString suffix;
    if (nodeID != 0 && (info.serialNr != 0 || info.hardwareID != 0)) {
        GetSameNodes(info, addressingID, port, suffix);
    } else {
        // Without an identity the address tells nodes apart: address 3 with node ID 0 reads "Node
        // 0 (3)".
        suffix = wxString::Format(" (%u)", addressingID);
    }
    if (format == 0) {
        return wxString::Format("%s %u", gateway ? "Gateway" : "Node", nodeID) + suffix;
    }
    return wxString::Format("%u", nodeID) + suffix + (gateway ? " (Gateway)" : "");
}

wxColour TavorinStudio::GetNodeColour(unsigned addressingID)
{
    tavorin::DeviceInfo info = GetDeviceInfo(GetSerial(), addressingID);
    unsigned nodeID = info.GetNodeID();
    if (nodeID == 0) {
        // Another connection may already know who the node is.
        std::vector<wxString> connections;
        // The names are collected first because GetDeviceInfo may fetch identities, and
        // m_deviceInfos must not change while it is being iterated.
        for (const auto& [connection, nodes] : m_deviceInfos) {
            if (nodes.count(addressingID) != 0) {
                connections.push_back(connection);
            }
        }
        for (const wxString& connection : connections) {
            info = GetDeviceInfo(connection, addressingID);
            nodeID = info.GetNodeID();
            if (nodeID != 0) {
                // The first connection that knows the node decides both the ID and the serial
                // number used for the colour. If none does, the lookup goes ahead with node ID 0.
                break;
            }
        }
    }
    return m_settings.GetNodeInfo(nodeID, info.serialNr).colour;
}

// Spreads a node's colour to plots, legend, tracker and map. Address 0 means all nodes: every
// known series is recoloured and the legend is updated as a whole instead of one row.
void TavorinStudio::UpdateColours(unsigned addressingID)
{
    // A copy: asking for colours may fetch identities, which may recolour.
    const std::map<unsigned, int> layers = m_nodeData.layerIndexes;
    for (const auto& [node, index] : layers) {
        if (addressingID == 0 || node == addressingID) {
            // Series are found by their name, the address in decimal, which is the same convention
            // NodeOfSeries relies on.
            mpHandler::SetColour(wxString::Format("%u", node), GetNodeColour(node));
        }
    }
    if (m_legend != nullptr) {
        if (addressingID != 0) {
            JournalCall("LegendListCtrl", "AddNode", addressingID, true);
            m_legend->AddNode(addressingID, true);
        } else {
            JournalCall("LegendListCtrl", "UpdateLegend");
            m_legend->UpdateLegend();
        }
    }
    if (const std::shared_ptr<TrackerDialog>& tracker = GetTrackerDialog(true)) {
        JournalCall("TrackerDialog", "UpdateSettings");
        tracker->UpdateSettings();
    } else {
        JournalAbsent("TrackerDialog", "UpdateSettings");
    }
    if (const std::shared_ptr<MapDialog>& map = GetMapDialog(true)) {
        JournalCall("MapDialog", "RedrawTracks");
        map->RedrawTracks();
    } else {
        JournalAbsent("MapDialog", "RedrawTracks");
    }
}

// Can be called repeatedly for the same node. The legend gets its row at once, while the menu
// entry and the colours wait until the identity is known; each later call tries again until then.
void TavorinStudio::AddNode(unsigned addressingID)
{
    // emplace leaves an existing flag alone, so this reads false for a new or still unidentified
    // node and true once the rest has been done.
    const bool added = m_nodesAdded.emplace(addressingID, false).first->second;
    if (m_legend != nullptr) {
        m_legend->AddNode(addressingID, false);
    }
    if (added) {
        return;
    }
    const wxString selected = GetSerial();
    const tavorin::DeviceInfo info = GetDeviceInfo(selected, addressingID);
    const unsigned nodeID = info.GetNodeID();
    if (nodeID == 0 || info.hardwareID == 0) {
        return;
    }
    // Set before the gateway test, so a gateway also counts as done and is not examined on every
    // call, though it gets no menu entry.
    m_nodesAdded[addressingID] = true;
    if (info.IsGateway(false)) {
        return;
    }
    if (m_showNodesMenu &&
        std::find(m_showNodeIDs.begin(), m_showNodeIDs.end(), addressingID) == m_showNodeIDs.end()) {
        size_t index = 0;
        // Keeps the entries sorted by node ID, with equal IDs in order of arrival. For IDs 1, 3,
        // 3, 7 a new 3 gets index 3 and thus menu position 6.
        while (index < m_showNodeIDs.size() && GetDeviceInfo(selected, m_showNodeIDs[index]).GetNodeID() <= nodeID) {
            ++index;
        }
        m_showNodeIDs.insert(m_showNodeIDs.begin() + static_cast<std::ptrdiff_t>(index), addressingID);
        wxMenuItem* item = m_showNodesMenu->InsertCheckItem(index + kFirstNodeEntry, wxID_ANY,
                                                            wxString::Format("%u", nodeID), wxEmptyString);
        m_showNodesMenu->Bind(wxEVT_MENU, &TavorinStudio::OnCheckShowNode, this, item->GetId());
        // An earlier choice for this connection wins over the default of shown, because
        // ForgetPlottedNodes leaves m_shownNodes untouched.
        const bool shown = m_shownNodes[selected].emplace(addressingID, true).first->second;
        item->Check(shown);
    }
    GetNodeColour(addressingID);
    if (const std::shared_ptr<PreferencesDialog>& preferences = GetPreferencesDialog(false)) {
        JournalCall("PreferencesDialog", "FillNodeBox", static_cast<std::uint64_t>(info.serialNr));
        preferences->FillNodeBox(info.serialNr);
    }
    UpdateColours(addressingID);
}

// A node without a flag counts as shown, so series appear before their menu entry exists.
bool TavorinStudio::IsNodeShown(unsigned addressingID)
{
    const std::map<unsigned, bool>& shown = m_shownNodes[GetSerial()];
    const auto flag = shown.find(addressingID);
    return flag == shown.end() || flag->second;
}

// Looks only at recorded flags; nodes without one do not count as hidden, in line with
// IsNodeShown.
bool TavorinStudio::AnyNodeHidden()
{
    if (GetSerial().empty()) {
        return false;
    }
    const std::map<unsigned, bool>& shown = m_shownNodes[GetSerial()];
    return std::any_of(shown.begin(), shown.end(), [](const auto& entry) { return !entry.second; });
}

// Serves the main toggle and the entries of the show-nodes menu. The first part changes the state;
// the rest runs for every event and brings plots, dialogs, toolbar and menu in line with it.
void TavorinStudio::OnCheckShowNode(wxCommandEvent& event)
{
    const wxString selected = GetSerial();
    const int id = event.GetId();
    // The check for wxID_NONE keeps an event without an id from matching when GetToolId answers
    // that same value.
    if (id == XRCID("menu_view_show") || (id != wxID_NONE && id == GetToolId(TOOL_SHOW))) {
        m_settings.visualizeData = !m_settings.visualizeData;
        // Has to follow the toggle, because RestartFFT reads the flag to decide whether to start
        // the transforms or leave them stopped.
        RestartFFT();
    } else if (!selected.empty() && m_showNodesMenu) {
        size_t position = 0;
        if (m_showNodesMenu->FindChildItem(id, &position) != nullptr) {
            std::map<unsigned, bool>& shown = m_shownNodes[selected];
            // Position 0 checks all and position 1 none. The separator at position 2 matches
            // neither branch.
            if (position < kFirstNodeEntry - 1) {
                for (auto& entry : shown) {
                    entry.second = position == 0;
                }
            } else if (position >= kFirstNodeEntry && position - kFirstNodeEntry < m_showNodeIDs.size()) {
                // Menu entries and m_showNodeIDs run in parallel: position 4 is the second node,
                // index 1.
                shown[m_showNodeIDs[position - kFirstNodeEntry]] = event.IsChecked();
            }
        }
    }
    ApplyShownNodesToPlots();
    if (const std::shared_ptr<StatusDialog>& status = GetStatusDialog(false)) {
        JournalCall("StatusDialog", "UpdateShownNodes");
        status->UpdateShownNodes();
    }
    if (const std::shared_ptr<MapDialog>& map = GetMapDialog(false)) {
        JournalCall("MapDialog", "UpdateShownNodes");
        map->UpdateShownNodes();
    }
    if (m_toolbar != nullptr) {
        ApplyToolLook(TOOL_SHOW, DecideToolStates(GatherToolStateInput()).show, true);
        m_toolbar->Refresh();
    }
    MenuCheckSubItem("View", "", "menu_view_show", m_settings.visualizeData);
    if (!selected.empty() && m_showNodesMenu) {
        std::map<unsigned, bool>& shown = m_shownNodes[selected];
        for (size_t index = 0; index < m_showNodeIDs.size(); ++index) {
            // A node without a flag here gets one, unchecked.
            const bool flag = shown.emplace(m_showNodeIDs[index], false).first->second;
            // "Check all" and "Check none" change only the flags, so the marks are set again here.
            // FindItemByPosition relies on the menu having one entry for each ID in the list.
            m_showNodesMenu->FindItemByPosition(index + kFirstNodeEntry)->Check(flag);
        }
    }
}

void TavorinStudio::ApplyShownNodesToPlots()
{
    // The live plot grid lives in the plot area; other windows (status,
    // map) follow their own shown-node lists.
    wxWindow* plotArea = FindWindow("panel_container");
    if (plotArea == nullptr) {
        return;
    }
    for (mpWindow* window : mpHandler::m_windows) {
        // mpHandler's list holds plot windows from outside the grid too, and those are skipped.
        if (!plotArea->IsDescendant(window)) {
            continue;
        }
        for (unsigned index = 0; index < window->CountLayers(); ++index) {
            mpLayer* layer = window->GetLayer(index);
            unsigned long node = 0;
            if (layer != nullptr && NodeOfSeries(*layer, node)) {
                layer->visible = IsNodeShown(static_cast<unsigned>(node));
            }
        }
        window->RefreshPlot();
    }
}

// Clears what AddNode built up, so nodes are added afresh. The shown flags per connection survive.
void TavorinStudio::ForgetPlottedNodes()
{
    m_nodesAdded.clear();
    if (m_showNodesMenu) {
        while (m_showNodesMenu->GetMenuItemCount() > kFirstNodeEntry) {
            // The entries behind a destroyed one move up, so deleting at the same position empties
            // the list down to the three fixed entries.
            m_showNodesMenu->Destroy(m_showNodesMenu->FindItemByPosition(kFirstNodeEntry));
        }
    }
    // Must be emptied together with the menu, or later positions would point to the wrong nodes.
    m_showNodeIDs.clear();
    if (m_legend != nullptr) {
        m_legend->DeleteAllItems();
    }
}

// Gateways come first, then nodes by ascending ID. With gateway 1 and nodes 2 and 5 in the box,
// node 4 goes to position 2. An equal ID is placed before the existing one, unlike in AddNode.
void TavorinStudio::InsertNodeEntry(wxChoice* choice, std::vector<unsigned>& addressingIDs, unsigned node,
                                    const wxString& connection)
{
    const tavorin::DeviceInfo info = GetDeviceInfo(connection, node);
    const bool gateway = info.IsGateway(true);
    const unsigned nodeID = info.GetNodeID();
    size_t position = 0;
    for (; position < addressingIDs.size(); ++position) {
        const tavorin::DeviceInfo other = GetDeviceInfo(connection, addressingIDs[position]);
        const bool otherGateway = other.IsGateway(true);
        if ((gateway && !otherGateway) || (gateway == otherGateway && other.GetNodeID() >= nodeID)) {
            break;
        }
    }
    choice->Insert(NodeToStr(node, connection, 1), static_cast<unsigned>(position));
    // The same position is used in the box and in the vector; the selection is translated to an
    // address by index, so the two must not drift apart.
    addressingIDs.insert(addressingIDs.begin() + static_cast<std::ptrdiff_t>(position), node);
}

// Node -1 reloads the list from the connection, other negative values rebuild it from the
// addresses already present, and an address adds or relabels one entry. The result tells whether
// the selected address changed.
bool TavorinStudio::UpdateNodeList(wxChoice* choice, std::vector<unsigned>& addressingIDs, int node,
                                   const wxString& connection)
{
    if (choice == nullptr || node == kNodeNamesAllNodes) {
        return false;
    }
    const int selection = choice->GetSelection();
    // Remembered as an address, since positions can shift. The wider type keeps -1 for "none"
    // apart from every unsigned address.
    const long long previous = selection >= 0 && static_cast<size_t>(selection) < addressingIDs.size()
                                   ? static_cast<long long>(addressingIDs[static_cast<size_t>(selection)])
                                   : -1;
    const wxString port = connection.empty() ? GetSerial() : connection;

    bool rebuild = node < 0;
    // A copy is needed because the rebuild clears addressingIDs before filling it again.
    std::vector<unsigned> source = addressingIDs;
    if (node == -1) {
        source = GetAddrIDs(port);
    } else if (node >= 0) {
        const unsigned wanted = static_cast<unsigned>(node);
        const wxString label = NodeToStr(wanted, port, 1);
        const auto found = std::find(addressingIDs.begin(), addressingIDs.end(), wanted);
        if (found == addressingIDs.end()) {
            InsertNodeEntry(choice, addressingIDs, wanted, port);
        } else {
            const auto position = static_cast<unsigned>(found - addressingIDs.begin());
            // A new label may come with a new node ID and so another place in the order, which is
            // why the whole list is rebuilt instead of one text replaced.
            rebuild = position >= choice->GetCount() || choice->GetString(position) != label;
        }
    }
    if (rebuild) {
        addressingIDs.clear();
        choice->Clear();
        for (const unsigned each : source) {
            InsertNodeEntry(choice, addressingIDs, each, port);
        }
    }

    if (previous >= 0) {
        const auto kept = std::find(addressingIDs.begin(), addressingIDs.end(), static_cast<unsigned>(previous));
        if (kept != addressingIDs.end()) {
            choice->SetSelection(static_cast<int>(kept - addressingIDs.begin()));
        }
    }
    // If the former node is gone or nothing was selected, the first entry is taken, so a filled
    // box does not stay without a selection.
    if (choice->GetSelection() == wxNOT_FOUND && choice->GetCount() > 0) {
        choice->SetSelection(0);
    }
    const int now = choice->GetSelection();
    const long long current = now >= 0 && static_cast<size_t>(now) < addressingIDs.size()
                                  ? static_cast<long long>(addressingIDs[static_cast<size_t>(now)])
                                  : -1;
    // Setting a selection from code raises no wxChoice event, so the caller learns of the change
    // here. If the selected address 7 vanished and 3 is now first, the result is true; a box that
    // stays empty compares -1 with -1 and gives false.
    return current != previous;
}
