// The connection dialog of a real main window, with ports scripted through
// the library door.
#pragma once

#include <memory>

#include <wx/file.h>
#include <wx/menu.h>
#include <wx/xrc/xmlres.h>

#include "DialogTestKit.h"
#include "GuiLibraryFakes.h"
#include "MainFrameFixture.h"
#include "support/TempDir.h"
#include "wx/ConnectionDialog.h"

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
        const wxString original = TAVORIN_SOURCE_DIR "/resources/TavorinStudio.xrc";
        wxString text;
        {
            wxFile file(original);
            ASSERT_TRUE(file.ReadAll(&text));
        }
        ASSERT_EQ(text.Replace("name=\"" + name + "\"", "name=\"renamed_" + name + "\""), 1U) << name;
        const wxString copy = wxString((layoutFolder.Path() / "TavorinStudio.xrc").string());
        {
            wxFile file(copy, wxFile::write);
            file.Write(text);
        }
        // The copy alone, in resources of its own for the time of the construction.
        wxXmlResource copied;
        copied.InitAllHandlers();
        ASSERT_TRUE(copied.Load(copy));
        wxXmlResource* const previous = wxXmlResource::Set(&copied);
        Dialog();
        wxXmlResource::Set(previous);
    }

    tavorin::test::TempDir layoutFolder;
    std::shared_ptr<ScriptedGuiLibrary> library = std::make_shared<ScriptedGuiLibrary>();
    GuiLibraryInstall installed{library};
    ConnectionDialog* dialog = nullptr;
};

}  // namespace studio::test
