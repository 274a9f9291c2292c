// The expert sensor configuration dialog as the main window makes it (user
// mode 2), with the layouts and images of the built resource archive copied
// into a "resource/" folder of a fresh working directory, on the scripted
// library with "COM1" selected and open. A test may change the settings, or
// the dialog's layout, before it asks for the dialog. Message boxes are
// answered and noted (`questions`), a modal dialog the test did not expect
// fails it, and diagnostic lines are captured on request. The later page
// tests reuse it.
#pragma once

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/filename.h>
#include <wx/filesys.h>
#include <wx/fs_zip.h>
#include <wx/image.h>
#include <wx/textentry.h>
#include <wx/treectrl.h>
#include <wx/xrc/xmlres.h>

#include "support/LogCapture.h"
#include "support/TempDir.h"
#include "wx/support/BuiltArchive.h"
#include "wx/support/DialogTestKit.h"
#include "wx/sensors/LayoutVariant.h"
#include "wx/support/MainFrameFixture.h"
#include "wx/sensors/expert/SensorConfigExpertDialog.h"
#include "wx/controls/CheckedListCtrl.h"
#include "wx/sensors/SensorDialogPagesKit.h"
#include "wx/support/SensorSettingsFixture.h"

namespace studio::test {

// Notes the markers of the node-list refreshes it is asked for and the
// tree events it gets; otherwise the real dialog.
class MarkerNotingExpertDialog : public SensorConfigExpertDialog {
public:
    using SensorConfigExpertDialog::SensorConfigExpertDialog;
    void OnNodeListClicked(wxListEvent& event) override
    {
        nodeListMarkers.push_back(event.GetInt());
        if (nodeListActs) {
            SensorConfigExpertDialog::OnNodeListClicked(event);
        }
    }
    void OnTreeSelect(wxTreeEvent& event) override
    {
        treeMarkers.push_back(event.GetInt());
        SensorConfigExpertDialog::OnTreeSelect(event);
    }
    bool IsMaximized() const override { return maximised; }
    // A popup menu is answered at once, without being shown: its title is
    // noted and the item at `popupChoice` (none when negative) is chosen.
    bool DoPopupMenu(wxMenu* menu, int, int) override
    {
        popupTitles.push_back(menu->GetTitle().ToStdString());
        if (popupChoice >= 0) {
            wxCommandEvent chosen(wxEVT_MENU, menu->FindItemByPosition(static_cast<size_t>(popupChoice))->GetId());
            chosen.SetEventObject(menu);
            ProcessWindowEvent(chosen);
        }
        return true;
    }
    void HoldInfoBarMessage() { m_infoBarHeldByPage = true; }
    bool IsInfoBarMessageHeld() const { return m_infoBarHeldByPage; }
    void SetShownNode(const wxString& port, unsigned node) { m_shownNodes[port] = node; }

    std::vector<int> nodeListMarkers;
    std::vector<int> treeMarkers;
    // Off: the markers are noted but the node list fills nothing, for tests
    // of the tree and the page book alone.
    bool nodeListActs = true;
    int popupChoice = -1;
    std::vector<std::string> popupTitles;
    bool maximised = false;
};

class SensorConfigExpert : public ScriptedMainFrame {
protected:
    void SetUp() override
    {
        ScriptedMainFrame::SetUp();
        if (IsSkipped()) {
            return;
        }
        modals.emplace();
        working.emplace(true);
        archive = CopyBuiltArchive(working->Path());
        // Named as the toolkit keeps it, so that it can be unloaded by that name.
        layout = wxString(archive.string()) + "#zip:ConfigExpert.xrc";
        // In expert mode the program loads no novice layout, whose pages
        // bear the same names: the first copy loaded would win.
        while (wxXmlResource::Get()->Unload(kNoviceLayout)) {
        }
        ASSERT_TRUE(wxXmlResource::Get()->Load(layout));
        settings.sensorSettingsExWidth = -1;
        settings.sensorSettingsExHeight = -1;
        settings.createDialogsOnUse = false;
        settings.infobarOnTop = false;
        settings.portStates["COM1"] = PORT_OPEN;
    }
    void TearDown() override
    {
        if (own != nullptr) {
            own->Destroy();
            own = nullptr;
        }
        ScriptedMainFrame::TearDown();
        if (!layout.empty()) {
            wxXmlResource::Get()->Unload(layout);
        }
        ForgetBuiltArchive();
        working.reset();
        diagnostics.reset();
        modals.reset();
    }

