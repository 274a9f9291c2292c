// The project manager on a real settings file: its toolbar, the list, Save,
// Save As, Delete, the start-up option and its missing controls.
#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/xrc/xmlres.h>

#include "wx/projects/ProjectFixture.h"
#include "wx/support/MainToolbarKit.h"

namespace studio::test {
namespace {

using ProjectManager = ProjectFile;

TEST_F(ProjectManager, ToolbarHoldsTheSevenToolsInOrderWithTheirTips)
{
    wxAuiToolBar* toolbar = Manager().GetToolbar();
    ASSERT_NE(toolbar, nullptr);
    // The position in this table is the tool's index in the bar. Index 5 is the separator, which
    // has no label or tip to compare.
    const std::pair<const char*, const char*> tools[] = {
        {"New", "Create a New Project..."},
        {"Open", "Open the Selected Project."},
        {"Save", "Save the Current Project."},
        {"Save As", "Save the Current Project as..."},
        {"Delete", "Delete the Selected Project."},
        {"", ""},
        {"Import", "Import a Project..."},
        {"Export", "Export the Selected Project..."},
    };
    // The count is asserted, not just expected, because the loop dereferences the tool found at
    // each index.
    ASSERT_EQ(toolbar->GetToolCount(), std::size(tools));
    for (size_t index = 0; index < std::size(tools); ++index) {
        wxAuiToolBarItem* tool = toolbar->FindToolByIndex(static_cast<int>(index));
        EXPECT_EQ(tool->GetKind(), index == 5 ? wxITEM_SEPARATOR : wxITEM_NORMAL) << index;
        if (index != 5) {
            EXPECT_EQ(tool->GetLabel(), tools[index].first);
            EXPECT_EQ(tool->GetShortHelp(), tools[index].second);
        }
    }
    EXPECT_NE(Manager().FindWindow("project_toolbar_panel")->GetSizer(), nullptr);
    Manager().Show();
    SaveScreenshot(&Manager(), "project-manager");
    Manager().Hide();
}

TEST_F(ProjectManager, IconsAreAtLeast24PixelsAndTheLabelsFollowTheSetting)
{
    const ProgramImages images;
    // The setting and the icon edge expected from it: the larger of the setting and 24. So 0 and
    // 16 both give 24, while 32 and 48 are used as they are.
    const std::pair<unsigned, int> sizes[] = {{0, 24}, {16, 24}, {32, 32}, {48, 48}};
    for (const auto& [setting, edge] : sizes) {
        frame->GetConfig().toolbarBitmapSize = setting;
        // Labels are asked for in the last round alone, so the flag is checked both absent and
        // present.
        frame->GetConfig().toolbarIconText = setting == 48;
        // The changed settings take effect when the toolbar is built again. The toolbar is fetched
        // after this call in each round, not kept from the round before.
        Manager().InitToolbar();
        wxAuiToolBar* toolbar = Manager().GetToolbar();
        EXPECT_EQ(toolbar->FindToolByIndex(0)->GetBitmapBundle().GetDefaultSize(), wxSize(edge, edge)) << setting;
        EXPECT_EQ(toolbar->FindToolByIndex(7)->GetBitmapBundle().GetDefaultSize(), wxSize(edge, edge)) << setting;
        EXPECT_EQ(toolbar->HasFlag(wxAUI_TB_TEXT), setting == 48) << setting;
        // Seven tools and the separator. A rebuild that added to the old tools would show 16 or
        // more here.
        EXPECT_EQ(toolbar->GetToolCount(), 8U);
    }
}

TEST_F(ProjectManager, TheMainWindowsIconMenuRebuildsThisToolbar)
{
    const ProgramImages images;
    // Starts away from the expected 48, so that size can come from nowhere but the menu command.
    frame->GetConfig().toolbarBitmapSize = 24;
    // Makes sure the manager exists before the journal is cleared. What its creation wrote there
    // then cannot pass for the rebuild looked for below.
    Manager();
    CallJournal::Get().Clear();
    wxCommandEvent large(wxEVT_MENU, XRCID("menu_view_icon_large"));
    frame->OnToolbarIconSize(large);
    const auto entries = JournalEntries();
    EXPECT_NE(std::find(entries.begin(), entries.end(), "ProjectManagerDialog::InitToolbar()"), entries.end());
    EXPECT_EQ(Manager().GetToolbar()->FindToolByIndex(0)->GetBitmapBundle().GetDefaultSize(), wxSize(48, 48));
}

TEST_F(ProjectManager, ListsTheProjectsInTheStoresOrderWithTheCurrentOneSelected)
{
    // The expected order is read from the store itself rather than from the order of seeding.
    const wxArrayString order = TavorinStudioConfig::LoadProjectPaths(store.get());
    EXPECT_EQ(ListRows(), std::vector<wxString>(order.begin(), order.end()));
    EXPECT_EQ(CurrentLabel(), "Default");
    EXPECT_EQ(List().GetStringSelection(), "Default");
    EXPECT_TRUE(frame->GetTitle().EndsWith(" - Default")) << frame->GetTitle();
}

TEST_F(ProjectManager, SaveWritesTheCurrentProjectEvenWithAPortOpen)
{
    frame->GetConfig().portStates["COM1"] = PORT_OPEN;
    // Indexing the map inserts a default entry for COM1, so the project has a connection under
    // which the open state can be stored.
    frame->GetConfig().connectionSettings["COM1"];
    frame->GetConfig().plotHistorySeconds = 300;
    UseTool("Save");
    Settle();
    EXPECT_TRUE(questions.empty());
    EXPECT_TRUE(Logged(LOGLEVEL_INFO, "Project saved: Default"));
    EXPECT_EQ(OnDisk()->Read("/Default/plotHistorySeconds", 0L), 300);
    // The fallback is false, so a true here can come from the file alone.
    EXPECT_TRUE(OnDisk()->ReadBool("/Default/connection/COM1/opened", false));
}

TEST_F(ProjectManager, SaveAsMakesTheNewProjectCurrentAndLeavesTheOldOneAsSaved)
{
    // The saved state of "Default" is taken before the history length changes in memory. That
    // unsaved 600 must end up in "Lab B", and "Default" must read the same afterwards.
    const std::string defaultBefore = NormalForm("Default");
    frame->GetConfig().plotHistorySeconds = 600;
    {
        ModalAnswers answers;
        answers.Expect(NameProject("Lab B"));
        UseTool("Save As");
    }
    Settle();
    // Read from disk, so this also shows that Save As flushed the store without a further Save.
    EXPECT_EQ(RootText("ProfilePath"), "Lab B");
    EXPECT_TRUE(Logged(LOGLEVEL_INFO, "Project saved as: Lab B"));
    const auto rows = ListRows();
    EXPECT_NE(std::find(rows.begin(), rows.end(), "Lab B"), rows.end());
    EXPECT_EQ(CurrentLabel(), "Lab B");
    // The selected row and the current project are separate things: the label moves to "Lab B"
    // while the selection stays on "Default".
    EXPECT_EQ(List().GetStringSelection(), "Default");
    EXPECT_EQ(OnDisk()->Read("/Lab B/plotHistorySeconds", 0L), 600);
    EXPECT_EQ(NormalForm("Default"), defaultBefore);
}

TEST_F(ProjectManager, SaveAsCancelledChangesNothing)
{
    {
        ModalAnswers answers;
        // Closing the popup stands for cancelling. No name reaches the manager, so neither the
        // current project nor the number of groups on disk changes.
        answers.Expect(ModalLoop<ProjectNamePopup>([](ProjectNamePopup& popup) { popup.Close(); }));
        UseTool("Save As");
    }
    Settle();
    EXPECT_EQ(RootText("ProfilePath"), "Default");
    EXPECT_EQ(OnDiskProjects().size(), 2U);
}

TEST_F(ProjectManager, DeleteRefusesTheCurrentProjectAndAsksForAnyOther)
{
    // Delete acts on the selected row, which at first is the current project, so the refusal comes
    // without any selecting.
    UseTool("Delete");
    ASSERT_EQ(questions.size(), 1U);
    EXPECT_EQ(questions[0].text, "Unable to delete project 'Default'. This project is currently in use.");
    EXPECT_EQ(questions[0].parent, nullptr);
    EXPECT_EQ(OnDiskProjects().size(), 2U);

    // The reply has to be set before the tool is used, since the question is asked and answered
    // within the click.
    answer = wxNO;
    Select("Lab A");
    UseTool("Delete");
    ASSERT_EQ(questions.size(), 2U);
    EXPECT_EQ(questions[1].text, "Are you sure you want to delete project 'Lab A'?");
    EXPECT_EQ(questions[1].caption, "Confirm");
    // wxYES_NO is two bits, so the masked style is compared with the whole value; a plain non-zero
    // test would pass with one button alone.
    EXPECT_EQ(questions[1].style & (wxYES_NO), wxYES_NO);
    EXPECT_EQ(ListRows().size(), 2U);

    answer = wxYES;
    // "Lab A" is still selected after the No, so the same row is asked about again.
    UseTool("Delete");
    Settle();
    EXPECT_TRUE(Logged(LOGLEVEL_INFO, "Project deleted: Lab A"));
    EXPECT_EQ(ListRows(), std::vector<wxString>{"Default"});
    EXPECT_EQ(List().GetStringSelection(), "Default");
    // Not flushed: the file keeps the group until the next store.
    EXPECT_TRUE(OnDiskHasGroup("Lab A"));
    // Save writes the whole store out, and the deletion made earlier in memory reaches the file
    // with it.
    UseTool("Save");
    EXPECT_FALSE(OnDiskHasGroup("Lab A"));
    EXPECT_TRUE(OnDiskHasGroup("Default"));
}

TEST_F(ProjectManager, WithoutASelectedRowOpenAndDeleteDoNothing)
{
    const std::string before = NormalForm("Default");
    frame->GetConfig().portStates["COM1"] = PORT_OPEN;  // would refuse Open with a message
    // Clears the selection. With the port marked open, the empty list of questions shows that Open
    // returns before it looks at the ports.
    List().SetSelection(wxNOT_FOUND);
    UseTool("Open");
    UseTool("Delete");
    Settle();
    EXPECT_TRUE(questions.empty());
    EXPECT_EQ(CurrentLabel(), "Default");
    EXPECT_EQ(NormalForm("Default"), before);
    EXPECT_EQ(OnDiskProjects().size(), 2U);
}

TEST_F(ProjectManager, TheStartUpBoxSetsTheSettingWhichTheNextStoreWrites)
{
    auto* box = dynamic_cast<wxCheckBox*>(Manager().FindWindow("project_on_startup"));
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->GetValue());
    // SetValue sends no event, so the click that the manager reacts to is made by hand below.
    box->SetValue(true);
    wxCommandEvent tick(wxEVT_CHECKBOX, box->GetId());
    tick.SetInt(1);
    tick.SetEventObject(box);
    box->ProcessWindowEvent(tick);
    EXPECT_TRUE(frame->GetConfig().showProjectManagerOnStartup);
    // The tick has changed the settings in memory while the file still has the old value, until
    // Save stores the project.
    EXPECT_FALSE(OnDisk()->ReadBool("/Default/showProjectManagerOnStartup", false));
    UseTool("Save");
    EXPECT_TRUE(OnDisk()->ReadBool("/Default/showProjectManagerOnStartup", false));

