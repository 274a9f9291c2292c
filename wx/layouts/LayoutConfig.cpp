/*
 * Rebuilds a tree of plot channels from the settings and turns the user's pick into calls on the
 * layout wizard. FillGraph runs before SelectGraphItem, because a refill drops the old items and
 * leaves nothing selected. Item texts link the two directions: GetSelectedTreeItem walks down from
 * a channel to an item, GetSelectionString walks up from an item to a channel's tokens.
 * OnApplyGraph stores the label in the settings before it tells the wizard, then hides the window,
 * so the same object serves the next request.
 */
#include "wx/layouts/LayoutConfig.h"

#include <algorithm>

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/msgdlg.h>
#include <wx/textctrl.h>
#include <wx/treectrl.h>

#include "wx/app/CallJournal.h"
#include "wx/app/FindControl.h"
#include "wx/app/MessageBox.h"
#include "wx/frame/TavorinStudio.h"
#include "wx/layouts/ChannelTree.h"
#include "wx/layouts/LayoutWizardDialog.h"
#include "wx/sensors/SensorSettingsBase.h"
#include "wx/settings/TavorinStudioConfig.h"

namespace {

constexpr int kIconSide = 16;

// Recurses depth first and keeps the order of the children. The item passed in is not added
// itself, only what lies below it, so the caller adds the root before the first call.
void AppendItems(wxTreeCtrl& tree, const wxTreeItemId& parent, const channeltree::Item& item)
{
    for (const channeltree::Item& child : item.children) {
        const wxTreeItemId added = tree.AppendItem(parent, child.text);
        AppendItems(tree, added, child);
    }
}

}  // namespace

LayoutConfigDialog::LayoutConfigDialog(wxWindow* parent, TavorinStudio* mainFrame) : m_mainFrame(mainFrame)
{
    TavorinStudio::LoadDialog(this, parent, "LayoutGraph");
    if (GetHandle() == nullptr) {
        // Without its layout the picker is still a window the wizard can show and hide.
        Create(parent, wxID_ANY, "Select Plot");
    }
    m_tree = FindControl<wxTreeCtrl>(this, "layout_graph_tree");
    m_label = FindControl<wxTextCtrl>(this, "layout_graph_label");
    m_defaultLabel = FindControl<wxBitmapButton>(this, "layout_graph_label_default");
    m_onlyAvailable = FindControl<wxCheckBox>(this, "layout_graph_only_available");
    m_ok = FindControl<wxButton>(this, "layout_graph_ok");
    m_close = FindControl<wxButton>(this, "layout_graph_close");
    // Only these two controls are tested, because the code below dereferences them at once. The
    // other pointers may stay null: the methods that use them do their own tests. Returning here
    // leaves the dialog without handlers and with an empty tree.
    if (m_onlyAvailable == nullptr || m_defaultLabel == nullptr) {
        LogUnavailable("Constructor");
        return;
    }

    Bind(wxEVT_BUTTON, &LayoutConfigDialog::OnApplyGraph, this, XRCID("layout_graph_ok"));
    Bind(wxEVT_BUTTON, &LayoutConfigDialog::OnClose, this, XRCID("layout_graph_close"));
    Bind(wxEVT_BUTTON, &LayoutConfigDialog::OnDefLabel, this, XRCID("layout_graph_label_default"));
    Bind(wxEVT_CHECKBOX, &LayoutConfigDialog::OnAvailableOnlyCheckBox, this, XRCID("layout_graph_only_available"));
    Bind(wxEVT_TREE_SEL_CHANGED, &LayoutConfigDialog::OnTreeGraphSelect, this, XRCID("layout_graph_tree"));

    // SetValue sends no wxEVT_CHECKBOX, so the handler bound above does not run and the tree is
    // filled just once, by FillGraph below.
    m_onlyAvailable->SetValue(m_mainFrame->GetConfig().showAvailableSensorsOnly);
    const wxSize iconSize(kIconSide, kIconSide);
    m_defaultLabel->SetBitmap(TavorinStudio::GetBitmapBundle("edit-undo-5", iconSize, false), wxLEFT);
    m_defaultLabel->SetBitmapDisabled(TavorinStudio::GetBitmapBundle("edit-undo-5", iconSize, true));

    FillGraph();
    InitializeTooltips();
}

LayoutConfigDialog::~LayoutConfigDialog() = default;

void LayoutConfigDialog::LogUnavailable(const char* method) const
{
    m_mainFrame->AddLog(LOGLEVEL_DEBUG, wxString("LayoutConfig: ") + method + " resource unavailable");
}

void LayoutConfigDialog::InitializeTooltips()
{
    if (m_onlyAvailable == nullptr || m_label == nullptr || m_defaultLabel == nullptr || m_ok == nullptr ||
        m_close == nullptr) {
        LogUnavailable("InitializeTooltips");
        return;
    }
    m_label->SetToolTip("This name will be used on the Y-axis of the selected sensor plot.");
    m_defaultLabel->SetToolTip("Get the default label of the selected sensor plot.");
    m_onlyAvailable->SetToolTip("Enable to only show the sensors available on the current hardware.");
    m_ok->SetToolTip("Use the selected sensor and label for the plot.");
    m_close->SetToolTip("Close this window, and ignore modifications.");
}

