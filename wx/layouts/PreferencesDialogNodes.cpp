// The node page: a colour and a description for every node the settings
// know, pending until Apply; the three resets change the stored records at
// once.
#include "wx/layouts/PreferencesDialog.h"

#include <algorithm>
#include <tuple>

#include <wx/choice.h>
#include <wx/clrpicker.h>
#include <wx/textctrl.h>

#include "data/DeviceInfo.h"
#include "wx/app/CallJournal.h"
#include "wx/frame/TavorinStudio.h"
#include "wx/layouts/PreferencesControls.h"
#include "wx/settings/TavorinStudioConfig.h"

namespace {

// One row of the node box while it is being sorted. The first two fields are the sort criteria;
// the key leads back from the row to its record.
struct PreferencesNodeEntry {
    unsigned nodeID = 0;
    unsigned hardwareType = 0;
    std::uint64_t key = 0;
};

// Node ID and hardware type are both derived from the key alone, so the record itself is not read.
PreferencesNodeEntry DescribePreferencesNode(std::uint64_t key)
{
    const tavorin::DeviceInfo identity(static_cast<unsigned long>(key));
    return {identity.GetNodeID(), tavorin::DeviceInfo::ToHardwareID(static_cast<unsigned long>(key)), key};
}

}  // namespace

// Translates the selected row into a record key through m_nodeKeys, which runs parallel to the
// box. Returns false and leaves key untouched when the box is missing, when nothing is selected
// (wxNOT_FOUND is -1) or when the row lies beyond the key list.
bool PreferencesDialog::SelectedNodeKey(std::uint64_t& key) const
{
    const int selected = m_controls->nodeID != nullptr ? m_controls->nodeID->GetSelection() : wxNOT_FOUND;
    if (selected < 0 || static_cast<std::size_t>(selected) >= m_nodeKeys.size()) {
        return false;
    }
    key = m_nodeKeys[static_cast<std::size_t>(selected)];
    return true;
}

// Rebuilds the box from the stored records. A nonzero serial number that is already listed returns
// early and so keeps the user's selection; 0 forces the rebuild, as RevertNodes needs.
void PreferencesDialog::FillNodeBox(const std::uint64_t& serialNumber)
{
    wxChoice* choice = m_controls->nodeID;
    if (!ControlsFound({choice}, "FillNodeBox")) {
        return;
    }
    if (serialNumber != 0 && std::find(m_nodeKeys.begin(), m_nodeKeys.end(), serialNumber) != m_nodeKeys.end()) {
        return;
    }
    std::vector<PreferencesNodeEntry> entries;
    for (const auto& record : m_mainFrame->GetConfig().nodeInfo) {
        entries.push_back(DescribePreferencesNode(record.first));
    }
    // Orders by node ID, then by hardware type: (5,2), (3,9), (5,1) become (3,9), (5,1), (5,2).
    // Entries equal in both keep the order in which the records were walked.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const PreferencesNodeEntry& left, const PreferencesNodeEntry& right) {
                         return std::tie(left.nodeID, left.hardwareType) < std::tie(right.nodeID, right.hardwareType);
                     });
    choice->Freeze();
    // Keys and rows are emptied and refilled together, so that row i and m_nodeKeys[i] stay the
    // same node. Changing one without the other would send edits to the wrong record.
    m_nodeKeys.clear();
    choice->Clear();
    for (const PreferencesNodeEntry& entry : entries) {
        wxString text = wxString::Format("%u", entry.nodeID);
        if (entry.hardwareType != 0) {
            const tavorin::DeviceInfo identity(static_cast<unsigned long>(entry.key));
            text += wxString::Format(" (%s)", wxString(identity.GetHardwareString()));
        }
        m_nodeKeys.push_back(entry.key);
        choice->Append(text);
    }
    // Clear dropped the old selection, so the first row is taken. Selecting by code sends no
    // choice event; a caller that wants the fields to follow must call ShowSelectedNode.
    if (choice->GetSelection() == wxNOT_FOUND && !choice->IsEmpty()) {
        choice->SetSelection(0);
    }
    choice->Thaw();
}

void PreferencesDialog::ShowSelectedNode()
{
    const Controls& c = *m_controls;
    if (!ControlsFound({c.nodeID, c.nodeDescription, c.nodeColour}, "OnChoiceNode")) {
        return;
    }
    std::uint64_t key = 0;
    if (!SelectedNodeKey(key)) {
        return;
    }
    // The record exists: the key came from the node records.
    const NodeInfo& record = m_mainFrame->GetConfig().nodeInfo[key];
    // A pending edit wins over the stored value, so switching between nodes before Apply does not
    // lose what was entered.
    const auto description = m_pendingDescriptions.find(key);
    // The notifying setter: the shown text becomes the pending description.
    c.nodeDescription->SetValue(description != m_pendingDescriptions.end() ? description->second : record.description);
    const auto colour = m_pendingColours.find(key);
    c.nodeColour->SetColour(colour != m_pendingColours.end() ? colour->second : record.colour);
}

