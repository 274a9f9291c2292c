// The novice dialog with "COM1" selected and open, made as the main window
// makes it, but noting the events it makes itself (the markers of the tree
// and node-list events, the tree rebuilds and the read-backs) before it
// handles them. Configurations are built from the record classes.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include <wx/eventfilter.h>
#include <wx/listctrl.h>
#include <wx/stattext.h>
#include <wx/treectrl.h>

#include "wx/controls/CheckedListCtrl.h"
#include "wx/sensors/SensorSettingsNoviceFixture.h"
#include "wx/support/SensorSettingsFixture.h"

namespace studio::test {

class NotingNoviceDialog : public SensorConfigNoviceDialog {
public:
    using SensorConfigNoviceDialog::SensorConfigNoviceDialog;

    void OnTreeSelect(wxTreeEvent& event) override
    {
        treeMarkers.push_back(event.GetInt());
        SensorConfigNoviceDialog::OnTreeSelect(event);
    }
    void OnNodeListClicked(wxListEvent& event) override
    {
        listMarkers.push_back(event.GetInt());
        SensorConfigNoviceDialog::OnNodeListClicked(event);
    }
    void AddSensorsToTree(const tavorin::TavorinConfig& config, const unsigned& nodeID) override
    {
        rebuilds.push_back(nodeID);
        SensorConfigNoviceDialog::AddSensorsToTree(config, nodeID);
    }
    // The page, whether only created, and the shown node of the port at the time.
    void SelectPanel(const wxString& page, const wxString& item, bool createOnly) override
    {
        const auto shown = GetShownNodes().find(CurrentPort());
        selections.emplace_back(page.ToStdString(), createOnly, shown == GetShownNodes().end() ? 0 : shown->second);
        SensorConfigNoviceDialog::SelectPanel(page, item, createOnly);
    }
    void UpdateModifiedConfig(bool force) override
    {
        readBacks.push_back(force);
        SensorConfigNoviceDialog::UpdateModifiedConfig(force);
    }
    void OnConfigUpdate(const wxString& port, unsigned nodeID,
                        const std::shared_ptr<tavorin::TavorinConfig>& config) override
    {
        ++configUpdates[nodeID];
        SensorConfigNoviceDialog::OnConfigUpdate(port, nodeID, config);
    }
    void Forget()
    {
        treeMarkers.clear();
        listMarkers.clear();
        rebuilds.clear();
        readBacks.clear();
        selections.clear();
    }

    // The marks the edit tracking leaves.
    void Mark(const wxString& port, unsigned node, const std::vector<wxString>& pages,
              const std::vector<tavorin::ConfigType>& types)
    {
        m_modifiedPages[port][node].insert(pages.begin(), pages.end());
        m_modifiedTypes[port][node].insert(types.begin(), types.end());
    }
    // A node's stores as the receive path leaves them.
    void Receive(const wxString& port, unsigned node, const tavorin::TavorinConfig& config)
    {
        m_receivedConfigs[port][node] = config;
        m_workingConfigs[port][node] = config.GetDeepCopy();
    }
    void SetShownNode(const wxString& port, unsigned node) { m_shownNodes[port] = node; }
    // A working copy as given, not through the byte form (which rounds ranges to the chip's).
    void SetWorking(const wxString& port, unsigned node, const tavorin::TavorinConfig& config)
    {
        m_workingConfigs[port][node] = config;
    }
    bool IsInfoBarHeldByPage() const { return m_infoBarHeldByPage; }
    void HoldInfoBarByPage() { m_infoBarHeldByPage = true; }

    std::vector<int> treeMarkers;
    std::vector<int> listMarkers;
    std::vector<unsigned> rebuilds;
    std::vector<bool> readBacks;
    std::vector<std::tuple<std::string, bool, unsigned>> selections;
    // Per node, the configurations the library handed over.
    std::map<unsigned, unsigned> configUpdates;
};

class NoviceTree : public SensorSettingsNovice {
protected:
    void SetUp() override
    {
        SensorSettingsNovice::SetUp();
        if (IsSkipped()) {
            return;
        }
        settings.portStates["COM1"] = PORT_OPEN;
    }
    void TearDown() override
    {
        if (noting != nullptr) {
            noting->Destroy();
            noting = nullptr;
        }
        SensorSettingsNovice::TearDown();
    }

    // The dialog on a main window whose selected connection is `port`.
    NotingNoviceDialog* MakeNoting(const wxString& port = "COM1")
    {
        settings.portStates[port] = PORT_OPEN;
        MakeFrame();
        ConnectionInfo connection;
        connection.portName = port;
        frame->SelectConnection(connection, true);
        Idle();
        noting = new NotingNoviceDialog(frame);
        dialog = noting;
        Idle();
        logMark = frame->GetLogLines().size();
        return noting;
    }

    // Runs the event loop until it is idle.
    static void Idle()
    {
        Pump();
        wxTheApp->ProcessIdle();
        Pump();
    }

