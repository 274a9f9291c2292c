// The plot channel picker behind each cell's "Change" button of the layout
// wizard: a tree of channel groups, a label field and a filter that keeps
// only the groups the selected connection delivers. It keeps no channel of
// its own: an item's channel follows from the item's text and its
// ancestors' (wx/layouts/ChannelTree.h), and labels live in the settings.
#pragma once

#include <string>
#include <vector>

#include <wx/dialog.h>
#include <wx/treebase.h>

#include "wx/tracking/GraphSpec.h"

class TavorinStudio;
class wxBitmapButton;
class wxButton;
class wxCheckBox;
class wxTextCtrl;
class wxTreeCtrl;
class wxTreeEvent;

class LayoutConfigDialog : public wxDialog {
public:
    // `parent`: the layout wizard; the main window answers for the settings.
    LayoutConfigDialog(wxWindow* parent, TavorinStudio* mainFrame);
    ~LayoutConfigDialog() override;

    // The channel tree rebuilt from the settings, the selected connection
    // and the user mode; nothing selected afterwards.
    void FillGraph();
    // Selects the channel's item, or a fallback, and shows its label.
    void SelectGraphItem(const GraphSpec& channel);
    // The item's token list; empty for the root or no item.
    std::vector<std::wstring> GetSelectionString(wxTreeCtrl* tree, wxTreeItemId item) const;
    // The channel's item, the deepest item that matched, or the root.
    wxTreeItemId GetSelectedTreeItem(wxTreeCtrl* tree, const GraphSpec& channel) const;
    // The first child of `parent` with exactly that text, else `parent`.
    wxTreeItemId FindTreeSibling(wxTreeCtrl* tree, const wxTreeItemId& parent, const wxString& text) const;
    void InitializeTooltips();

    void OnApplyGraph(wxCommandEvent& event);
    void OnClose(wxCommandEvent& event);
    void OnDefLabel(wxCommandEvent& event);
    void OnAvailableOnlyCheckBox(wxCommandEvent& event);
    void OnTreeGraphSelect(wxTreeEvent& event);

private:
    void LogUnavailable(const char* method) const;
    // The channel of the selected item; the disabled channel when the root
    // or nothing is selected.
    GraphSpec SelectedChannel() const;
    bool HasChannelSelection() const;

    TavorinStudio* m_mainFrame;
    // From the layout, found once; null when it lacks them.
    wxTreeCtrl* m_tree = nullptr;
    wxTextCtrl* m_label = nullptr;
    wxBitmapButton* m_defaultLabel = nullptr;
    wxCheckBox* m_onlyAvailable = nullptr;
    wxButton* m_ok = nullptr;
    wxButton* m_close = nullptr;
};