void PreferencesDialog::OnChoiceNode(wxCommandEvent&) { ShowSelectedNode(); }

void PreferencesDialog::OnNodeDescription(wxCommandEvent&)
{
    const Controls& c = *m_controls;
    if (!ControlsFound({c.nodeID, c.nodeDescription}, "OnNodeDescription")) {
        return;
    }
    std::uint64_t key = 0;
    if (SelectedNodeKey(key)) {
        // This also runs when ShowSelectedNode fills the field, so merely viewing a node makes its
        // description pending. The selection has already moved by then, hence the text is filed
        // under the node it belongs to.
        m_pendingDescriptions[key] = c.nodeDescription->GetValue().ToStdWstring();
    }
}

void PreferencesDialog::OnSelectColour(wxColourPickerEvent&)
{
    const Controls& c = *m_controls;
    if (!ControlsFound({c.nodeID, c.nodeColour}, "OnSelectColour")) {
        return;
    }
    std::uint64_t key = 0;
    if (SelectedNodeKey(key)) {
        m_pendingColours[key] = c.nodeColour->GetColour();
    }
}

// Resets one field of the selected node in the stored record. The pending edit of that field has
// to go as well: otherwise ShowSelectedNode would display it again and the next Apply would write
// it back.
void PreferencesDialog::ResetSelectedNode(const char* operation, NodeReset what)
{
    if (!ControlsFound({m_controls->nodeID}, operation)) {
        return;
    }
    std::uint64_t key = 0;
    if (!SelectedNodeKey(key)) {
        return;
    }
    TavorinStudioConfig& settings = m_mainFrame->GetConfig();
    if (what == NodeReset::Colour) {
        m_pendingColours.erase(key);
        settings.nodeInfo[key].colour = wxNullColour;
        // Asked again, the record takes the key's default colour.
        settings.GetNodeInfo(0, key);
    } else {
        m_pendingDescriptions.erase(key);
        settings.nodeInfo[key].description.clear();
    }
    JournalCall("TavorinStudio", "UpdateColours", 0U);
    m_mainFrame->UpdateColours(0);
    ShowSelectedNode();
}

void PreferencesDialog::OnResetDescription(wxCommandEvent&)
{
    ResetSelectedNode("OnResetDescription", NodeReset::Description);
}

void PreferencesDialog::OnResetColour(wxCommandEvent&) { ResetSelectedNode("OnResetColour", NodeReset::Colour); }

void PreferencesDialog::OnResetAll(wxCommandEvent&)
{
    m_pendingColours.clear();
    m_pendingDescriptions.clear();
    TavorinStudioConfig& settings = m_mainFrame->GetConfig();
    // The keys are gathered first so that GetNodeInfo is called only after the walk over nodeInfo
    // has ended.
    std::vector<std::uint64_t> keys;
    for (auto& [key, record] : settings.nodeInfo) {
        record.colour = wxNullColour;
        record.description.clear();
        keys.push_back(key);
    }
    for (const std::uint64_t key : keys) {
        settings.GetNodeInfo(0, key);
    }
    ShowSelectedNode();
    JournalCall("TavorinStudio", "UpdateColours", 0U);
    m_mainFrame->UpdateColours(0);
}

// Writes just the nodes that have pending edits, then empties both maps so that a later Apply does
// not repeat old values. The colours are refreshed last, when the records are complete.
void PreferencesDialog::ApplyNodes()
{
    TavorinStudioConfig& settings = m_mainFrame->GetConfig();
    for (const auto& [key, colour] : m_pendingColours) {
        settings.nodeInfo[key].colour = colour;
    }
    m_pendingColours.clear();
    for (const auto& [key, description] : m_pendingDescriptions) {
        settings.nodeInfo[key].description = description;
    }
    m_pendingDescriptions.clear();
    JournalCall("TavorinStudio", "UpdateColours", 0U);
    m_mainFrame->UpdateColours(0);
}

void PreferencesDialog::RevertNodes()
{
    // The edits are dropped before the node is shown, as ShowSelectedNode would prefer them to the
    // stored values.
    m_pendingDescriptions.clear();
    m_pendingColours.clear();
    FillNodeBox(0);
    ShowSelectedNode();
}
