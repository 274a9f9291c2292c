// Opening and creating projects: the project left is saved first, the
// settings are applied to the main window in a deferred call, open ports
// refuse the switch, and the portable flag stays with the file.
#include <gtest/gtest.h>

#include <wx/spinctrl.h>
#include <wx/textctrl.h>

#include "wx/controls/MathPlot.h"
#include "wx/filters/OrientationParametersDialog.h"
#include "wx/layouts/LayoutWizardDialog.h"
#include "wx/layouts/PreferencesDialog.h"
#include "wx/layouts/SeparatedComboBox.h"
#include "wx/projects/ProjectFixture.h"

namespace studio::test {
namespace {

using ProjectSwitching = ProjectFile;

// Whether `wanted` appears in `entries` in this order, other entries between.
bool InOrder(const std::vector<std::string>& entries, const std::vector<std::string>& wanted)
{
    auto at = entries.begin();
    for (const std::string& one : wanted) {
        // Each search begins behind the last match. For wanted {a, b}, the entries a, x, b pass,
        // while b, a fail at "b".
        at = std::find(at, entries.end(), one);
        if (at == entries.end()) {
            // Stops at the first miss, because with the position lost, later calls could not be
            // judged.
            ADD_FAILURE() << "missing or out of order: " << one;
            return false;
        }
        // Steps past the match, so that one entry cannot serve two equal wanted calls.
        ++at;
    }
    return true;
}

TEST_F(ProjectSwitching, NewWithoutASourceSavesTheProjectLeftAndStartsFromDefaults)
{
    Manager();
    // Never saved by the test itself: it can reach the file only if New saves the project it
    // leaves.
    frame->GetConfig().plotHistorySeconds = 300;
    {
        ModalAnswers answers;
        answers.Expect(CreateProject("Fresh"));
        UseTool("New");
    }
    EXPECT_EQ(OnDisk()->Read("/Default/plotHistorySeconds", 0L), 300);
    // The whole group is compared with that of a fresh project, so neither the 300 nor any other
    // value of "Default" may have come along.
    EXPECT_EQ(NormalForm("Fresh"), FreshNormalForm());
    EXPECT_EQ(RootText("ProfilePath"), "Fresh");
    EXPECT_FALSE(Manager().IsShown());
    EXPECT_TRUE(WaitForLog(LOGLEVEL_INFO, "Project opened: Fresh"));
    // Asked with false, the getter may answer null, as it does after a copy in the next test. A
    // wizard found here was therefore made by the switch.
    ASSERT_NE(frame->GetLayoutWizard(false), nullptr);
    EXPECT_TRUE(frame->GetLayoutWizard(false)->IsShown());
    EXPECT_TRUE(frame->GetTitle().EndsWith(" - Fresh")) << frame->GetTitle();
    EXPECT_EQ(CurrentLabel(), "Fresh");
}

TEST_F(ProjectSwitching, NewFromASourceCopiesItAsLastSavedAndOpensNoWizard)
{
    Manager();
    // Taken before the tool runs, to compare the copy with the source as it stood in the file.
    const std::string source = NormalForm("Lab A");
    {
        ModalAnswers answers;
        answers.Expect(CreateProject("Copy of A", "Lab A"));
        UseTool("New");
    }
    EXPECT_TRUE(WaitForLog(LOGLEVEL_INFO, "Project opened: Copy of A"));
    EXPECT_EQ(NormalForm("Copy of A"), source);
    // 120 is the history saved in "Lab A": the copy is not only in the file but also loaded into
    // the main window.
    EXPECT_EQ(frame->GetConfig().plotHistorySeconds, 120U);
    EXPECT_EQ(frame->GetLayoutWizard(false), nullptr);
}

TEST_F(ProjectSwitching, NewAndOpenAreRefusedWhileAPortIsOpen)
{
    Manager();
    // Setting the state in the settings is enough to stand for an open connection, so no device is
    // needed.
    frame->GetConfig().portStates["COM1"] = PORT_OPEN;
    // Brings the file up to date first, so that the two lists read from disk differ only if a tool
    // adds or removes a project.
    store->Flush();
    const std::vector<wxString> before = OnDiskProjects();
    // No modal answer is prepared: the refusal has to come before the dialog for the new name.
    UseTool("New");
    Select("Lab A");
    UseTool("Open");
    ASSERT_EQ(questions.size(), 2U);
    EXPECT_EQ(questions[0].text, "Unable to create a new project. Please close all connections of the current project.");
    EXPECT_EQ(questions[1].text, "Unable to open a project. Please close all connections of the current project.");
    EXPECT_EQ(questions[1].parent, nullptr);
    EXPECT_EQ(OnDiskProjects(), before);
    EXPECT_EQ(RootText("ProfilePath"), "Default");
}

TEST_F(ProjectSwitching, OpenSavesTheProjectLeftAndAppliesTheOpenedOneInOrder)
{
    Manager();
    // Wizard, preferences and both parameter dialogs are created up front, because the list of
    // expected calls further down includes a refresh of each.
    frame->GetLayoutWizard(true);
    // Made before the journal starts: its construction applies the renderer.
    PreferencesDialog* preferences = frame->GetPreferencesDialog(true).get();
    PressButton(preferences, "config_orientation_algorithm_parameters");
    PressButton(preferences, "config_pdr_parameters");
    frame->GetConfig().plotHistorySeconds = 300;
    // Drops what creating the dialogs has recorded, so the journal holds the calls of the switch
    // alone.
    CallJournal::Get().Clear();
    Select("Lab A");
    UseTool("Open");
    // Saving, the change of the current project and hiding the manager are checked before waiting
    // for the deferred call. The loaded settings are checked after it.
    EXPECT_EQ(OnDisk()->Read("/Default/plotHistorySeconds", 0L), 300);
    EXPECT_EQ(RootText("ProfilePath"), "Lab A");
    EXPECT_EQ(CurrentLabel(), "Lab A");
    EXPECT_FALSE(Manager().IsShown());
    ASSERT_TRUE(WaitForLog(LOGLEVEL_INFO, "Project opened: Lab A"));
    EXPECT_EQ(frame->GetConfig().plotHistorySeconds, 120U);

    std::vector<std::string> wanted;
    // Read after the switch, so these are the flags of the opened project. A cell beyond the end
    // of the list counts as shown.
    const auto& hidden = frame->GetConfig().graphHidden;
    for (unsigned cell = 0; cell < 16; ++cell) {
        // Each cell gets its axes first and its visibility second. With hidden[3] set, the pair
        // for cell 3 ends in "ShowPlot(3, false)", and without it in "ShowPlot(3, true)".
        wanted.push_back("TavorinStudio::UpdatePlotAxes(" + std::to_string(cell) + ", true)");
        wanted.push_back("TavorinStudio::ShowPlot(" + std::to_string(cell) + ", " +
                         (cell < hidden.size() && hidden[cell] ? "false" : "true") + ")");
    }
    const auto flag = [](bool on) { return std::string(on ? "true" : "false"); };
    const TavorinStudioConfig& loaded = frame->GetConfig();
    // These follow the cells, in this order. The toolbox handlers are named after hiding but are
    // given the show flag as it is loaded, without negation.
    for (const std::string& call :
         {std::string("PreferencesDialog::RevertAll()"), std::string("LayoutWizardDialog::UpdateChoices()"),
          std::string("OrientationParametersDialog::LoadSettings()"),
          std::string("PDRParametersDialog::LoadSettings()"), std::string("ConnectionDialog::Initialize()"), std::string("TavorinStudio::InitToolbar()"),
          std::string("TavorinStudio::UpdateColours(0)"),
          "TavorinStudio::OnToolboxHideLegendAndLog(" + flag(loaded.toolboxShowLegendAndLog) + ")",
          "TavorinStudio::OnToolboxHideRtc(" + flag(loaded.toolboxShowRTC) + ")",
          "TavorinStudio::OnToolboxHideZoom(" + flag(loaded.toolboxShowZoom) + ")"}) {
        wanted.push_back(call);
    }
    const std::vector<std::string> entries = JournalEntries();
    // Other calls may lie between the wanted ones, so this check alone would not notice a call
    // made twice.
    EXPECT_TRUE(InOrder(entries, wanted));
    // Most of these are given as a beginning only, so that their arguments stay open.
    const std::vector<std::string> plotCalls{"TavorinStudio::SetAxisGrid", "TavorinStudio::SetAxisScales",
                                             "TavorinStudio::SetHardwareAcceleration",
                                             "TavorinStudio::SetPlotAppearance", "TavorinStudio::SetAutoScaleY",
                                             "TavorinStudio::ClearData(true)", "TavorinStudio::UpdateTitle()"};
    std::vector<std::string> named;
    for (const std::string& entry : entries) {
        for (const std::string& call : plotCalls) {
            // True when the entry starts with the call: rfind from position 0 can match nowhere
            // else.
            if (entry.rfind(call, 0) == 0) {
                named.push_back(call);
            }
        }
    }
    // Equality is stricter than InOrder: each of these calls has to come exactly once and in this
    // order, and a repeated one makes the list longer.
    EXPECT_EQ(named, plotCalls);
    EXPECT_TRUE(frame->GetTitle().EndsWith(" - Lab A")) << frame->GetTitle();
}

TEST_F(ProjectSwitching, HiddenCellsOfTheOpenedProjectAreHidden)
{
    frame->GetConfig().graphHidden.assign(16, true);
    frame->GetConfig().StoreToConfig(store.get(), "Lab A");
    // Without the reset, "Default" would be stored with the same 16 hidden cells, and the plots
    // could be hidden before "Lab A" is opened.
    frame->GetConfig().ResetConfig();
    frame->GetConfig().StoreToConfig(store.get(), "Default");
    Manager();
    Select("Lab A");
    UseTool("Open");
    ASSERT_TRUE(WaitForLog(LOGLEVEL_INFO, "Project opened: Lab A"));
    // Guards the indexing below and ties the 16 flags to 16 windows.
    ASSERT_EQ(frame->GetPlotWindows().size(), 16U);
    for (unsigned cell = 0; cell < 16; ++cell) {
        EXPECT_FALSE(frame->GetPlotWindows()[cell]->IsShown()) << cell;
    }
}

TEST_F(ProjectSwitching, EmptyScreenAppliedInAProjectHidesEveryPlotWhenItIsOpenedAgain)
{
    Manager();
    Select("Lab A");
    UseTool("Open");
    ASSERT_TRUE(WaitForLog(LOGLEVEL_INFO, "Project opened: Lab A"));
    // Changes the settings of the current project in memory. Nothing is stored until "Lab A" is
    // left.
    frame->GetLayoutWizard(true)->ApplyLayout("Empty Screen");
    // Saved with the layout as "Lab A" is left.
    frame->GetConfig().plotHistorySeconds = 240;
    Settle();
    Select("Default");
    UseTool("Open");
    ASSERT_TRUE(WaitForLog(LOGLEVEL_INFO, "Project opened: Default"));
    // "Default" shows its plots, and the preferences its values.
    const auto& plots = frame->GetPlotWindows();
    // Proves that the plots come back in between, so that the hidden ones at the end are the work
    // of the second opening.
    EXPECT_TRUE(std::any_of(plots.begin(), plots.end(), [](const auto* plot) { return plot->IsShown(); }));
    // The control is kept and read again after the next switch, which therefore has to refresh the
    // existing dialog and not put another in its place.
    auto* history = dynamic_cast<wxSpinCtrl*>(frame->GetPreferencesDialog(true)->FindWindow("config_global_history"));
    ASSERT_NE(history, nullptr);
    EXPECT_EQ(history->GetValue(), static_cast<int>(frame->GetConfig().plotHistorySeconds));
    // If "Default" had 240 as well, the last check would pass without any refresh.
    ASSERT_NE(history->GetValue(), 240);

    Select("Lab A");
    UseTool("Open");
    // The first opening already left the same line in the log, so the wait asks for the second
    // one.
    ASSERT_TRUE(WaitForLog(LOGLEVEL_INFO, "Project opened: Lab A", 2));
    ASSERT_EQ(frame->GetPlotWindows().size(), 16U);
    for (unsigned cell = 0; cell < 16; ++cell) {
        EXPECT_FALSE(frame->GetPlotWindows()[cell]->IsShown()) << cell;
    }
    EXPECT_EQ(history->GetValue(), 240);
}

TEST_F(ProjectSwitching, ADoubleClickOnARowOpensIt)
{
    Manager();
    Select("Lab A");
    // The event is made by hand with the list as its source and the selected row as its number, as
    // the toolkit would send it for a real double click.
    wxCommandEvent twice(wxEVT_LISTBOX_DCLICK, List().GetId());
    twice.SetEventObject(&List());
    twice.SetInt(List().GetSelection());
    List().ProcessWindowEvent(twice);
    EXPECT_TRUE(WaitForLog(LOGLEVEL_INFO, "Project opened: Lab A"));
    EXPECT_EQ(RootText("ProfilePath"), "Lab A");
}

TEST_F(ProjectSwitching, ReopeningTheCurrentProjectAsksAndYesDiscardsTheChanges)
{
    Manager();
    frame->GetConfig().plotHistorySeconds = 999;
    // Answering No first shows that the question comes before anything is discarded.
    answer = wxNO;
    UseTool("Open");
    ASSERT_EQ(questions.size(), 1U);
    EXPECT_EQ(questions[0].text, "Reload the current project (since last save)?");
    EXPECT_EQ(questions[0].caption, "Confirm");
    // Only the two button bits are compared, which leaves icon and other style bits open.
    EXPECT_EQ(questions[0].style & wxYES_NO, wxYES_NO);
    EXPECT_EQ(frame->GetConfig().plotHistorySeconds, 999U);

    answer = wxYES;
    UseTool("Open");
    EXPECT_TRUE(WaitForLog(LOGLEVEL_INFO, "Project opened: Default"));
    EXPECT_NE(frame->GetConfig().plotHistorySeconds, 999U);
    // Opening another project saves the one left. Here that step must not happen, or the reload
    // would read back the 999 it is meant to discard.
    EXPECT_NE(OnDisk()->Read("/Default/plotHistorySeconds", 0L), 999);
}

TEST_F(ProjectSwitching, APortableFileStaysPortableThroughANewProject)
{
    // The flag is a root entry shared by all projects of the file, although it is stored together
    // with one of them.
    frame->GetConfig().portable = true;
    frame->GetConfig().StoreToConfig(store.get(), "Default");
    Manager();
    {
        ModalAnswers answers;
        answers.Expect(CreateProject("Fresh"));
        UseTool("New");
    }
    EXPECT_TRUE(WaitForLog(LOGLEVEL_INFO, "Project opened: Fresh"));
    // The new project starts from default settings, and storing those must not carry their own
    // portable value into the file.
    EXPECT_EQ(RootText("portable"), "1");
    Select("Default");
    UseTool("Open");
    EXPECT_TRUE(WaitForLog(LOGLEVEL_INFO, "Project opened: Default"));
    EXPECT_EQ(RootText("portable"), "1");
}

// "Lab A" and "Default" with a layout and an orientation filter gain of
// their own each.
class ProjectOpened : public ProjectFile {
protected:
    void SeedProjects() override
    {
        settings.plotLayouts = {OneCell(L"Only A")};
        settings.orientationSettings.madgwickSettings.gainBeta = 0.25;
        settings.StoreToConfig(store.get(), "Lab A");
        // Takes the gain back to its default, so that 0.25 belongs to "Lab A" alone and the dialog
        // has something to change.
        settings.ResetConfig();
        settings.plotLayouts = {OneCell(L"Only D")};
        settings.StoreToConfig(store.get(), "Default");
    }
    static PlotLayoutInfo OneCell(const wchar_t* name)
    {
        PlotLayoutInfo layout(name);
        layout.rows = 1;
        layout.columns = 1;
        // The number of cells has to match rows times columns, here 1.
        layout.cells.resize(1);
        return layout;
    }
    wxMenu& LayoutMenu() { return *frame->GetDropDownMenu(TavorinStudio::DropDown::Layout); }
};

TEST_F(ProjectOpened, TheLayoutListsAndAnOpenParameterDialogShowTheOpenedProject)
{
    Manager();
    LayoutWizardDialog& wizard = *frame->GetLayoutWizard(true);
    // Opened in "Default" from the preferences.
    PreferencesDialog& preferences = *frame->GetPreferencesDialog(true);
    PressButton(&preferences, "config_orientation_algorithm_parameters");
    OrientationParametersDialog* orientation = preferences.GetOrientationParameters().get();
    ASSERT_NE(orientation, nullptr);
    wxTextCtrl& gain = *dynamic_cast<wxTextCtrl*>(orientation->FindWindow("orientation_madgwick_gainbeta"));
    // The starting value must differ from 0.25, or the check after the switch would prove nothing.
    ASSERT_NE(gain.GetValue(), "0.25");
    ASSERT_TRUE(MenuHolds(LayoutMenu(), "Only D"));

    CallJournal::Get().Clear();
    Select("Lab A");
    UseTool("Open");
    ASSERT_TRUE(WaitForLog(LOGLEVEL_INFO, "Project opened: Lab A"));

    EXPECT_TRUE(MenuHolds(LayoutMenu(), "Only A"));
    EXPECT_FALSE(MenuHolds(LayoutMenu(), "Only D"));
    EXPECT_NE(wizard.GetLayoutChoice()->FindString("Only A", true), wxNOT_FOUND);
    EXPECT_EQ(wizard.GetLayoutChoice()->FindString("Only D", true), wxNOT_FOUND);
    // The reference was taken before the switch, so the open dialog's own control has to be
    // refreshed in place.
    EXPECT_EQ(gain.GetValue(), "0.25");
    // Only the parameter dialogs that exist are reloaded.
    const std::vector<std::string> entries = JournalEntries();
    // Only the orientation dialog was opened in this test, so it is reloaded once and the other,
    // never created, not at all.
    EXPECT_EQ(std::count(entries.begin(), entries.end(), "OrientationParametersDialog::LoadSettings()"), 1);
    EXPECT_EQ(std::count(entries.begin(), entries.end(), "PDRParametersDialog::LoadSettings()"), 0);

    // An Apply there keeps the opened project's values.
    PressButton(orientation, "orientation_button_apply");
    // Apply takes over what the dialog shows. A dialog still showing the gain of "Default" would
    // write it into "Lab A" here.
    EXPECT_DOUBLE_EQ(frame->GetConfig().orientationSettings.madgwickSettings.gainBeta, 0.25);
}

}  // namespace
}  // namespace studio::test
