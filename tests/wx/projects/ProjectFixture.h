// A main window of the expert mode on a real settings file in a fresh
// folder, holding the projects "Lab A" and "Default" (current), and what the
// project tests read back: the file as written, a project's normal form and
// the log pane.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <wx/aui/auibar.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/fileconf.h>
#include <wx/listbox.h>
#include <wx/menu.h>
#include <wx/sstream.h>
#include <wx/wfstream.h>

#include "support/TempDir.h"
#include "wx/layouts/ProjectManagerDialog.h"
#include "wx/projects/ProjectNameCases.h"
#include "wx/projects/ProjectCreate.h"
#include "wx/projects/ProjectNamePopup.h"
#include "wx/support/DialogTestKit.h"
#include "wx/support/MainFrameFixture.h"

namespace studio::test {

// HOME set to a folder of the test's while it lives.
class HomeFolder {
public:
    HomeFolder() : m_saved(std::getenv("HOME") != nullptr ? std::getenv("HOME") : "")
    {
        setenv("HOME", m_folder.Path().c_str(), 1);
    }
    ~HomeFolder() { setenv("HOME", m_saved.c_str(), 1); }
    HomeFolder(const HomeFolder&) = delete;
    HomeFolder& operator=(const HomeFolder&) = delete;

    const std::filesystem::path& Path() const { return m_folder.Path(); }

private:
    tavorin::test::TempDir m_folder;
    std::string m_saved;
};

class ProjectFile : public ScriptedMainFrame {
protected:
    void SetUp() override
    {
        ScriptedMainFrame::SetUp();
        if (IsSkipped()) {
            return;
        }
        store = std::make_unique<wxFileConfig>("TavorinStudio", wxString(), FilePath(), wxString(),
                                               wxCONFIG_USE_LOCAL_FILE);
        settingsFile = store.get();
        settings.SetUserMode(USER_MODE_EXPERT);
        SeedProjects();
        MakeFrame();
        frame->SetUserMode(2);
    }
    void TearDown() override
    {
        ScriptedMainFrame::TearDown();
        store.reset();
    }

    // "Lab A" with its own history length, then "Default", the current one.
    virtual void SeedProjects()
    {
        settings.plotHistorySeconds = 120;
        settings.StoreToConfig(store.get(), "Lab A");
        settings.ResetConfig();
        settings.StoreToConfig(store.get(), "Default");
    }

    wxString FilePath() const { return wxString((folder.Path() / "TavorinStudio.ini").string()); }

    // The file as it is on disk, read afresh (reading the store itself
    // would write "ProfilePath" into it).
    std::unique_ptr<wxFileConfig> OnDisk() const { return ReadIni(FilePath()); }
    static std::unique_ptr<wxFileConfig> ReadIni(const wxString& path)
    {
        wxFileInputStream input(path);
        return std::make_unique<wxFileConfig>(input);
    }
    wxString RootText(const wxString& key) const { return OnDisk()->Read("/" + key, wxString("<none>")); }
    bool OnDiskHasGroup(const wxString& project) const { return OnDisk()->HasGroup("/" + project); }
    std::vector<wxString> OnDiskProjects() const
    {
        const auto file = OnDisk();
        const wxArrayString groups = TavorinStudioConfig::LoadProjectPaths(file.get());
        return {groups.begin(), groups.end()};
    }

    // The project as saved on disk, loaded into a fresh settings object and
    // stored under one fixed name into an empty configuration, as text.
    std::string NormalForm(const wxString& project) const { return NormalFormIn(FilePath(), project); }
    static std::string NormalFormIn(const wxString& path, const wxString& project)
    {
        const auto file = ReadIni(path);
        TavorinStudioConfig loaded;
        loaded.SetUserMode(USER_MODE_EXPERT);
        loaded.LoadFromConfig(file.get(), project, false);
        return NormalText(loaded);
    }
    static std::string FileBytes(const wxString& path)
    {
        std::ifstream file(path.ToStdString(), std::ios::binary);
        std::ostringstream bytes;
        bytes << file.rdbuf();
        return bytes.str();
    }
    static std::string NormalText(TavorinStudioConfig& loaded)
    {
        wxStringInputStream empty(wxString{});
        wxFileConfig scratch(empty);
        loaded.StoreToConfig(&scratch, "Project");
        wxStringOutputStream text;
        scratch.Save(text);
        return text.GetString().ToStdString(wxConvUTF8);
    }
    // A fresh settings object's, through the same store and load.
    std::string FreshNormalForm() const
    {
        TavorinStudioConfig fresh;
        fresh.SetUserMode(USER_MODE_EXPERT);
        const wxString path = wxString((folder.Path() / "fresh.ini").string());
        {
            wxFileConfig file("TavorinStudio", wxString(), path, wxString(), wxCONFIG_USE_LOCAL_FILE);
            fresh.StoreToConfig(&file, "Fresh");
        }
        return NormalFormIn(path, "Fresh");
    }

