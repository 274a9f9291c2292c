// The layout wizard as the user meets it: the grid of 16 cells, the layout
// choice with its separator, the rows and columns, save, delete, finish,
// cancel, the "Change" buttons and the picker's answers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/textdlg.h>
#include <wx/tooltip.h>

#include "wx/layouts/LayoutWizardFixture.h"

namespace studio::test {
namespace {

using LayoutWizard = LayoutWizardTest;

// Background of the cells and the strip; IsUsingDarkBackground() decides which of the two a test
// expects.
const wxColour kWizardLight(176, 196, 222);
const wxColour kWizardDark(41, 93, 138);

// The user layouts "A" and "b", one cell each.
void AddUserLayoutsAandB(TavorinStudioConfig& config)
{
    // "A" is a single cell, which the wizard shows as 0xFFFE; "b" is one row of two cells, 0xFFFC.
    // In the choice they follow the six built-in entries 0 to 5 and the separator 6, as entries 7
    // and 8.
    config.plotLayouts.push_back(MakeLayout(L"A", 1, 1, {Channel(tavorin::VALUE_PRESSURE, 0)}));
    config.plotLayouts.push_back(MakeLayout(L"b", 1, 2,
                                            {Channel(tavorin::VALUE_ADC, 0), Channel(tavorin::VALUE_ADC, 1)}));
}

wxString WizardTipOf(const wxWindow* window)
{
    // A window without a tooltip gives an empty text, so a comparison fails with a message and no
    // null pointer is followed.
    return window->GetToolTip() != nullptr ? window->GetToolTip()->GetTip() : wxString();
}

TEST_F(LayoutWizard, BuildsSixteenCellsWithTheirButtonsTooltipsAndColour)
{
    LayoutWizardDialog& wizard = Wizard();
    ASSERT_EQ(wizard.GetCellPanels().size(), 16u);
    ASSERT_EQ(wizard.GetCellLabels().size(), 16u);
    const wxColour expected = TavorinStudio::IsUsingDarkBackground() ? kWizardDark : kWizardLight;
    for (const wxPanel* cell : wizard.GetCellPanels()) {
        EXPECT_EQ(cell->GetBackgroundColour(), expected);
        // Other tests reach the button as child 1 of its panel, so the number and order of the
        // children matter beyond this check.
        ASSERT_EQ(cell->GetChildren().size(), 2u);
        const auto* change = dynamic_cast<const wxButton*>(cell->GetChildren()[1]);
        ASSERT_NE(change, nullptr);
        EXPECT_EQ(change->GetLabel(), "Change");
        EXPECT_EQ(WizardTipOf(change), "Change which plot to show.");
    }
    EXPECT_EQ(wizard.GetStripPanel()->GetBackgroundColour(), expected);
    EXPECT_EQ(WizardTipOf(&Choice()), "Select the layout to use.");
    const std::pair<const char*, const char*> tips[] = {
        {"wizard_layout_change_rows", "Change the number of rows."},
        {"wizard_layout_change_columns", "Change the number of columns."},
        {"wizard_layout_save", "Save the selected layout."},
        {"wizard_layout_delete", "Delete the selected layout."},
        {"wizard_layout_finish", "Apply the selected layout."},
        {"wizard_layout_cancel", "Close this dialog."},
    };
    for (const auto& [name, tip] : tips) {
        EXPECT_EQ(WizardTipOf(wizard.FindWindow(name)), tip) << name;
    }
    auto* grid = dynamic_cast<wxFlexGridSizer*>(wizard.GetCellPanels()[0]->GetContainingSizer());
    ASSERT_NE(grid, nullptr);
    // The masks in these tests rest on four columns: the cell in row r and column c is number 4 *
    // r + c, whatever size the layout has.
    EXPECT_EQ(grid->GetCols(), 4);
    EXPECT_TRUE(MissingControlLines().empty());
}

// Run with GTK_THEME=Adwaita:dark, where the appearance reports a dark background.
TEST_F(LayoutWizard, ADarkAppearanceGivesTheDarkCellColour)
{
    // The theme has to be set before the program starts, so the test can only look at it and skip
    // itself. The null check comes first because a std::string must not be built from a null
    // pointer.
    const char* theme = std::getenv("GTK_THEME");
    if (theme == nullptr || std::string(theme).find(":dark") == std::string::npos) {
        GTEST_SKIP() << "needs GTK_THEME=Adwaita:dark";
    }
    EXPECT_TRUE(TavorinStudio::IsUsingDarkBackground());
    EXPECT_EQ(Wizard().GetCellPanels()[0]->GetBackgroundColour(), kWizardDark);
    EXPECT_EQ(Wizard().GetStripPanel()->GetBackgroundColour(), kWizardDark);
}

TEST_F(LayoutWizard, ShowingSelectsTheStoredPageAndFillsTheGrid)
{
    // Set before the dialog is shown, since showing is what turns the stored index into a
    // selection. Entry 2 is the acceleration layout with its FFT.
    settings.layoutWizardPage = 2;
    ShowWizard();
    EXPECT_EQ(Selected(), kAccelFFT);
    // Two rows of three: in each of the first two groups of four bits only column 3 is hidden,
    // which gives 0x88, and the lower two rows are hidden whole.
    EXPECT_EQ(WizardHidden(), 0xFF88u);
    const std::vector<wxString> texts = CellTexts();
    EXPECT_EQ(texts[0], wxString::FromUTF8("Acceleration X (m/s\xC2\xB2)"));
    // Cell 4 is row 1, column 0, where the FFT channel stands. Its text must be the one the
    // settings give for that channel.
    EXPECT_EQ(texts[4], settings.GetLabel(Channel(tavorin::VALUE_ACCELERATION, 0, true), false));
    EXPECT_EQ(Spin("wizard_layout_change_rows").GetValue(), 2);
    EXPECT_EQ(Spin("wizard_layout_change_columns").GetValue(), 3);
    SaveScreenshot(&Wizard(), "layout-wizard-built-in");
}

TEST_F(LayoutWizard, FewerRowsOnABuiltInLayoutSwitchToTheCustomLayoutAndKeepTheEdit)
{
    ShowWizard();
    ASSERT_EQ(Selected(), kNineD);
    const std::vector<wxString> before = CellTexts();
    SpinTo("wizard_layout_change_rows", 2);
    EXPECT_EQ(Selected(), kCustom);
    // Before the change three rows of three are shown, 0xF888. Losing row 2 hides cells 8 to 10 as
    // well, hence 0xFF88.
    EXPECT_EQ(WizardHidden(), 0xFF88u);
    EXPECT_EQ(CellTexts(), before) << "labels are not touched";
}

TEST_F(LayoutWizard, SpinningKeepsAUserLayoutOrAnUnchangedGridSelected)
{
    AddUserLayoutsAandB(settings);
    ShowWizard();
    Choose("b");
    SpinTo("wizard_layout_change_rows", 3);
    EXPECT_EQ(Selected(), "b");
    // "b" grows from one row to three with its two columns: three groups of 1100 and a hidden last
    // row. A user's own layout stays selected while it is edited, unlike a built-in one.
    EXPECT_EQ(WizardHidden(), 0xFCCCu);

    Choose(kEmpty);
    SpinTo("wizard_layout_change_rows", 2);
    // The switch to the custom layout depends on a change in the visible cells. Two rows of no
    // columns still show nothing, so the built-in entry stays.
    EXPECT_EQ(Selected(), kEmpty) << "with no columns no cell shows";
    EXPECT_EQ(WizardHidden(), 0xFFFFu);
}

TEST_F(LayoutWizard, TheSeparatorStepsOnInTheDirectionTheUserMoved)
{
    AddUserLayoutsAandB(settings);
    ShowWizard();
    // Entry 6 is the separator and cannot stay selected. The entry chosen before it gives the
    // direction: from 5 the choice goes on to 7, from 8 it goes back to 5.
    Choose(5);
    Choose(6);
    EXPECT_EQ(Choice().GetSelection(), 7);
    EXPECT_EQ(Selected(), "A");
    EXPECT_EQ(WizardHidden(), 0xFFFEu) << "the grid shows A";
    Choose(8);
    Choose(6);
    EXPECT_EQ(Choice().GetSelection(), 5);
    EXPECT_EQ(Selected(), kCustom);
}

TEST_F(LayoutWizard, DeleteIsForTheUsersOwnLayoutsAndLeavesTheCustomLayoutShown)
{
    AddUserLayoutsAandB(settings);
    // A stored custom layout of one cell. It belongs to the settings' list but is reached through
    // the built-in entry 5, so it must not be open to deletion.
    settings.plotLayouts.push_back(MakeLayout(L"Custom Layout", 1, 1, {Channel(tavorin::VALUE_PRESSURE, 0)}));
    ShowWizard();
    const wxWindow* remove = Wizard().FindWindow("wizard_layout_delete");
    for (unsigned entry = 0; entry < Choice().GetCount(); ++entry) {
        // Choosing the separator would move on to a neighbour, and the button's state would then
        // belong to another entry.
        if (entry == 6) {
            continue;
        }
        Choose(static_cast<int>(entry));
        // Entries from 7 on are the user's own; the built-in ones, the custom layout included,
        // keep the button disabled.
        EXPECT_EQ(remove->IsEnabled(), entry >= 7) << Selected();
    }
    Choose("A");
    Press("wizard_layout_delete");
    EXPECT_EQ(UserLayoutNames(), (std::vector<wxString>{"b", kCustom}));
    EXPECT_EQ(Selected(), kCustom);
    // After the deletion the custom layout is selected and the grid is filled from its stored
    // form, the single cell at bit 0.
    EXPECT_EQ(WizardHidden(), 0xFFFEu) << "the stored custom layout";
    EXPECT_FALSE(remove->IsEnabled());
    // The custom layout is now selected, so a further press has nothing it may delete.
    Press("wizard_layout_delete");
    EXPECT_EQ(UserLayoutNames(), (std::vector<wxString>{"b", kCustom})) << "the custom layout stays";
}

TEST_F(LayoutWizard, SaveRefusesABuiltInNameAndStoresAndReplacesTheUsersLayouts)
{
    ShowWizard();
    ASSERT_EQ(Selected(), kNineD);
    wxExpectModal<wxTextEntryDialog>::Offer offer;
    {
        MessageCapture messages;
        ModalAnswers answers;
        // Two answers for one press: the built-in name is refused with a message and the question
        // is put again, then "Mine" is accepted.
        answers.Expect(wxExpectModal<wxTextEntryDialog>(std::vector<wxString>{kNineD, "Mine"}).NoteOffer(&offer));
        Press("wizard_layout_save");
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].text, "This name is already in use.");
    }
    EXPECT_EQ(offer.caption, "Save Layout...");
    // The name of the selected layout is proposed, even though a built-in one cannot be used as it
    // stands.
    EXPECT_EQ(offer.proposal, kNineD);
    const PlotLayoutInfo* mine = UserLayout("Mine");
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(mine->rows, 3u);
    EXPECT_EQ(mine->columns, 3u);
    // Saved without an edit, so the new layout has the same nine cells as the built-in one it came
    // from.
    EXPECT_EQ(CellForms(*mine), CellForms(Wizard().GetZentaloLayout()));
    EXPECT_EQ(Selected(), "Mine");
    EXPECT_EQ(Entries().back(), "Mine");

