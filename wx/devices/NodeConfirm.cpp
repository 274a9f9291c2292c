/*
 * Asks which devices should get a pending command and sends it when the user agrees.
 * SetConfirmAction stores the command and rebuilds the list for the current port; the Yes button
 * then turns the checked rows, or the broadcast box, into addresses and sends the command to them
 * one by one. Node and serial updates refresh the list in the meantime. Check marks are kept by
 * address in m_nodeChecked, so they outlast a rebuild of the rows. The window is hidden rather
 * than destroyed when it is answered.
 */
#include "wx/devices/NodeConfirm.h"

#include <iterator>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/listctrl.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/xrc/xmlres.h>

#include "data/DeviceInfo.h"
#include "wx/app/WindowPlacement.h"
#include "wx/controls/CheckedListCtrl.h"
#include "wx/frame/NodeUpdateRoute.h"
#include "wx/frame/TavorinStudio.h"
#include "wx/settings/TavorinStudioConfig.h"

namespace {

// Stands for all devices at once. It is used as a receiver when broadcast is ticked, and
// UpdateNodeID gives it no row.
constexpr unsigned kConfirmBroadcastNode = 0xFFFF;
constexpr int kConfirmListHeight = 150;
constexpr int kConfirmNodeColumn = 1;

// The action texts, by pending command.
const char* const kConfirmActionTexts[] = {
    "Clear sensor configuration", "Store sensor configuration", "Re-store sensor configuration",
    "Request device status",      "Power down",                 "Enable monitoring mode",
    "Disable monitoring mode",
};

const char* const kConfirmAskChecked = "Send the command to the checked devices?";
const char* const kConfirmAskBroadcast = "Broadcast the command?";

// A port name such as "log:trace" marks a replay. The list is not refreshed for one, and no
// command is sent to it.
bool IsConfirmReplay(const wxString& port) { return port.StartsWith("log:"); }

// Gives null both when no window has the name and when the window is of another type, so callers
// need a single check.
template <typename Control>
Control* FindConfirmControl(wxWindow* dialog, const char* name)
{
    return dynamic_cast<Control*>(dialog->FindWindow(name));
}

}  // namespace

// Loads the layout, then puts the list where the placeholder text stands. If the placeholder or
// the panel is missing, it stops before the buttons are bound and the list is created, which is
// why other methods test m_nodeList.
NodeConfirm::NodeConfirm(TavorinStudio* mainFrame) : m_mainFrame(mainFrame)
{
    TavorinStudio::LoadDialog(this, mainFrame, "NodeConfirm");
    auto* placeholder = FindConfirmControl<wxStaticText>(this, "node_confirm_node_list_placeholder");
    auto* panel = FindConfirmControl<wxPanel>(this, "node_confirm_node_list_panel");
    if (placeholder == nullptr || panel == nullptr) {
        LogUnavailable("Constructor");
        return;
    }
    Bind(wxEVT_BUTTON, &NodeConfirm::OnButtonNo, this, XRCID("node_confirm_button_no"));
    Bind(wxEVT_BUTTON, &NodeConfirm::OnButtonYes, this, XRCID("node_confirm_button_yes"));
    Bind(wxEVT_CHECKBOX, &NodeConfirm::OnCheckBroadcast, this, XRCID("node_confirm_broadcast"));

    m_nodeList = new wxCheckedListCtrl(panel, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                       wxLC_REPORT | wxLC_SINGLE_SEL | wxCLIP_CHILDREN);
    m_nodeList->SetMinSize(wxSize(-1, TavorinStudio::myFromDIP(this, kConfirmListHeight)));
    wxSizer* sizer = placeholder->GetContainingSizer();
    if (sizer == nullptr || !sizer->Replace(placeholder, m_nodeList)) {
        // A placeholder outside any sizer: the list fills the panel instead.
        if (panel->GetSizer() == nullptr) {
            panel->SetSizer(new wxBoxSizer(wxVERTICAL));
        }
        panel->GetSizer()->Add(m_nodeList, 1, wxEXPAND);
    }
    // Replace takes the placeholder out of the sizer but leaves the window alive, so it has to be
    // destroyed separately.
    placeholder->Destroy();

    const int charWidth = m_nodeList->GetCharWidth();
    m_nodeList->InsertCheckColumn(0, wxEmptyString, wxLIST_FORMAT_LEFT, 5 * charWidth);
    m_nodeList->InsertColumn(kConfirmNodeColumn, "NodeID", wxLIST_FORMAT_LEFT, 13 * charWidth);
    m_nodeList->EnableHeaderCheckbox(false);
    m_nodeList->SetSortColumn(kConfirmNodeColumn);

    // Sets the starting state through the handler: an int of 0 makes IsChecked false, which
    // enables the rows and clears the broadcast box. The list must exist by now, or its rows would
    // be left out.
    wxCommandEvent off(wxEVT_CHECKBOX);
    off.SetInt(0);
    OnCheckBroadcast(off);

    InitializeTooltips();
    Fit();
    SetMinSize(GetSize());
}