    ProjectManagerDialog& Manager() { return *frame->GetProjectManager(true); }
    wxListBox& List() { return *dynamic_cast<wxListBox*>(Manager().FindWindow("project_list")); }
    wxString CurrentLabel() { return Manager().FindWindow("project_current")->GetLabel(); }
    std::vector<wxString> ListRows()
    {
        const wxArrayString rows = List().GetStrings();
        return {rows.begin(), rows.end()};
    }
    void Select(const wxString& project)
    {
        const int row = List().FindString(project, true);
        ASSERT_NE(row, wxNOT_FOUND) << project;
        List().SetSelection(row);
    }

    // A click on the manager's tool of that label.
    void UseTool(const wxString& label)
    {
        wxAuiToolBar* toolbar = Manager().GetToolbar();
        ASSERT_NE(toolbar, nullptr);
        for (size_t index = 0; index < toolbar->GetToolCount(); ++index) {
            wxAuiToolBarItem* tool = toolbar->FindToolByIndex(static_cast<int>(index));
            if (tool->GetLabel() == label) {
                wxCommandEvent click(wxEVT_MENU, tool->GetId());
                click.SetEventObject(toolbar);
                toolbar->ProcessWindowEvent(click);
                return;
            }
        }
        FAIL() << "no tool " << label;
    }

    // Runs the deferred calls and the log pane's queued lines. Bounded: a
    // loop that dispatches while anything is pending may never see an end
    // while the display keeps sending.
    void Settle()
    {
        Pump();
        PumpUntil([] { return !wxTheApp->HasPendingEvents(); }, std::chrono::seconds(10));
        Pump();
    }
    bool Logged(LogLevels level, const wxString& text) const
    {
        const auto lines = frame->GetLogLines();
        return std::find(lines.begin(), lines.end(), std::make_pair(level, text)) != lines.end();
    }
    // Until the line was logged that many times in all.
    bool WaitForLog(LogLevels level, const wxString& text, size_t times = 1)
    {
        const auto logged = [&] {
            const auto lines = frame->GetLogLines();
            return static_cast<size_t>(std::count(lines.begin(), lines.end(), std::make_pair(level, text))) >= times;
        };
        return PumpUntil(logged, std::chrono::seconds(20));
    }
    size_t CountLogged(const wxString& text) const
    {
        const auto lines = frame->GetLogLines();
        return static_cast<size_t>(
            std::count_if(lines.begin(), lines.end(), [&](const auto& line) { return line.second == text; }));
    }

    tavorin::test::TempDir folder;
    std::unique_ptr<wxFileConfig> store;
};

// Whether the menu offers an item of that label, as the user reads it.
inline bool MenuHolds(const wxMenu& menu, const wxString& label)
{
    const wxMenuItemList& items = menu.GetMenuItems();
    return std::any_of(items.begin(), items.end(),
                       [&](const wxMenuItem* item) { return item->GetItemLabelText() == label; });
}

// Answers the creation dialog: the name typed, the source (when not empty)
// ticked and chosen, then Apply.
inline ModalLoop<ProjectCreateDialog> CreateProject(const wxString& name, const wxString& source = wxString())
{
    return ModalLoop<ProjectCreateDialog>([name, source](ProjectCreateDialog& dialog) {
        TypeText(&dialog, "project_new_name", name);
        if (!source.empty()) {
            auto* box = dynamic_cast<wxCheckBox*>(dialog.FindWindow("project_new_copy_enable"));
            box->SetValue(true);
            wxCommandEvent tick(wxEVT_CHECKBOX, box->GetId());
            tick.SetInt(1);
            tick.SetEventObject(box);
            box->ProcessWindowEvent(tick);
            auto* choice = dynamic_cast<wxChoice*>(dialog.FindWindow("project_new_copy"));
            choice->SetStringSelection(source);
        }
        PressButton(&dialog, "project_new_file_apply");
    });
}

// Answers the save-as popup with the name typed and Apply.
inline ModalLoop<ProjectNamePopup> NameProject(const wxString& name)
{
    return ModalLoop<ProjectNamePopup>([name](ProjectNamePopup& popup) {
        TypeText(&popup, "provide_name_newname", name);
        PressButton(&popup, "provide_name_apply");
    });
}

}  // namespace studio::test