    {
        ModalAnswers answers;
        answers.Expect(wxExpectModal<wxTextEntryDialog>("Other"));
        Press("wizard_layout_save");
    }
    Choose("Mine");
    // An edit to a user's layout keeps its name selected but reaches the settings only with a save
    // under that name.
    SpinTo("wizard_layout_change_rows", 2);
    SpinTo("wizard_layout_change_columns", 2);
    EXPECT_EQ(Selected(), "Mine");
    {
        ModalAnswers answers;
        answers.Expect(wxExpectModal<wxTextEntryDialog>("Mine"));
        Press("wizard_layout_save");
    }
    // Had the save appended a second entry or removed and added the first, "Mine" would not stand
    // alone before "Other".
    EXPECT_EQ(UserLayoutNames(), (std::vector<wxString>{"Mine", "Other"})) << "replaced in place";
    // Looked up again, because the saves in between may have moved or replaced the entry the old
    // pointer referred to.
    mine = UserLayout("Mine");
    EXPECT_EQ(mine->rows, 2u);
    // The stored cells are those visible at the save: the first two columns of the first two rows,
    // four cells and not the nine from before.
    EXPECT_EQ(CellForms(*mine), (std::vector<std::wstring>{L"Acceleration_0_0__", L"Acceleration_1_0__",
                                                            L"Compass_0_0__", L"Compass_1_0__"}));
}