    // The main window in user mode 2 on "COM1"; the log pane's lines are counted from here.
    void MakeExpertFrame()
    {
        MakeFrame();
        frame->SetUserMode(2);
        ConnectionInfo com1;
        com1.portName = "COM1";
        frame->SelectConnection(com1, true);
        Idle();
        logMark = frame->GetLogLines().size();
    }
    // The dialog the main window makes.
    SensorConfigExpertDialog* MakeDialog()
    {
        if (frame == nullptr) {
            MakeExpertFrame();
        }
        dialog = dynamic_cast<SensorConfigExpertDialog*>(frame->GetSensorConfigDialog(true).get());
        Idle();
        return dialog;
    }
    // A dialog of the noting class on the same main window, destroyed by the fixture.
    MarkerNotingExpertDialog* MakeNotingDialog()
    {
        if (frame == nullptr) {
            MakeExpertFrame();
        }
        own = new MarkerNotingExpertDialog(frame);
        dialog = own;
        Idle();
        return own;
    }

    // A noting dialog whose node list neither fills nor empties the tree.
    MarkerNotingExpertDialog* MakeTreeOnlyDialog()
    {
        MakeNotingDialog()->nodeListActs = false;
        return own;
    }

    // Runs the deferred calls and the event loop until idle.
    static void Idle()
    {
        Pump();
        wxTheApp->Yield(true);
        Pump();
    }

    // A node the main window knows; its serial number carries the node ID in its low 16 bits.
    void Know(unsigned node)
    {
        const std::uint64_t serial = (std::uint64_t{5} << 19) + node;
        library->deviceInfos.insert_or_assign({L"COM1", node}, tavorin::DeviceInfo(serial));
        frame->AddKnownNode("COM1", node);
    }
    std::uint64_t SerialOf(unsigned node) const { return (std::uint64_t{5} << 19) + node; }

    // The dialog's layout replaced by the built one with `edit` applied.
    void UseLayoutVariant(const LayoutEdit& edit)
    {
        studio::test::UseLayoutVariant(layout, working->Path() / "variant" / "ConfigExpert.xrc", edit);
    }

    wxWindow* Control(const char* name) const { return dialog->FindWindow(wxXmlResource::GetXRCID(name)); }
    wxTreeCtrl* Tree() const { return dynamic_cast<wxTreeCtrl*>(Control("sensor_settings_tree")); }
    wxBookCtrlBase* Book() const { return dynamic_cast<wxBookCtrlBase*>(Control("sensor_settings_sensors")); }
    wxButton* Button(const char* name) const { return dynamic_cast<wxButton*>(Control(name)); }

    // The panel names of the book's pages, in page order.
    std::vector<std::string> PageNames() const { return BookPageNames(Book()); }
    std::vector<std::pair<std::string, unsigned long>> RecordedPages() const
    {
        return PanelPageList(dialog->GetPanelPages());
    }
    std::string ShownPage() const { return ShownBookPage(Book()); }

