// The logging dialog's shell: its layout, the page tool bar, the info bar,
// showing and closing, the flash timer controls, the name-clash choice and
// the help texts.
#include <gtest/gtest.h>

#include <wx/aui/auibar.h>
#include <wx/infobar.h>
#include <wx/sizer.h>

#include "wx/controls/CheckedListCtrl.h"
#include "wx/support/MainToolbarKit.h"
#include "wx/transfers/LoggingDialogFixture.h"

namespace studio::test {
namespace {

using LoggingDialogShellLines = std::vector<std::pair<LogLevels, wxString>>;

// Tests name a tool by its position, 0 for the file page and 1 for the flash page, and the id is
// read back from the bar.
class LoggingShell : public LoggingDialogTest {
protected:
    ProgramImages images;
    // Dereferences without a check, so it suits only a dialog whose bar was built; tests of
    // incomplete layouts compare GetPageToolbar() with null instead.
    wxAuiToolBar& Toolbar() { return *Dialog().GetPageToolbar(); }
    int ToolId(size_t position) { return Toolbar().FindToolByIndex(static_cast<int>(position))->GetId(); }
    // A click on a radio tool of the page tool bar.
    void ClickTool(size_t position)
    {
        const int id = ToolId(position);
        // ToggleTool only changes the tool's look and sends no event, so the click's event has to
        // be made by hand below.
        Toolbar().ToggleTool(id, true);
        wxCommandEvent event(wxEVT_TOOL, id);
        event.SetEventObject(&Toolbar());
        // The event is handled before this returns, so a caller can check the book's page right
        // after ClickTool.
        Toolbar().ProcessWindowEvent(event);
    }
};

TEST_F(LoggingShell, CompleteLayoutBuildsEveryPartAndWritesNoMissingControlLine)
{
    // The calls up to the close button lead through the steps that look up controls by name:
    // selecting, paging, storing, loading, updating and clicking.
    Select("/dev/ttyUSB0", true);
    Dialog().ShowTab(1);
    ClickTool(0);
    EXPECT_TRUE(Dialog().StoreLoggingSettings());
    EXPECT_TRUE(Dialog().LoadLoggingSettings());
    Dialog().OnSerialUpdate("/dev/ttyUSB0", false, true, true);
    Click("config_logging_file_fill_loss");
    Click("config_logging_file_start_flash");
    Click("config_logging_file_interval_enable");
    Click("config_logging_file_use_timer");
    Click("config_logging_flash_use_timer");
    PressButton(&Dialog(), "config_logging_close");
    // Checked only after all those steps, because a control may be looked up as late as its first
    // use and not while the dialog is built.
    EXPECT_TRUE(MissingControlLines().empty());

    ASSERT_NE(Dialog().GetPageToolbar(), nullptr);
    ASSERT_NE(Dialog().GetInfoBar(), nullptr);
    wxCheckedListCtrl* nodes = Dialog().GetNodeList();
    ASSERT_NE(nodes, nullptr);
    // The list is made in code, and its parent shows that it landed in the panel the layout keeps
    // for it.
    EXPECT_EQ(nodes->GetParent()->GetName(), "config_logging_flash_node_panel");
    ASSERT_EQ(nodes->GetColumnCount(), 5);
    EXPECT_EQ(nodes->GetCheckColumn(), 0);
    // The first header is empty because column 0 holds the check boxes. The second is the same
    // text a row shows in column 1 while its node is logging.
    const std::vector<wxString> headers{"", wxString::FromUTF8("\xE2\x96\xB6 "), "NodeID", "Timer",
                                        "Logging Data From:"};
    for (int column = 0; column < 5; ++column) {
        wxListItem item;
        // The mask tells GetColumn which fields are wanted; without it the text is not sure to be
        // filled in.
        item.SetMask(wxLIST_MASK_TEXT);
        nodes->GetColumn(column, item);
        EXPECT_EQ(item.GetText(), headers[static_cast<size_t>(column)]) << column;
    }
    // Counted from zero, so the rows are sorted by the column headed NodeID.
    EXPECT_EQ(nodes->GetSortColumn(), 2);
    EXPECT_EQ(nodes->GetItemCount(), 0) << "rows come with recording";
}

// One control taken out of the layout, and which parts of the dialog must still be built without
// it.
struct CopyCase {
    // Name of the control that BuildWithout leaves unfindable; the lookups that ask for it are the
    // ones that must report.
    const char* renamed;
    LoggingDialogShellLines lines;  // exactly these missing-control lines
    bool toolbar;
    bool infoBar;
    // Judged by the close button's tool tip alone, standing for the whole step that sets the help
    // texts.
    bool helpTexts;
};

class LoggingLayoutCopy : public LoggingShell, public testing::WithParamInterface<CopyCase> {};

TEST_P(LoggingLayoutCopy, MissingControlIsReportedAndItsStepSkipped)
{
    const CopyCase& given = GetParam();
    BuildWithout(given.renamed);
    // Compares the whole list, so an extra line, a missing one or another order fails too.
    EXPECT_EQ(MissingControlLines(), given.lines);
    EXPECT_EQ(Dialog().GetPageToolbar() != nullptr, given.toolbar);
    EXPECT_EQ(Dialog().GetInfoBar() != nullptr, given.infoBar);
    // Both sides are negative: with helpTexts false the tool tip must be empty, so true is
    // compared with true.
    EXPECT_EQ(Dialog().FindWindow("config_logging_close")->GetToolTipText().empty(), !given.helpTexts);
}

// The three cases fail at different depths. Without the fill-loss box the constructor gives up
// before bars and help texts; without the tool bar panel just the tool bar is missing; without the
// flash stop button both bars stand, but two steps report and the help texts are left out.
INSTANTIATE_TEST_SUITE_P(
    Copies, LoggingLayoutCopy,
    testing::Values(
        CopyCase{"config_logging_file_fill_loss",
                 {{LOGLEVEL_DEBUG, "Logging: Constructor resource unavailable"}},
                 false,
                 false,
                 false},
        CopyCase{"config_logging_toolbar_panel",
                 {{LOGLEVEL_DEBUG, "LoggingDialog: InitToolbarAndBitmaps resource unavailable"}},
                 false,
                 true,
                 true},
        CopyCase{"config_logging_flash_stop",
                 {{LOGLEVEL_DEBUG, "Logging: InitializeTooltips resource unavailable"},
                  {LOGLEVEL_DEBUG, "Logging: UpdateFlashStartStopButtons resource unavailable"}},
                 true,
                 true,
                 false}));

// The parameter is the infobarOnTop setting: true for the top, false for the bottom.
class LoggingInfoBarPlace : public LoggingShell, public testing::WithParamInterface<bool> {};

TEST_P(LoggingInfoBarPlace, StandsWhereItsPlaceholderWas)
{
    // Set ahead of the test's first use of Dialog(), so that the layout is arranged with it.
    settings.infobarOnTop = GetParam();
    wxSizer* sizer = Dialog().GetSizer();
    ASSERT_NE(sizer, nullptr);
    // The info bar is expected at the very edge of the sizer: index 0 at the top, or the last
    // index at the bottom, which would be 5 of 6 items.
    const size_t place = GetParam() ? 0 : sizer->GetItemCount() - 1;
    EXPECT_EQ(sizer->GetItem(place)->GetWindow(), Dialog().GetInfoBar());
    // The opposite end must still hold its own placeholder, which shows that just one of the two
    // was replaced.
    EXPECT_EQ(sizer->GetItem(GetParam() ? sizer->GetItemCount() - 1 : 0)->GetWindow()->GetName(),
              GetParam() ? "config_logging_infobar_placeholder_bottom" : "config_logging_infobar_placeholder_top");

    // One trailing line break is dropped; an empty text shows nothing.
    Dialog().ShowInfoBar("Empty filename!\nInvalid value!\n", wxICON_ERROR);
    EXPECT_TRUE(Dialog().GetInfoBar()->IsShown());
    EXPECT_EQ(Dialog().GetInfoBarText(), "Empty filename!\nInvalid value!");
    // 512 is the value of wxICON_ERROR, the icon passed with the text.
    EXPECT_EQ(Dialog().GetInfoBarFlags(), 512);
    Dialog().ShowInfoBar("\n", wxICON_INFORMATION);
    // The lone line break is dropped and leaves an empty text, so the call changes nothing and the
    // flags are still those of the error before it.
    EXPECT_EQ(Dialog().GetInfoBarFlags(), 512);
}

INSTANTIATE_TEST_SUITE_P(TopOrBottom, LoggingInfoBarPlace, testing::Bool());

TEST_F(LoggingShell, HideButtonDismissesTheInfoBar)
{
    Dialog().ShowInfoBar("Invalid value!\n", wxICON_ERROR);
    // Stands in for a click on the bar's own hide button, which is recognised by this id.
    wxCommandEvent hide(wxEVT_BUTTON, LoggingDialog::kInfoBarHideId);
    hide.SetEventObject(Dialog().GetInfoBar());
    Dialog().GetInfoBar()->ProcessWindowEvent(hide);
    EXPECT_FALSE(Dialog().GetInfoBar()->IsShown());
    // Hiding also clears the stored text, so the dismissed message is no longer reported as
    // current.
    EXPECT_EQ(Dialog().GetInfoBarText(), "");
}

TEST_F(LoggingShell, PagesFollowShowTabAndTheToolBar)
{
    Dialog().ShowTab(1);
    EXPECT_TRUE(Dialog().IsShown());
    EXPECT_EQ(Book().GetSelection(), 1);
    // No tool was clicked here: the bar has to follow a page chosen by code, and the two tools
    // must exclude each other.
    EXPECT_TRUE(Toolbar().GetToolToggled(ToolId(1)));
    EXPECT_FALSE(Toolbar().GetToolToggled(ToolId(0)));
    EXPECT_EQ(Toolbar().FindToolByIndex(0)->GetLabel(), "Log to File");
    EXPECT_EQ(Toolbar().FindToolByIndex(1)->GetLabel(), "Log to Flash");

    // Now the other direction, from the tool to the page. Page 0 comes first because page 1 is
    // already open and would prove nothing.
    ClickTool(0);
    EXPECT_EQ(Book().GetSelection(), 0);
    ClickTool(1);
    EXPECT_EQ(Book().GetSelection(), 1);

    // A page the book lacks only brings the dialog up.
    Dialog().Hide();
    // The book has pages 0 and 1, so index 2 is just past the end; page 1 must stay selected from
    // the click above.
    Dialog().ShowTab(2);
    EXPECT_TRUE(Dialog().IsShown());
    EXPECT_EQ(Book().GetSelection(), 1);
}

TEST_F(LoggingShell, ToolBitmapsAreAtLeast24PixelsAndTheBarIsMadeOnce)
{
    // Below the lower limit, so 16 must come out as 24; the setting has to be there before the bar
    // is first fetched.
    settings.toolbarBitmapSize = 16;
    EXPECT_EQ(Toolbar().FindToolByIndex(0)->GetBitmapBundle().GetDefaultSize(), wxSize(24, 24));
    EXPECT_EQ(Toolbar().FindToolByIndex(1)->GetBitmapBundle().GetDefaultSize(), wxSize(24, 24));
    EXPECT_TRUE(Toolbar().HasFlag(wxAUI_TB_TEXT));
    EXPECT_TRUE(Toolbar().HasFlag(wxAUI_TB_PLAIN_BACKGROUND));

    // Kept to compare with the bar after the second InitToolbar, which must reuse it.
    wxAuiToolBar* const first = Dialog().GetPageToolbar();
    settings.toolbarBitmapSize = 32;
    // A repeated call takes over the new size, 32 being above the limit and used as it is, but
    // must not add the two tools again.
    Dialog().InitToolbar();
    EXPECT_EQ(Dialog().GetPageToolbar(), first);
    EXPECT_EQ(Toolbar().GetToolCount(), 2U);
    EXPECT_EQ(Toolbar().FindToolByIndex(0)->GetBitmapBundle().GetDefaultSize(), wxSize(32, 32));
}

TEST_F(LoggingShell, AfterTheFirstShowTheDialogKeepsItsFittedSize)
{
    Dialog().Show();
    // The minimum size is not there as soon as Show returns, so events are pumped until both width
    // and height are set.
    ASSERT_TRUE(PumpUntil([this] { return Dialog().GetMinSize().IsFullySpecified(); }));
    const wxSize fitted = Dialog().GetMinSize();
    EXPECT_EQ(Dialog().GetSize(), fitted);
    // Far smaller than the fitted size, so the minimum has to hold it back; the checks ask only
    // for a lower bound in each direction.
    Dialog().SetSize(wxSize(50, 50));
    EXPECT_GE(Dialog().GetSize().GetWidth(), fitted.GetWidth());
    EXPECT_GE(Dialog().GetSize().GetHeight(), fitted.GetHeight());
}

TEST_F(LoggingShell, FlashTimerControlsShowTheSettingsAndThePanelFollowsTheBox)
{
    // 3723 seconds are 1 * 3600 + 2 * 60 + 3, so the three fields must show 1, 2 and 3.
    settings.flashTimerSeconds = 3723;
    settings.flashTimerEnabled = false;
    Select("/dev/ttyUSB0", true);
    EXPECT_EQ(Get<wxSpinCtrl>("config_logging_flash_timer_hour").GetValue(), 1);
    EXPECT_EQ(Get<wxSpinCtrl>("config_logging_flash_timer_min").GetValue(), 2);
    EXPECT_EQ(Get<wxSpinCtrl>("config_logging_flash_timer_sec").GetValue(), 3);
    wxWindow& panel = Get<wxWindow>("config_logging_flash_timer_panel");
    EXPECT_FALSE(Box("config_logging_flash_use_timer").IsChecked());
    EXPECT_FALSE(panel.IsEnabled());
    // Clicked twice, so that the panel is seen to be enabled and disabled again by the box.
    Click("config_logging_flash_use_timer");
    EXPECT_TRUE(panel.IsEnabled());
    Click("config_logging_flash_use_timer");
    EXPECT_FALSE(panel.IsEnabled());
}

TEST_F(LoggingShell, FlashTimerPanelIsEnabledWhenTheBoxStartsChecked)
{
    // No click happens in this test: the panel's state must come from loading the setting, not
    // just from the box's event.
    settings.flashTimerEnabled = true;
    Select("/dev/ttyUSB0", true);
    EXPECT_TRUE(Box("config_logging_flash_use_timer").IsChecked());
    EXPECT_TRUE(Get<wxWindow>("config_logging_flash_timer_panel").IsEnabled());
}

// What the name-clash choice offers in one user mode, in the order shown, with the matching help
// text.
struct ModeCase {
    int mode;
    std::vector<wxString> entries;
    wxString help;
};

class LoggingNameClash : public LoggingShell, public testing::WithParamInterface<ModeCase> {};

TEST_P(LoggingNameClash, EntriesAndHelpFollowTheUserMode)
{
    // The same stored value is used in both modes, while the lists differ in length.
    settings.loggingExists = 1;
    MakeFrame();
    frame->SetUserMode(GetParam().mode);
    wxChoice& choice = Choice("config_logging_file_exist_behaviour");
    std::vector<wxString> entries;
    for (unsigned index = 0; index < choice.GetCount(); ++index) {
        entries.push_back(choice.GetString(index));
    }
    EXPECT_EQ(entries, GetParam().entries);
    // Stored value 1 means appending. In mode 2 that entry exists and is selected; in mode 0 it
    // does not, and the choice falls back to Overwrite instead of taking Auto-Number, the entry at
    // index 1 there.
    EXPECT_EQ(choice.GetStringSelection(), GetParam().mode == 2 ? "Append to File" : "Overwrite");
    EXPECT_EQ(choice.GetToolTipText(), GetParam().help);
}

// The help is split at the point where mode 2 puts its extra line about continuing the file; mode
// 0 joins the halves directly.
const wxString kHelpStart = "Select how to proceed when the filename is in use:\n - overwrite the file";
const wxString kHelpEnd = "\n - add a number (_x) at the end of the filename\n - put the current local date and time "
                          "in front of the filename\n - put the current UTC date and time in front of the filename";

INSTANTIATE_TEST_SUITE_P(
    Modes, LoggingNameClash,
    testing::Values(ModeCase{0,
                             {"Overwrite", "Auto-Number", "Date (local) in Filename", "Date (UTC) in Filename"},
                             kHelpStart + kHelpEnd},
                    ModeCase{2,
                             {"Overwrite", "Append to File", "Auto-Number", "Date (local) in Filename",
                              "Date (UTC) in Filename"},
                             kHelpStart + "\n - continue at the end of the file" + kHelpEnd}));

TEST_F(LoggingShell, CloseHidesAndChangesNothing)
{
    // Both values are set before the dialog is shown, so a close that stored the controls would
    // overwrite the path with the edited name.
    settings.loggingDest = "/data/run.csv.bz2";
    settings.loggingTimerSeconds = 42;
    Dialog().ShowTab(0);
    NameBox().SetValue("other.tvlog");
    PressButton(&Dialog(), "config_logging_close");
    EXPECT_FALSE(Dialog().IsShown());
    EXPECT_EQ(settings.loggingDest, "/data/run.csv.bz2");
    EXPECT_EQ(settings.loggingTimerSeconds, 42);
    // Closing does not check the input either, so no message may be left in the info bar.
    EXPECT_EQ(Dialog().GetInfoBarText(), "");
}

TEST_F(LoggingShell, EveryControlHasItsHelpText)
{
    // Samples from the shared buttons and from both pages, including fields whose text is the same
    // as that of their neighbours.
    const std::pair<const char*, const char*> samples[] = {
        {"config_logging_close", "Close the window."},
        {"config_logging_file_filename_textbox", "The file to use to store the sensor data."},
        {"config_logging_file_start_flash",
         "Also start or stop logging to flash for the checked nodes (see Log to Flash tab)."},
        {"config_logging_file_timer_min", "The time after which logging to file is stopped (hh:mm:ss)."},
        {"config_logging_file_interval_text",
         "Start a new file when the active file reaches the given size or duration.\nFill-loss and export should "
         "be disabled."},
        {"config_logging_file_interval_type", "Use the size (in MegaByte) or duration (in seconds)."},
        {"config_logging_file_convert_settings", "Open the 'Export Logfiles' window"},
        {"config_logging_file_start", "Save and start logging to file."},
        {"config_logging_flash_timer_sec", "The time after which logging to flash is stopped (hh:mm:ss)."},
        {"config_logging_flash_stop", "Stop logging to flash for the selected nodes."},
    };
    for (const auto& [name, text] : samples) {
        // Fetched as plain wxWindow, so that buttons, text boxes and spin controls fit the same
        // loop.
        EXPECT_EQ(Get<wxWindow>(name).GetToolTipText(), text) << name;
    }
    // The export settings button shows its icon, greyed while disabled.
    auto& exportSettings = Get<wxButton>("config_logging_file_convert_settings");
    EXPECT_TRUE(exportSettings.GetBitmap().IsOk());
    EXPECT_TRUE(exportSettings.GetBitmapDisabled().IsOk());
}

// The parameter is the page to show, 0 for the file page and 1 for the flash page.
class LoggingScreenshot : public LoggingShell, public testing::WithParamInterface<unsigned> {};

// One page per dialog: a second shot of the same window shows the first one's pixels.
TEST_P(LoggingScreenshot, OfThePage)
{
    Select("/dev/ttyUSB0", true);
    // The tool bar paints itself: after its second paint the window's first
    // frame has reached the screen.
    int paints = 0;
    // Counts the paints and passes each on: without Skip the tool bar's own handler would not run
    // and the bar would stay unpainted.
    Toolbar().Bind(wxEVT_PAINT, [&paints](wxPaintEvent& event) {
        ++paints;
        event.Skip();
    });
    Dialog().ShowTab(GetParam());
    PumpUntil([&paints] { return paints >= 1; }, std::chrono::seconds(10));
    // Asks for the second paint, which might not come by itself once the window stands still.
    Toolbar().Refresh();
    PumpUntil([&paints] { return paints >= 2; }, std::chrono::seconds(10));
    const wxString path = SaveScreenshot(&Dialog(), GetParam() == 0 ? "LoggingDialogFile" : "LoggingDialogFlash");
    EXPECT_TRUE(wxFileExists(path)) << path;
}

INSTANTIATE_TEST_SUITE_P(Pages, LoggingScreenshot, testing::Values(0U, 1U));

}  // namespace
}  // namespace studio::test