void LayoutConfigDialog::FillGraph()
{
    const std::shared_ptr<SensorConfigDialog>& sensors = m_mainFrame->GetSensorConfigDialog(true);
    if (m_tree == nullptr || !sensors) {
        LogUnavailable("FillGraph");
        return;
    }
    TavorinStudioConfig& settings = m_mainFrame->GetConfig();
    const wxString port = m_mainFrame->GetSerial();
    channeltree::TreeSource source;
    source.availableGroups = sensors->GetAvailableGroups(port);
    source.onlyAvailable = settings.showAvailableSensorsOnly;
    // The larger count wins: 4 inputs reported with a minimum of 8 in the settings give 8, while
    // 10 reported give 10. The cast gives std::max two arguments of one type.
    source.adcInputs = std::max(sensors->GetNrAnalogInputs(port), static_cast<unsigned>(settings.minAdcInputs));
    source.expert = m_mainFrame->GetUserMode() >= 2;
    if (source.expert) {
        source.customValues = channeltree::CollectCustomChannels(settings.nodeInfo);
    }

    // Item ids taken before this line are invalid afterwards, which is why OnAvailableOnlyCheckBox
    // carries a channel across the refill and not an item.
    m_tree->DeleteAllItems();
    m_tree->Refresh();
    m_tree->Update();
    const channeltree::Item root = channeltree::BuildTree(source);
    AppendItems(*m_tree, m_tree->AddRoot(root.text), root);
    m_tree->UnselectAll();
}

// Returning the parent on a miss, not an invalid item, lets GetSelectedTreeItem go on from where
// it stands. Only direct children are searched, and letter case counts.
wxTreeItemId LayoutConfigDialog::FindTreeSibling(wxTreeCtrl* tree, const wxTreeItemId& parent,
                                                 const wxString& text) const
{
    if (tree == nullptr || !parent.IsOk()) {
        return parent;
    }
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = tree->GetFirstChild(parent, cookie); child.IsOk();
         child = tree->GetNextChild(parent, cookie)) {
        if (tree->GetItemText(child) == text) {
            return child;
        }
    }
    return parent;
}

std::vector<std::wstring> LayoutConfigDialog::GetSelectionString(wxTreeCtrl* tree, wxTreeItemId item) const
{
    if (tree == nullptr) {
        return {};
    }
    std::vector<std::wstring> path;
    const wxTreeItemId root = tree->GetRootItem();
    // Walking up meets the texts leaf first, so each goes in at the front: for C under B under A
    // the path grows from C to B, C and then A, B, C. The root's text stays out, as the search in
    // GetSelectedTreeItem also starts below the root.
    for (; item.IsOk() && item != root; item = tree->GetItemParent(item)) {
        path.insert(path.begin(), tree->GetItemText(item).ToStdWstring());
    }
    return channeltree::TokensOfPath(path);
}

wxTreeItemId LayoutConfigDialog::GetSelectedTreeItem(wxTreeCtrl* tree, const GraphSpec& channel) const
{
    if (tree == nullptr) {
        return wxTreeItemId();
    }
    wxTreeItemId current = tree->GetRootItem();
    // A text that is not found leaves `current` in place, and the next text is looked up among the
    // same children. With texts A, B, C and no B under A, the walk still tries C under A. Getting
    // the root back means that nothing matched.
    for (const std::wstring& text : channeltree::SearchTexts(channel)) {
        current = FindTreeSibling(tree, current, text);
    }
    return current;
}

bool LayoutConfigDialog::HasChannelSelection() const
{
    if (m_tree == nullptr) {
        return false;
    }
    const wxTreeItemId selected = m_tree->GetSelection();
    return selected.IsOk() && selected != m_tree->GetRootItem();
}

GraphSpec LayoutConfigDialog::SelectedChannel() const
{
    return HasChannelSelection() ? GraphSpec(GetSelectionString(m_tree, m_tree->GetSelection())) : GraphSpec();
}

