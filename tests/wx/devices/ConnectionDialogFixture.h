// The connection dialog of a real main window, with ports scripted through
// the library door.
#pragma once

#include <memory>

#include <wx/file.h>
#include <wx/menu.h>
#include <wx/xrc/xmlres.h>

#include "support/TempDir.h"
#include "wx/devices/ConnectionDialog.h"
#include "wx/support/DialogTestKit.h"
#include "wx/support/GuiLibraryFakes.h"
#include "wx/support/MainFrameFixture.h"

namespace studio::test {

class ConnectionDialogTest : public MainFrame {
protected:
    void SetUp() override
    {
        MainFrame::SetUp();
        if (IsSkipped()) {
            return;
        }
        settings.showNetworkAdapters = true;
    }

    void TearDown() override
    {
        // The dialog goes before the frame, as at the program's end.
        if (frame != nullptr) {
            frame->GetConnectionDialog(false).reset();
        }
        MainFrame::TearDown();
    }

    // The frame's one dialog, made on first use.
    ConnectionDialog& Dialog()
    {
        if (dialog == nullptr) {
            dialog = frame->GetConnectionDialog(true).get();
        }
        return *dialog;
    }
    wxListCtrl& List() { return *Dialog().GetPortList(); }

    // Initialize, then the refresh that the first show would queue.
    void StartAndRefresh()
    {
        Dialog().Initialize();
        Dialog().UpdateSerialPorts(false);
    }

    long RowOf(const wxString& port)
    {
        for (long row = 0; row < List().GetItemCount(); ++row) {
            if (List().GetItemText(row, 2) == port) {
                return row;
            }
        }
        return -1;
    }

    // The connect menu's entries after its three fixed items.
    std::vector<wxString> MenuLabels()
    {
        std::vector<wxString> labels;
        wxMenu* menu = frame->GetConnectDropDownMenu();
        for (size_t position = 3; position < menu->GetMenuItemCount(); ++position) {
            labels.push_back(menu->FindItemByPosition(position)->GetItemLabelText());
        }
        return labels;
    }

    // The dialog's log lines that name a missing control.
    std::vector<std::pair<LogLevels, wxString>> MissingControlLines()
    {
        RunPending();
        std::vector<std::pair<LogLevels, wxString>> lines;
        for (const auto& line : frame->GetLogLines()) {
            if (line.second.StartsWith("Connection: ") && line.second.EndsWith("resource unavailable")) {
                lines.push_back(line);
            }
        }
        return lines;
    }

    // Builds the dialog from a copy of its layout in which the control
    // `name` is renamed.
    void BuildWithout(const wxString& name)
    {
        WithLayoutWithout(name, wxString(layoutFolder.Path().string()), [this] { Dialog(); });
    }

    tavorin::test::TempDir layoutFolder;
    std::shared_ptr<ScriptedGuiLibrary> library = std::make_shared<ScriptedGuiLibrary>();
    GuiLibraryInstall installed{library};
    ConnectionDialog* dialog = nullptr;
};

}  // namespace studio::test