TEST_F(LayoutWizard, SavingANameTheFileWouldMergeWithAnotherStoresNothing)
{
    settings.plotLayouts.push_back(MakeLayout(L"Mine", 1, 1, {Channel(tavorin::VALUE_PRESSURE, 0)}));
    ShowWizard();
    const std::vector<wxString> before = UserLayoutNames();
    // The file takes group names without regard to case, reads a slash as a step down and ".." as
    // a step up, and has no group for an empty name. The last name is exactly that of a built-in
    // layout.
    for (const char* name : {"mine", "custom layout", "a/b", "..", "", "Empty Screen"}) {
        Wizard().SavePlotLayout(name);
        EXPECT_EQ(UserLayoutNames(), before) << name;
    }
    // The grid on screen has three rows, so one row shows that "mine" did not overwrite "Mine".
    EXPECT_EQ(UserLayout("Mine")->rows, 1u);
    Wizard().SavePlotLayout("empty screen");
    EXPECT_NE(UserLayout("empty screen"), nullptr) << "a built-in name in another case is an ordinary name";
}

TEST_F(LayoutWizard, FinishAppliesAndStoresOnlyAnEditedGrid)
{
    ShowWizard();
    Choose(kAccelFFT);
    Press("wizard_layout_finish");
    // A built-in layout applied without an edit leaves no trace in the user's list; the stored
    // page is enough to find it again.
    EXPECT_TRUE(settings.plotLayouts.empty());
    EXPECT_EQ(Mask(), 0xFF88u);
    EXPECT_FALSE(Wizard().IsShown());
    EXPECT_FALSE(Wizard().GetPicker()->IsShown());

    ShowWizard();
    // Finish has stored the page, so the dialog opens again on the layout last applied.
    ASSERT_EQ(Selected(), kAccelFFT);
    SpinTo("wizard_layout_change_columns", 2);
    ASSERT_EQ(Selected(), kCustom);
    Press("wizard_layout_finish");
    const PlotLayoutInfo* custom = UserLayout(kCustom);
    ASSERT_NE(custom, nullptr);
    // Two rows of three cut to two columns: the third channel of each row is gone, and the FFT row
    // follows directly after the first.
    EXPECT_EQ(CellForms(*custom), (std::vector<std::wstring>{L"Acceleration_0_0__", L"Acceleration_1_0__",
                                                              L"Acceleration_0_0__FFT", L"Acceleration_1_0__FFT"}));
    EXPECT_EQ(Mask(), 0xFFCCu);
    // The six built-in entries and no separator, which appears only when there are user layouts to
    // set apart.
    EXPECT_EQ(Entries().size(), 6u) << "never listed as a user layout";
    Choose(kCustom);
    EXPECT_FALSE(Wizard().FindWindow("wizard_layout_delete")->IsEnabled());
}