    // The tree as paths below the root ("Sensors/Accelerometer 1"), depth first.
    std::vector<std::string> TreeItems() const
    {
        std::vector<std::string> items;
        wxTreeCtrl* tree = Tree();
        if (tree == nullptr || !tree->GetRootItem().IsOk()) {
            return items;
        }
        const std::function<void(const wxTreeItemId&, const std::string&)> walk = [&](const wxTreeItemId& parent,
                                                                                      const std::string& prefix) {
            wxTreeItemIdValue cookie;
            for (wxTreeItemId child = tree->GetFirstChild(parent, cookie); child.IsOk();
                 child = tree->GetNextChild(parent, cookie)) {
                const std::string path = prefix + tree->GetItemText(child).ToStdString();
                items.push_back(path);
                walk(child, path + "/");
            }
        };
        walk(tree->GetRootItem(), "");
        return items;
    }
    // The item at a path of TreeItems; invalid when there is none.
    wxTreeItemId Item(const std::string& path) const
    {
        wxTreeCtrl* tree = Tree();
        wxTreeItemId item = tree->GetRootItem();
        std::istringstream parts(path);
        std::string part;
        while (item.IsOk() && std::getline(parts, part, '/')) {
            wxTreeItemIdValue cookie;
            wxTreeItemId child = tree->GetFirstChild(item, cookie);
            while (child.IsOk() && tree->GetItemText(child) != part) {
                child = tree->GetNextChild(item, cookie);
            }
            item = child;
        }
        return item;
    }
    std::string SelectedPath() const
    {
        wxTreeCtrl* tree = Tree();
        const wxTreeItemId selected = tree->GetSelection();
        if (!selected.IsOk() || selected == tree->GetRootItem()) {
            return "";
        }
        std::string path = tree->GetItemText(selected).ToStdString();
        for (wxTreeItemId parent = tree->GetItemParent(selected); parent.IsOk() && parent != tree->GetRootItem();
             parent = tree->GetItemParent(parent)) {
            path = tree->GetItemText(parent).ToStdString() + "/" + path;
        }
        return path;
    }
    // Selects the item as the user would: the tree sends its own events.
    void Select(const std::string& path)
    {
        const wxTreeItemId item = Item(path);
        ASSERT_TRUE(item.IsOk()) << path;
        Tree()->SelectItem(item);
        Idle();
    }

    // Selects and focuses the node's row with the list's own events; the
    // dialog's destination is the focused row.
    void FocusNode(unsigned node)
    {
        wxCheckedListCtrl* list = dialog->GetNodeList();
        ASSERT_NE(list, nullptr);
        long row = -1;
        for (long candidate = 0; candidate < list->GetItemCount() && row < 0; ++candidate) {
            if (list->GetNodeID(candidate) == node) {
                row = candidate;
            }
        }
        ASSERT_GE(row, 0) << "no row of node " << node;
        SelectRow(list, row);
        Idle();
    }
    // Types into a text control or combo box by XRC name, as the user would.
    void Type(const char* name, const wxString& text)
    {
        auto* entry = dynamic_cast<wxTextEntry*>(Control(name));
        ASSERT_NE(entry, nullptr) << name;
        entry->SetValue(text);
        Idle();
    }
    void Press(const char* name)
    {
        PressButton(dialog, name);
        Idle();
    }
    // A field's background: red (255, 0, 0) refused, orange (255, 128, 0) replaced.
    wxColour Colour(const char* name) const
    {
        wxWindow* field = Control(name);
        return field != nullptr ? field->GetBackgroundColour() : wxColour();
    }
    // The dialog as shown, saved under the build tree for a person to look at.
    void Screenshot(const wxString& name)
    {
        dialog->Show();
        Idle();
        SaveScreenshot(dialog, "expert-" + name);
    }

    // Diagnostic lines of `level` and more important, from now until Diagnostics().
    void CaptureDiagnostics(int level) { diagnostics.emplace(level); }
    std::vector<std::string> Diagnostics()
    {
        Idle();
        return diagnostics ? diagnostics->Texts() : std::vector<std::string>{};
    }

    // The log pane's lines since the main window was made.
    std::vector<std::pair<LogLevels, std::string>> LogLines()
    {
        Idle();
        return LogLinesFrom(*frame, logMark);
    }

    std::optional<tavorin::test::TempDir> working;
    std::filesystem::path archive;
    wxString layout;
    SensorConfigExpertDialog* dialog = nullptr;
    MarkerNotingExpertDialog* own = nullptr;
    std::size_t logMark = 0;
    std::optional<ModalAnswers> modals;
    std::optional<tavorin::test::LogCapture> diagnostics;
};

}  // namespace studio::test