NodeConfirm::~NodeConfirm() = default;

void NodeConfirm::LogUnavailable(const char* method)
{
    m_mainFrame->AddLog(LOGLEVEL_DEBUG, wxString("NodeConfirm: ") + method + " resource unavailable");
}

void NodeConfirm::InitializeTooltips()
{
    auto* no = FindWindow("node_confirm_button_no");
    auto* yes = FindWindow("node_confirm_button_yes");
    auto* broadcast = FindWindow("node_confirm_broadcast");
    if (no == nullptr || yes == nullptr || broadcast == nullptr) {
        LogUnavailable("InitializeTooltips");
        return;
    }
    no->SetToolTip("Do nothing and close this window.");
    yes->SetToolTip("Send the command and close this window.");
    broadcast->SetToolTip("Broadcast the command to all available devices.");
    if (m_nodeList != nullptr) {
        m_nodeList->SetToolTip("Select the devices that should receive the command.");
    }
}

void NodeConfirm::OnCheckBroadcast(wxCommandEvent& event)
{
    auto* message = FindConfirmControl<wxStaticText>(this, "node_confirm_message");
    auto* broadcast = FindConfirmControl<wxCheckBox>(this, "node_confirm_broadcast");
    if (message == nullptr || broadcast == nullptr) {
        LogUnavailable("OnCheckBroadcast");
        return;
    }
    const bool on = event.IsChecked();
    if (m_nodeList != nullptr) {
        m_nodeList->EnableAll(!on);
    }
    message->SetLabel(on ? kConfirmAskBroadcast : kConfirmAskChecked);
    // Changes nothing after a real click, but the constructor's own call relies on it to bring the
    // box in line. SetValue sends no event, so the handler does not call itself.
    broadcast->SetValue(on);
    GrowToBestSize(this);
    Layout();
}

void NodeConfirm::SetConfirmAction(NodeConfirmType action)
{
    auto* text = FindConfirmControl<wxStaticText>(this, "node_confirm_command_text");
    if (text == nullptr) {
        LogUnavailable("SetConfirmAction");
        return;
    }
    m_confirmType = action;
    // The action's value is the index, so the texts must stay in the order of the enumeration. A
    // value past the seven texts leaves the label as it was.
    if (static_cast<std::size_t>(action) < std::size(kConfirmActionTexts)) {
        text->SetLabel(kConfirmActionTexts[action]);
    }
    GrowToBestSize(this);
    Layout();
    UpdateNodeID(-1);
}

// Copies the marks of the current rows into m_nodeChecked, leaving entries for addresses without a
// row alone. The caller must have checked that the list exists.
void NodeConfirm::RememberCheckStates()
{
    for (long row = 0; row < m_nodeList->GetItemCount(); ++row) {
        m_nodeChecked[m_nodeList->GetNodeID(row)] = m_nodeList->IsChecked(row);
    }
}

void NodeConfirm::SetRowNode(long row, const wxString& port, unsigned addressingID)
{
    const tavorin::DeviceInfo info = m_mainFrame->GetDeviceInfo(port, addressingID);
    m_nodeList->SetNodeData(row, addressingID, info.GetNodeID(), info.IsGateway(true));
    m_nodeList->SetItem(row, kConfirmNodeColumn, m_mainFrame->NodeToStr(addressingID, port, 1));
}

// With -1 the rows are rebuilt from the port's known addresses; with any other value except the
// broadcast address, one row is updated or added.
void NodeConfirm::UpdateNodeID(int addressingID)
{
    if (m_nodeList == nullptr) {
        return;
    }
    const wxString port = m_mainFrame->GetSerial();
    if (port.empty() || IsConfirmReplay(port)) {
        return;
    }
    // Has to come before DeleteAllItems, which would take the user's latest marks with it.
    RememberCheckStates();
    const auto appendRow = [this](unsigned id) {
        const long row = m_nodeList->InsertItem(m_nodeList->GetItemCount(), wxEmptyString);
        const auto remembered = m_nodeChecked.find(id);
        // An address with no remembered mark starts checked. If 5 was unchecked and 7 is new, a
        // rebuild brings 5 back unchecked and adds 7 checked.
        m_nodeList->Check(row, remembered == m_nodeChecked.end() || remembered->second);
        return row;
    };
    if (addressingID == -1) {
        m_nodeList->DeleteAllItems();
        for (unsigned id : m_mainFrame->GetAddrIDs(port)) {
            SetRowNode(appendRow(id), port, id);
        }
    } else if (static_cast<unsigned>(addressingID) != kConfirmBroadcastNode) {
        const unsigned id = static_cast<unsigned>(addressingID);
        // Looks for an existing row first, so that a repeated update refreshes it instead of
        // adding a second one.
        long row = -1;
        for (long at = 0; at < m_nodeList->GetItemCount() && row < 0; ++at) {
            if (m_nodeList->GetNodeID(at) == id) {
                row = at;
            }
        }
        if (row < 0) {
            row = appendRow(id);
        }
        SetRowNode(row, port, id);
    }
    if (m_nodeList->GetItemCount() > 0 && m_nodeList->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED) < 0) {
        const long last = m_nodeList->GetItemCount() - 1;
        m_nodeList->SetItemState(last, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                                 wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    }
    // Sorting comes last because it moves rows, and the row numbers used above would no longer
    // fit.
    m_nodeList->SortItems();
}