TEST_F(LayoutWizard, CancelAndCloseHideAndForgetTheEdits)
{
    ShowWizard();
    SpinTo("wizard_layout_change_rows", 1);
    Press("wizard_layout_cancel");
    EXPECT_FALSE(Wizard().IsShown());
    ShowWizard();
    EXPECT_EQ(Selected(), kNineD);
    // The full three rows of three are back, which shows that the edit to one row was dropped with
    // the cancel.
    EXPECT_EQ(WizardHidden(), 0xF888u);
    EXPECT_TRUE(settings.plotLayouts.empty());

    LayoutWizardDialog* before = &Wizard();
    EXPECT_TRUE(Wizard().Close());
    // A deletion would be carried out while events are handled, so the dialog is examined after
    // Pump(). Closing must only hide it, because the frame keeps handing out the same object.
    Pump();
    EXPECT_FALSE(Wizard().IsShown());
    EXPECT_EQ(frame->GetLayoutWizard(false).get(), before);
    EXPECT_FALSE(Wizard().IsBeingDeleted());
}

TEST_F(LayoutWizard, TheStoredPageIsAnIndexNotAName)
{
    AddUserLayoutsAandB(settings);
    ShowWizard();
    Wizard().ApplyLayout("b");
    // Entry 8 of the choice: six built-in entries, the separator, "A" and then "b".
    EXPECT_EQ(settings.layoutWizardPage, 8u);
    {
        ModalAnswers answers;
        // "Aa" is sorted in between "A" and "b", so it takes index 8 and "b" moves to 9.
        answers.Expect(wxExpectModal<wxTextEntryDialog>("Aa"));
        Press("wizard_layout_save");
    }
    Choose(0);
    // Neither the save nor the cancelled choice of entry 0 touches the stored page. It is still 8,
    // which now means "Aa".
    Press("wizard_layout_cancel");
    ShowWizard();
    EXPECT_EQ(Selected(), "Aa");
    EXPECT_EQ(Choice().GetSelection(), 8);
}