    wxTreeCtrl* Tree() const { return dynamic_cast<wxTreeCtrl*>(noting->FindWindow("sensor_settings_novice_tree")); }
    wxStaticText* Title() const
    {
        return dynamic_cast<wxStaticText*>(noting->FindWindow("sensor_settings_novice_title"));
    }

    // The items below the root, depth first, a child as "Parent/Child".
    std::vector<std::string> Items() const
    {
        std::vector<std::string> items;
        wxTreeCtrl* tree = Tree();
        if (tree->GetRootItem().IsOk()) {
            Collect(*tree, tree->GetRootItem(), "", items);
        }
        return items;
    }
    std::vector<std::string> BoldItems() const
    {
        std::vector<std::string> bold;
        wxTreeCtrl* tree = Tree();
        ForEach(*tree, tree->GetRootItem(), [&](const wxTreeItemId& item) {
            if (tree->IsBold(item)) {
                bold.push_back(tree->GetItemText(item).ToStdString());
            }
        });
        return bold;
    }
    std::string Selected() const
    {
        const wxTreeItemId selected = SensorConfigNoviceDialog::SelectedItem(*Tree());
        return selected.IsOk() ? Tree()->GetItemText(selected).ToStdString() : "";
    }
    bool IsExpanded(const wxString& text) const
    {
        bool expanded = false;
        wxTreeCtrl* tree = Tree();
        ForEach(*tree, tree->GetRootItem(), [&](const wxTreeItemId& item) {
            if (tree->GetItemText(item) == text) {
                expanded = tree->IsExpanded(item);
            }
        });
        return expanded;
    }
    void Collapse(const wxString& text)
    {
        wxTreeCtrl* tree = Tree();
        ForEach(*tree, tree->GetRootItem(), [&](const wxTreeItemId& item) {
            if (tree->GetItemText(item) == text) {
                tree->Collapse(item);
            }
        });
    }
    // Selects an item as a user does: the tree raises its selection change.
    void Choose(const wxString& text)
    {
        ASSERT_TRUE(noting->SelectInTree(text)) << text;
    }

    // Nodes the main window knows, listed in the dialog; `focused` takes the focus.
    void ListNodes(const std::vector<unsigned>& nodes)
    {
        for (const unsigned node : nodes) {
            frame->AddKnownNode("COM1", node);
        }
        noting->UpdateNodeID(-1, false);
    }
    // Moves the list's focus to the node, then raises one focus event as a click does.
    void Focus(unsigned node)
    {
        wxCheckedListCtrl* list = noting->GetNodeList();
        long focused = -1;
        {
            wxEventBlocker quiet(list);
            for (long row = 0; row < list->GetItemCount(); ++row) {
                const bool match = list->GetNodeID(row) == node;
                focused = match ? row : focused;
                list->SetItemState(row, match ? wxLIST_STATE_FOCUSED | wxLIST_STATE_SELECTED : 0,
                                   wxLIST_STATE_FOCUSED | wxLIST_STATE_SELECTED);
            }
        }
        Idle();
        wxListEvent event(wxEVT_LIST_ITEM_FOCUSED, list->GetId());
        event.SetEventObject(list);
        event.m_itemIndex = focused;
        list->GetEventHandler()->ProcessEvent(event);
        Idle();
    }
    bool NodeButtonsEnabled(bool enabled) const
    {
        for (const char* name :
             {"sensor_settings_novice_apply", "sensor_settings_novice_request", "sensor_settings_novice_restore"}) {
            if (noting->FindWindow(name)->IsEnabled() != enabled) {
                return false;
            }
        }
        return true;
    }
    unsigned ShownNode(const wxString& port = "COM1") const
    {
        const auto shown = noting->GetShownNodes().find(port);
        return shown == noting->GetShownNodes().end() ? 0 : shown->second;
    }

    NotingNoviceDialog* noting = nullptr;

private:
    template <class Visit>
    static void ForEach(wxTreeCtrl& tree, const wxTreeItemId& parent, const Visit& visit)
    {
        if (!parent.IsOk()) {
            return;
        }
        wxTreeItemIdValue cookie;
        for (wxTreeItemId child = tree.GetFirstChild(parent, cookie); child.IsOk();
             child = tree.GetNextChild(parent, cookie)) {
            visit(child);
            ForEach(tree, child, visit);
        }
    }
    static void Collect(wxTreeCtrl& tree, const wxTreeItemId& parent, const std::string& path,
                        std::vector<std::string>& items)
    {
        wxTreeItemIdValue cookie;
        for (wxTreeItemId child = tree.GetFirstChild(parent, cookie); child.IsOk();
             child = tree.GetNextChild(parent, cookie)) {
            const std::string text = path + tree.GetItemText(child).ToStdString();
            items.push_back(text);
            Collect(tree, child, text + "/", items);
        }
    }
};

}  // namespace studio::test