// Drops both the remembered mark and the row. If the row stayed, the next RememberCheckStates
// would store its mark again; with both gone, a device that returns starts checked.
void NodeConfirm::RemoveNodeID(unsigned addressingID)
{
    m_nodeChecked.erase(addressingID);
    if (m_nodeList == nullptr) {
        return;
    }
    for (long row = 0; row < m_nodeList->GetItemCount(); ++row) {
        if (m_nodeList->GetNodeID(row) == addressingID) {
            m_nodeList->DeleteItem(row);
            return;
        }
    }
}

void NodeConfirm::OnNodeUpdate(const wxString& connection, int addressingID, bool removed)
{
    RouteNodeUpdate(*this, m_mainFrame->GetSerial(), connection, addressingID, removed);
}

void NodeConfirm::OnSerialUpdate(const wxString&, bool open, bool, bool)
{
    if (!open) {
        m_nodeChecked.clear();
    }
    UpdateNodeID(-1);
}

std::vector<unsigned> NodeConfirm::GetNodeIDs()
{
    auto* broadcast = FindConfirmControl<wxCheckBox>(this, "node_confirm_broadcast");
    if (broadcast == nullptr) {
        LogUnavailable("GetNodeIDs");
        return {};
    }
    // Broadcast replaces the list: the checked rows are ignored, so no device is addressed twice.
    if (broadcast->GetValue()) {
        return {kConfirmBroadcastNode};
    }
    std::vector<unsigned> receivers;
    if (m_nodeList != nullptr) {
        for (long row = 0; row < m_nodeList->GetItemCount(); ++row) {
            if (m_nodeList->IsChecked(row)) {
                receivers.push_back(m_nodeList->GetNodeID(row));
            }
        }
    }
    return receivers;
}

// Sends the stored command to one address. A command without a case here sends nothing.
void NodeConfirm::SendTo(unsigned addressingID, const wxString& port)
{
    switch (m_confirmType) {
    case NODE_CONFIRM_FORMAT:
        m_mainFrame->SendConfigFormat(addressingID, port);
        break;
    case NODE_CONFIRM_STORE:
        m_mainFrame->SendConfigStore(addressingID, port);
        break;
    case NODE_CONFIRM_RESTORE:
        m_mainFrame->SendConfigRestore(addressingID, port);
        break;
    case NODE_CONFIRM_STATUS:
        m_mainFrame->SendRequestStatus(addressingID, port);
        break;
    case NODE_CONFIRM_POWER_DOWN:
        m_mainFrame->SendPowerDown(addressingID, port);
        break;
    case NODE_CONFIRM_MONITORING_ON:
        m_mainFrame->SendMonitoringMode(addressingID, port, true);
        break;
    case NODE_CONFIRM_MONITORING_OFF:
        m_mainFrame->SendMonitoringMode(addressingID, port, false);
        break;
    default:
        break;
    }
}

void NodeConfirm::OnButtonYes(wxCommandEvent&)
{
    // Hidden first, so the window closes on every path below, even when nothing is sent. The
    // controls keep their values while hidden, and GetNodeIDs can still read them.
    Hide();
    const wxString port = m_mainFrame->GetSerial();
    if (port.empty() || IsConfirmReplay(port)) {
        return;
    }
    const std::map<wxString, PortState>& states = m_mainFrame->GetConfig().portStates;
    const auto state = states.find(port);
    // The port must be listed and open; a port missing from the map counts as not open.
    if (state == states.end() || state->second != PORT_OPEN) {
        return;
    }
    // The addresses are collected before the first send, so a change to the list during sending
    // does not affect the loop.
    for (unsigned receiver : GetNodeIDs()) {
        SendTo(receiver, port);
    }
}

void NodeConfirm::OnButtonNo(wxCommandEvent&) { Hide(); }