TEST_F(LayoutWizard, ChangeOpensThePickerOnTheCellsChannel)
{
    ShowWizard();
    // Building and showing the wizard may have written to the journal already, so it is emptied to
    // leave just what the press causes.
    CallJournal::Get().Clear();
    PressButton(Wizard().GetCellPanels()[4], Wizard().GetCellPanels()[4]->GetChildren()[1]->GetName());
    Pump();
    const std::vector<std::string> entries = JournalEntries();
    // The order counts: the picker's list has to be filled before an item in it can be selected.
    // Cell 4, at row 1 and column 0, holds the first compass channel.
    const std::vector<std::string> picker = {"LayoutConfigDialog::FillGraph()",
                                             "LayoutConfigDialog::SelectGraphItem(Compass_0_0__)"};
    std::vector<std::string> calls;
    for (const std::string& entry : entries) {
        // rfind with position 0 matches only at the start of the entry, so calls on other objects
        // are left out.
        if (entry.rfind("LayoutConfigDialog::", 0) == 0) {
            calls.push_back(entry);
        }
    }
    EXPECT_EQ(calls, picker);
    EXPECT_TRUE(Wizard().GetPicker()->IsShown());
    EXPECT_TRUE(MissingControlLines().empty());
}

TEST_F(LayoutWizard, ThePickersAnswersChangeTheCellAndRenameEveryCellOfTheChannel)
{
    ShowWizard();
    wxWindow* cell = Wizard().GetCellPanels()[0];
    PressButton(cell, cell->GetChildren()[1]->GetName());
    Pump();
    // The answer goes to the cell whose button was pressed last. A different channel is an edit,
    // so the built-in layout gives way to the custom one.
    Wizard().OnGraphSpecSelected(Channel(tavorin::VALUE_GYROSCOPE, 0));
    EXPECT_EQ(CellTexts()[0], wxString::FromUTF8("Gyroscope X (\xC2\xB0/s)"));
    EXPECT_EQ(Selected(), kCustom);

    Choose(kAccelFFT);
    const wxString accel = wxString::FromUTF8("Acceleration X (m/s\xC2\xB2)");
    PressButton(cell, cell->GetChildren()[1]->GetName());
    Pump();
    // The order of a rename in the picker: the settings get the new label first, then the wizard
    // is told the old and the new text, and last comes the chosen channel.
    settings.SetLabel(Channel(tavorin::VALUE_ACCELERATION, 0), "My accel");
    Wizard().OnLabelChanged(accel, "My accel");
    Wizard().OnGraphSpecSelected(Channel(tavorin::VALUE_ACCELERATION, 0));
    EXPECT_EQ(CellTexts()[0], "My accel");
    // The cell already held this channel, so choosing it again is no edit and the built-in layout
    // stays selected.
    EXPECT_EQ(Selected(), kAccelFFT) << "a new label is no new channel";
}

