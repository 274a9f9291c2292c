// A working session across the project manager's tools, then the main
// window closed and a second one made from the same file: nothing the user
// saved is lost, and nothing unsaved leaks into another project.
#include <gtest/gtest.h>

#include <algorithm>

#include <wx/clrpicker.h>
#include <wx/spinctrl.h>

#include "wx/layouts/LayoutWizardDialog.h"
#include "wx/layouts/PreferencesDialog.h"
#include "wx/layouts/SeparatedComboBox.h"
#include "wx/projects/ProjectFixture.h"

namespace studio::test {
namespace {

using ProjectRestart = ProjectFile;

// Node 7 with this serial number and colour is written once and looked up by the same key in the
// file, in the second main window and in the preferences.
constexpr std::uint64_t kSerial = 0x1234;
const wxColour kColour(12, 34, 56);

bool HoldsMine(const TavorinStudioConfig& config)
{
    return std::any_of(config.plotLayouts.begin(), config.plotLayouts.end(),
                       [](const PlotLayoutInfo& layout) { return layout.name == L"Mine"; });
}

// The project as it is in the file, read into a fresh settings object.
TavorinStudioConfig Loaded(wxConfigBase* file, const wxString& project)
{
    // A new object holds defaults, so a setting missing from the file shows up as a difference and
    // is not covered by what the main window has in memory.
    TavorinStudioConfig loaded;
    loaded.SetUserMode(USER_MODE_EXPERT);
    loaded.LoadFromConfig(file, project, false);
    return loaded;
}

TEST_F(ProjectRestart, SavedWorkSurvivesTheToolsAndAClose)
{
    Manager();
    TavorinStudioConfig& current = frame->GetConfig();
    // One layout, one plain number and one node colour stand for three differently stored kinds of
    // setting. One row by one column needs exactly one cell.
    PlotLayoutInfo mine(L"Mine");
    mine.rows = 1;
    mine.columns = 1;
    mine.cells.resize(1);
    current.plotLayouts.push_back(mine);
    current.plotHistorySeconds = 300;
    current.GetNodeInfo(7, kSerial).colour = kColour;
    // Puts 300 into "Default" before the name changes.
    UseTool("Save");
    {
        ModalAnswers answers;
        answers.Expect(NameProject("Lab B"));
        UseTool("Save As");
    }
    Settle();
    // "Lab B" is current since Save As, so this value belongs to it alone. It is not saved here:
    // leaving the project through New below has to do that.
    frame->GetConfig().plotHistorySeconds = 600;
    {
        ModalAnswers answers;
        answers.Expect(CreateProject("Fresh", "Lab B"));
        UseTool("New");
    }
    ASSERT_TRUE(WaitForLog(LOGLEVEL_INFO, "Project opened: Fresh"));
    // Leaves "Fresh", so that the delete below hits a project that is not the current one.
    Select("Default");
    UseTool("Open");
    ASSERT_TRUE(WaitForLog(LOGLEVEL_INFO, "Project opened: Default"));
    Select("Fresh");
    // Has to be set before the tool runs, since the confirmation is answered during the call.
    answer = wxYES;
    UseTool("Delete");
    Settle();

    // The window deletes itself once the pending events have run, so the pointer is cleared and
    // the queue emptied before the file is read.
    frame->Close(true);
    frame = nullptr;
    Settle();

    const auto file = OnDisk();
    EXPECT_EQ(file->Read("/ProfilePath", wxString()), "Default");
    EXPECT_FALSE(file->HasGroup("/Fresh"));
    struct Expected {
        const char* project;
        std::uint32_t history;
    };
    // The histories differ on purpose: 300 was saved before Save As and 600 after it, so a value
    // written to the wrong project is noticed. Layout and colour were set before and must be in
    // both.
    for (const Expected& project : {Expected{"Default", 300}, Expected{"Lab B", 600}}) {
        SCOPED_TRACE(project.project);
        TavorinStudioConfig loaded = Loaded(file.get(), project.project);
        EXPECT_TRUE(HoldsMine(loaded));
        EXPECT_EQ(loaded.plotHistorySeconds, project.history);
        EXPECT_EQ(loaded.GetNodeInfo(7, kSerial).colour, kColour);
    }

    // The next start reads the current project from the same file.
    settings.ResetConfig();
    // Without a project name the file's "ProfilePath" decides. That is "Default" here, hence 300
    // and not the 600 of "Lab B".
    settings.LoadFromConfig(store.get(), wxString(), false);
    MakeFrame();
    frame->SetUserMode(2);
    EXPECT_TRUE(HoldsMine(frame->GetConfig()));
    EXPECT_EQ(frame->GetConfig().plotHistorySeconds, 300U);
    EXPECT_EQ(frame->GetConfig().GetNodeInfo(7, kSerial).colour, kColour);

    // Where the user looks for them.
    const std::shared_ptr<LayoutWizardDialog>& wizard = frame->GetLayoutWizard(true);
    ASSERT_NE(wizard, nullptr);
    EXPECT_NE(wizard->GetLayoutChoice()->FindString("Mine", true), wxNOT_FOUND);
    EXPECT_TRUE(MenuHolds(*frame->GetDropDownMenu(TavorinStudio::DropDown::Layout), "Mine"));
    const std::shared_ptr<PreferencesDialog>& preferences = frame->GetPreferencesDialog(true);
    ASSERT_NE(preferences, nullptr);
    EXPECT_EQ(dynamic_cast<wxSpinCtrl*>(preferences->FindWindow("config_global_history"))->GetValue(), 300);
    // With a single node known, the colour control below can only be showing node 7.
    ASSERT_EQ(preferences->GetNodeKeys().size(), 1U);
    EXPECT_EQ(dynamic_cast<wxColourPickerCtrl*>(preferences->FindWindow("config_node_colour"))->GetColour(), kColour);
}

}  // namespace
}  // namespace studio::test