void LayoutConfigDialog::SelectGraphItem(const GraphSpec& channel)
{
    if (m_tree == nullptr || m_label == nullptr || m_defaultLabel == nullptr || m_ok == nullptr) {
        LogUnavailable("SelectGraphItem");
        return;
    }
    TavorinStudioConfig& settings = m_mainFrame->GetConfig();
    m_label->Enable();
    m_defaultLabel->Enable();
    m_ok->Enable();
    m_tree->SetFocus();

    const wxTreeItemId root = m_tree->GetRootItem();
    if (root.IsOk()) {
        wxTreeItemIdValue cookie;
        // Collapsing the groups first leaves open only the branch that EnsureVisible expands for
        // the new selection.
        for (wxTreeItemId group = m_tree->GetFirstChild(root, cookie); group.IsOk();
             group = m_tree->GetNextChild(root, cookie)) {
            m_tree->CollapseAllChildren(group);
        }
    }

    const wxTreeItemId item = GetSelectedTreeItem(m_tree, channel);
    if (item.IsOk() && item != root) {
        // SelectItem can send wxEVT_TREE_SEL_CHANGED, and OnTreeGraphSelect then writes the
        // selected item's label. The field is therefore set last: when only a group matched, it
        // still shows the label of the requested channel.
        m_tree->SelectItem(item);
        m_tree->EnsureVisible(item);
        m_label->ChangeValue(settings.GetLabel(channel, false));
        return;
    }
    // A hidden root always reports children: they are counted.
    if (root.IsOk() && m_tree->GetChildrenCount(root, false) > 0) {
        wxTreeItemIdValue cookie;
        // The first group is selected while the field gets the disabled channel's label, so tree
        // and field may differ until the user selects another item.
        m_tree->SelectItem(m_tree->GetFirstChild(root, cookie));
        if (m_tree->GetSelection().IsOk()) {
            m_tree->EnsureVisible(m_tree->GetSelection());
            m_label->ChangeValue(settings.GetLabel(GraphSpec(), false));
        }
        return;
    }
    m_label->ChangeValue(settings.GetLabel(GraphSpec(), true));
    m_label->Disable();
    m_defaultLabel->Disable();
    m_ok->Disable();
}

void LayoutConfigDialog::OnTreeGraphSelect(wxTreeEvent&)
{
    if (m_tree == nullptr || m_label == nullptr) {
        LogUnavailable("OnTreeGraphSelect");
        return;
    }
    if (HasChannelSelection()) {
        m_label->ChangeValue(m_mainFrame->GetConfig().GetLabel(SelectedChannel(), false));
    }
}

void LayoutConfigDialog::OnApplyGraph(wxCommandEvent&)
{
    if (m_tree == nullptr || m_label == nullptr) {
        LogUnavailable("OnApplyGraph");
        return;
    }
    if (!HasChannelSelection()) {
        return;
    }
    TavorinStudioConfig& settings = m_mainFrame->GetConfig();
    const GraphSpec channel = SelectedChannel();
    // Read before SetLabel, because the wizard finds its cells by the old text and the settings
    // answer with the new one afterwards.
    const wxString oldLabel = settings.GetLabel(channel, false);
    const wxString newLabel = m_label->GetValue();
    if (!settings.SetLabel(channel, newLabel)) {
        ShowMessage("Label " + newLabel + " is already in use!", wxMessageBoxCaptionStr, wxOK | wxCENTRE);
        return;
    }
    const std::shared_ptr<LayoutWizardDialog>& wizard = m_mainFrame->GetLayoutWizard(true);
    if (wizard) {
        // The rename goes out before the pick. If the cell shows "Temp" and the label becomes
        // "Heat", OnLabelChanged first turns the cell into "Heat", and OnGraphSpecSelected then
        // sees the same channel and keeps the layout's name. In the other order the stale "Temp"
        // would count as a change of channel.
        if (newLabel != oldLabel) {
            JournalCall("LayoutWizardDialog", "OnLabelChanged", oldLabel, newLabel);
            wizard->OnLabelChanged(oldLabel, newLabel);
        }
        JournalCall("LayoutWizardDialog", "OnGraphSpecSelected", channel.ToString());
        wizard->OnGraphSpecSelected(channel);
    }
    Hide();
}

void LayoutConfigDialog::OnDefLabel(wxCommandEvent&)
{
    if (m_tree == nullptr || m_label == nullptr) {
        LogUnavailable("OnDefLabel");
        return;
    }
    TavorinStudioConfig& settings = m_mainFrame->GetConfig();
    const GraphSpec channel = SelectedChannel();
    // Taken from the label map before the reset: the field may show another
    // channel's label after a fallback selection.
    const wxString oldLabel = settings.GetLabel(channel, false);
    const wxString builtIn = settings.GetLabel(channel, true);
    m_label->ChangeValue(builtIn);
    if (oldLabel == builtIn) {
        return;
    }
    // Other cells of the wizard still show the old label, which no longer
    // reads back to this channel: they follow at once.
    const std::shared_ptr<LayoutWizardDialog>& wizard = m_mainFrame->GetLayoutWizard(true);
    if (wizard) {
        JournalCall("LayoutWizardDialog", "OnLabelChanged", oldLabel, builtIn);
        wizard->OnLabelChanged(oldLabel, builtIn);
    }
}

void LayoutConfigDialog::OnAvailableOnlyCheckBox(wxCommandEvent&)
{
    if (m_tree == nullptr || m_onlyAvailable == nullptr) {
        LogUnavailable("OnAvailableOnlyCheckBox");
        return;
    }
    // FillGraph reads the filter from the settings, not from the check box, so the setting is
    // written first.
    m_mainFrame->GetConfig().showAvailableSensorsOnly = m_onlyAvailable->GetValue();
    // Read before the refill drops the selection. If the filter removes the channel's item,
    // SelectGraphItem falls back to the deepest item that still matches, or to the first group.
    const GraphSpec channel = SelectedChannel();
    FillGraph();
    SelectGraphItem(channel);
}

void LayoutConfigDialog::OnClose(wxCommandEvent&) { Hide(); }