TEST_F(LayoutWizard, ShowsAUserLayout)
{
    AddUserLayoutsAandB(settings);
    ShowWizard();
    Choose("b");
    SaveScreenshot(&Wizard(), "layout-wizard-user-layout");
    // One row of two cells clears bits 0 and 1.
    EXPECT_EQ(WizardHidden(), 0xFFFCu);
}

// Layouts of the archive that lack one control.
using LayoutWizardMissing = LayoutWizardTest;

TEST_F(LayoutWizardMissing, WithoutTheRowsTheDialogStaysEmptyAndFinishDoesNothing)
{
    BuildWithout("wizard_layout_change_rows");
    const auto lines = MissingControlLines();
    // One missing control stops the construction with a single line, so the choice stays null and
    // no cell panels are collected.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], std::make_pair(LOGLEVEL_DEBUG, wxString("LayoutConfig: Constructor resource unavailable")));
    EXPECT_EQ(Wizard().GetLayoutChoice(), nullptr);
    EXPECT_TRUE(Wizard().GetCellPanels().empty());
    // A copy taken before the press, to show that Finish neither changes which plots are hidden
    // nor stores a layout.
    const std::vector<bool> hidden = settings.graphHidden;
    Press("wizard_layout_finish");
    EXPECT_EQ(settings.graphHidden, hidden);
    EXPECT_TRUE(settings.plotLayouts.empty());
}

TEST_F(LayoutWizardMissing, WithoutDeleteLayoutsStillApplyAndSave)
{
    BuildWithout("wizard_layout_delete");
    auto lines = MissingControlLines();
    // Both lines come from building the dialog: the button's state is updated first, the tooltips
    // are set after it. The rest of the dialog is built as usual.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].second, "LayoutConfig: UpateDeleteButton resource unavailable");
    EXPECT_EQ(lines[1].second, "LayoutConfig: InitializeTooltips resource unavailable");
    Wizard().UpateDeleteButton();
    lines = MissingControlLines();
    // A later call notes the missing button again and returns, so the new line is added behind the
    // two from the construction.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2].first, LOGLEVEL_DEBUG);
    EXPECT_EQ(lines[2].second, "LayoutConfig: UpateDeleteButton resource unavailable");

    // Applying and saving need no delete button, so both must work in full: two rows of three are
    // shown and "Mine" is stored.
    Wizard().ApplyLayout(kAccelFFT);
    Pump();
    EXPECT_EQ(Mask(), 0xFF88u);
    {
        ModalAnswers answers;
        answers.Expect(wxExpectModal<wxTextEntryDialog>("Mine"));
        Press("wizard_layout_save");
    }
    EXPECT_NE(UserLayout("Mine"), nullptr);
}

}  // namespace
}  // namespace studio::test
