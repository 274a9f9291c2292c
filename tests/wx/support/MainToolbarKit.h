// What the tests of the main window's toolbars and connect menu share: the
// command line of a user mode, the program's images from its built archive,
// the toolbar read back as keys, and the menu's entries.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <wx/aui/auibar.h>
#include <wx/filename.h>
#include <wx/filesys.h>
#include <wx/fs_zip.h>
#include <wx/image.h>
#include <wx/menu.h>

#include "dll/ConnectionSettings.h"
#include "support/TempDir.h"
#include "wx/app/CommandLine.h"
#include "wx/frame/TavorinStudio.h"
#include "wx/support/BuildPaths.h"

namespace studio::test {

inline boost::program_options::variables_map UserModeOptions(int mode)
{
    return studio::ReadCommandLine({L"-m", std::to_wstring(mode)}, 0).options;
}

// The built resource archive in "resource/" of a working folder of its own,
// for the life of the object; images are fetched anew inside and after it.
class ProgramImages {
public:
    ProgramImages() : m_folder(true)
    {
        static const bool handlers = [] {
            wxFileSystem::AddHandler(new wxZipFSHandler);
            wxInitAllImageHandlers();
            return true;
        }();
        (void)handlers;
        std::filesystem::create_directory(m_folder.Path() / "resource");
        std::filesystem::copy_file(
            std::filesystem::path(StudioBuildDir()) / "tavorin.xrs",
            m_folder.Path() / "resource" / "tavorin.xrs");
        Forget();
    }
    ~ProgramImages() { Forget(); }
    ProgramImages(const ProgramImages&) = delete;
    ProgramImages& operator=(const ProgramImages&) = delete;

private:
    static void Forget()
    {
        ResetResourceDirCache();
        TavorinStudio::ClearIconCache();
    }
    tavorin::test::TempDir m_folder;
};

// The main toolbar as tool keys in order, "|" for a separator and "?" for a
// tool without a key.
inline std::vector<std::string> ToolKeys(const TavorinStudio& frame)
{
    std::vector<std::string> keys;
    wxAuiToolBar* toolbar = frame.GetToolbar();
    for (size_t index = 0; toolbar != nullptr && index < toolbar->GetToolCount(); ++index) {
        const wxAuiToolBarItem* tool = toolbar->FindToolByIndex(static_cast<int>(index));
        if (tool->GetKind() == wxITEM_SEPARATOR) {
            keys.push_back("|");
            continue;
        }
        std::string found = "?";
        for (unsigned key = 0; key <= TOOL_OUTPUT_LOW; ++key) {
            if (frame.GetToolId(key) == tool->GetId()) {
                found = std::to_string(key);
            }
        }
        keys.push_back(found);
    }
    return keys;
}

// The labels of a menu's items, "-" for a separator.
inline std::vector<wxString> MenuLabels(wxMenu* menu, size_t from = 0)
{
    std::vector<wxString> labels;
    for (size_t position = from; menu != nullptr && position < menu->GetMenuItemCount(); ++position) {
        const wxMenuItem* item = menu->FindItemByPosition(position);
        labels.push_back(item->IsSeparator() ? wxString("-") : item->GetItemLabelText());
    }
    return labels;
}

// The item of the connect menu that stands for the connection.
inline wxMenuItem* ConnectEntry(TavorinStudio& frame, const wxString& connection)
{
    wxMenu* menu = frame.GetConnectDropDownMenu();
    for (size_t position = 3; position < menu->GetMenuItemCount(); ++position) {
        wxMenuItem* item = menu->FindItemByPosition(position);
        if (frame.GetConnectEntryConnection(item->GetId()) == connection) {
            return item;
        }
    }
    return nullptr;
}

// The user's choice of a connect menu entry, as the toolkit reports it.
inline void ChooseEntry(TavorinStudio& frame, wxMenuItem* item)
{
    if (item->IsCheckable()) {
        item->Check(true);
    }
    frame.GetConnectDropDownMenu()->SendEvent(item->GetId(), item->IsCheckable() ? item->IsChecked() : -1);
}

// The user's choice of a serial link in the connect drop-down, once the
// window lists it; the window then works on that link.
inline void ChooseSerialLink(TavorinStudio& frame, const wxString& port)
{
    frame.AddConnection({port, "", tavorin::CONNECTION_SERIAL, 1}, false);
    wxMenuItem* entry = ConnectEntry(frame, port);
    ASSERT_NE(entry, nullptr);
    ChooseEntry(frame, entry);
    for (int round = 0; round < 100 && wxTheApp->HasPendingEvents(); ++round) {
        wxTheApp->ProcessPendingEvents();
    }
    ASSERT_EQ(frame.GetSerial(), port);
}

}  // namespace studio::test