    // Opening a project whose setting is off leaves the box as it is.
    Select("Lab A");
    UseTool("Open");
    Settle();
    // Open replaced the settings in memory with those of "Lab A", which was seeded with this
    // option off.
    EXPECT_FALSE(frame->GetConfig().showProjectManagerOnStartup);
    EXPECT_TRUE(box->GetValue());
}

TEST_F(ProjectManager, TheCloseButtonEndsTheModalShowing)
{
    ModalAnswers answers;
    // The press is queued first and runs inside the modal loop; without it ShowModal would not
    // return.
    answers.Expect(ModalLoop<ProjectManagerDialog>(
        [](ProjectManagerDialog& manager) { PressButton(&manager, "project_close"); }));
    EXPECT_EQ(Manager().ShowModal(), 0);
    EXPECT_FALSE(Manager().IsShown());
}

TEST_F(ProjectManager, MissingControlsAreReported)
{
    WithLayoutWithout("project_on_startup", wxString(folder.Path().string()), [this] {
        auto* manager = new ProjectManagerDialog(frame);
        // Without the start-up box the constructor stops early, before it makes the toolbar or the
        // creation dialog, so both getters return null.
        EXPECT_EQ(manager->GetToolbar(), nullptr);
        EXPECT_EQ(manager->GetCreateDialog(), nullptr);
        manager->Destroy();
    });
    WithLayoutWithout("project_current", wxString(folder.Path().string()), [this] {
        auto* manager = new ProjectManagerDialog(frame);
        // The handler is called directly with an empty event, so the test does not depend on a
        // toolbar tool to reach it.
        wxCommandEvent none;
        manager->OnSaveProject(none);
        manager->Destroy();
    });
    Settle();
    // One line for two managers: the first reports in its constructor, while the lack of
    // "project_current" comes to light in the save handler, which logs at debug level.
    EXPECT_EQ(CountLogged("ProjectManager: Constructor resource unavailable"), 1U);
    EXPECT_TRUE(Logged(LOGLEVEL_DEBUG, "ProjectManager: OnSaveProject resource unavailable"));
}

}  // namespace
}  // namespace studio::test
