// The logging dialog's "Log to File" page: settings loaded, validated and
// stored, the compression suffix, the controls' states, the start button,
// the file dialog and connection updates.
#include <gtest/gtest.h>

#include <algorithm>

#include <wx/button.h>
#include <wx/filedlg.h>
#include <wx/infobar.h>

#include "dll/LogSettings.h"
#include "wx/transfers/LoggingDialogFixture.h"

namespace studio::test {
namespace {

// Drives the page's controls, or the settings behind them, in a live dialog and compares what
// comes out at the other end. A store carries control values into the shared settings object, a
// load or connection update carries them back, and typing or clicking changes the enabled states
// in between. Settings that the opening page must show are changed before the first Dialog() or
// Select() call, because that call builds the dialog. Tables of cases cover suffixes, refusals,
// control states and user modes, and the journal counts calls that reach the main window.
const wxColour kLoggingDialogFilePageRed(255, 0, 0);

class LoggingFilePage : public LoggingDialogTest {
protected:
    wxString Tmp() const { return wxString(layoutFolder.Path().string()); }
    wxChoice& Compression() { return Choice("config_logging_file_compression"); }
    wxTextCtrl& Interval() { return Text("config_logging_file_interval"); }
    // Counts exact matches since the last Clear(), so a test clears the journal right before the
    // call it measures.
    size_t Journaled(const std::string& entry)
    {
        const std::vector<std::string> entries = JournalEntries();
        return static_cast<size_t>(std::count(entries.begin(), entries.end(), entry));
    }
};

// Runs a round trip from controls to settings and back. Name and compression are two controls but
// one stored string, so the load has to split off what the store joined.
TEST_F(LoggingFilePage, StoredNameCarriesTheSuffixThatTheLoadedPageShowsInTheChoice)
{
    Dialog();
    EXPECT_EQ(Journaled("TavorinStudio::OnLogTimerSelect()"), 0U) << "not from inside its constructor";
    CallJournal::Get().Clear();
    NameBox().SetValue(Tmp() + "/run.tvlog");
    Compression().SetSelection(1);
    Box("config_logging_file_use_timer").SetValue(true);
    SetTime("file", 1, 2, 3);
    // With the box unchecked the unreadable interval does not block the store; "12abc" ends up as
    // 0 in the settings and as "0" after the load.
    Box("config_logging_file_interval_enable").SetValue(false);
    Interval().ChangeValue("12abc");
    Choice("config_logging_file_interval_type").SetSelection(0);
    Choice("config_logging_file_exist_behaviour").SetStringSelection("Date (UTC) in Filename");
    Text("config_logging_file_description").ChangeValue("bench run, second try");

    ASSERT_TRUE(Dialog().StoreLoggingSettings());
    EXPECT_EQ(settings.loggingDest, Tmp() + "/run.tvlog.gz");
    EXPECT_TRUE(settings.loggingUseTimer);
    // 1 hour, 2 minutes and 3 seconds give 3600 + 120 + 3 = 3723.
    EXPECT_EQ(settings.loggingTimerSeconds, 3723);
    EXPECT_FALSE(settings.loggingUseInterval);
    EXPECT_EQ(settings.loggingInterval, 0);
    EXPECT_EQ(settings.loggingIntervalType, 0);
    EXPECT_EQ(settings.loggingExists, 4U);
    EXPECT_EQ(settings.loggingDescription, "bench run, second try");
    EXPECT_EQ(Journaled("TavorinStudio::OnLogTimerSelect()"), 1U);

    // These controls are moved away from the stored values so that the checks below can pass only
    // through the load.
    NameBox().SetValue("elsewhere.csv");
    Compression().SetSelection(0);
    SetTime("file", 0, 0, 0);
    CallJournal::Get().Clear();
    ASSERT_TRUE(Dialog().LoadLoggingSettings());
    EXPECT_EQ(NameBox().GetValue(), Tmp() + "/run.tvlog");
    EXPECT_EQ(Compression().GetSelection(), 1);
    EXPECT_EQ(Get<wxSpinCtrl>("config_logging_file_timer_hour").GetValue(), 1);
    EXPECT_EQ(Get<wxSpinCtrl>("config_logging_file_timer_min").GetValue(), 2);
    EXPECT_EQ(Get<wxSpinCtrl>("config_logging_file_timer_sec").GetValue(), 3);
    EXPECT_EQ(Interval().GetValue(), "0");
    EXPECT_EQ(Choice("config_logging_file_exist_behaviour").GetStringSelection(), "Date (UTC) in Filename");
    EXPECT_EQ(Journaled("TavorinStudio::OnLogTimerSelect()"), 1U) << "the drop-down follows the load";
}

// One call of ParseCompression: the choice's entry beforehand, whether a suffix is taken off or
// put on, and the name and entry expected afterwards. In the table, entry 0 means no suffix, 1 is
// .gz, 2 is .bz2 and 3 is .Z.
struct CompressionCase {
    const char* name;
    int before;
    bool strip;
    const char* after;
    int selection;
};

class LoggingCompression : public LoggingFilePage, public testing::WithParamInterface<CompressionCase> {};

TEST_P(LoggingCompression, SuffixAndChoiceAreReconciled)
{
    const CompressionCase& given = GetParam();
    Compression().SetSelection(given.before);
    wxString name = given.name;
    Dialog().ParseCompression(name, given.strip);
    EXPECT_EQ(name, given.after);
    EXPECT_EQ(Compression().GetSelection(), given.selection);
}

// A suffix already in the name wins over the choice: "x.bz2" with entry 0 stays as it is and moves
// the choice to 2. Without one, the choice decides: "a.tvlog" with entry 3 becomes "a.tvlog.Z". In
// "/data/v1.2/run" the dot belongs to a folder, so ".bz2" is still appended.
INSTANTIATE_TEST_SUITE_P(Names, LoggingCompression,
                         testing::Values(CompressionCase{"run.tvlog", 1, false, "run.tvlog.gz", 1},
                                         CompressionCase{"run.tvlog.gz", 0, true, "run.tvlog", 1},
                                         CompressionCase{"x.bz2", 0, false, "x.bz2", 2},
                                         CompressionCase{"a.Z", 0, true, "a", 3},
                                         CompressionCase{"a.tvlog", 3, false, "a.tvlog.Z", 3},
                                         CompressionCase{"a.tvlog", 0, false, "a.tvlog", 0},
                                         CompressionCase{"/data/v1.2/run", 2, false, "/data/v1.2/run.bz2", 2}));

// The message is the complete info bar text, with a line break between errors. The timer error
// turns neither text box red.
struct ValidationCase {
    const char* name;  // "<tmp>" stands for a folder that exists
    bool timerOn;
    const char* interval;  // nullptr: the interval box stays unchecked
    const char* message;
    bool nameRed;
    bool intervalRed;
};

class LoggingValidation : public LoggingFilePage, public testing::WithParamInterface<ValidationCase> {};

// Starts from recognisable settings and checks that a refused store leaves all three as they were,
// including those whose own input was acceptable.
TEST_P(LoggingValidation, RefusesWithItsLinesAndStoresNothing)
{
    const ValidationCase& given = GetParam();
    settings.loggingDest = "kept.tvlog";
    settings.loggingTimerSeconds = 77;
    settings.loggingInterval = 300;
    Dialog();
    wxString name = given.name;
    name.Replace("<tmp>", Tmp());
    NameBox().SetValue(name);
    Box("config_logging_file_use_timer").SetValue(given.timerOn);
    // The time is zero in each case, which counts as an error only where the case turns the timer
    // on.
    SetTime("file", 0, 0, 0);
    Box("config_logging_file_interval_enable").SetValue(given.interval != nullptr);
    // A null pointer must not reach the text conversion, so it becomes an empty text; the box is
    // unchecked then and the text goes unjudged.
    Interval().ChangeValue(given.interval != nullptr ? given.interval : "");

    EXPECT_FALSE(Dialog().StoreLoggingSettings());
    EXPECT_EQ(Dialog().GetInfoBarText(), given.message);
    EXPECT_EQ(Dialog().GetInfoBarFlags(), 512);
    EXPECT_TRUE(Dialog().GetInfoBar()->IsShown());
    EXPECT_EQ(NameBox().GetBackgroundColour() == kLoggingDialogFilePageRed, given.nameRed);
    EXPECT_EQ(Interval().GetBackgroundColour() == kLoggingDialogFilePageRed, given.intervalRed);
    EXPECT_EQ(settings.loggingDest, "kept.tvlog");
    EXPECT_EQ(settings.loggingTimerSeconds, 77);
    EXPECT_EQ(settings.loggingInterval, 300);
}

// "abc." and a path ending in a slash both count as having no file name. An interval is judged as
// a whole: "12abc" is refused rather than read as 12, and so are "0" and an empty text. The last
// row breaks three rules at once and gets three lines, so checking goes on after the first error.
INSTANTIATE_TEST_SUITE_P(
    Inputs, LoggingValidation,
    testing::Values(
        ValidationCase{"abc.", false, nullptr, "Empty filename!", true, false},
        ValidationCase{"<tmp>/", false, nullptr, "Empty filename!", true, false},
        ValidationCase{"a*b.tvlog", false, nullptr, "Invalid character(s) in filename!", true, false},
        ValidationCase{"<tmp>/a?b.tvlog", false, nullptr, "Invalid character(s) in filename!", true, false},
        ValidationCase{"/nonexistent/x.tvlog", false, nullptr, "Directory does not exist!", true, false},
        ValidationCase{"<tmp>/run.tvlog", true, nullptr, "A minimum timer duration of 1 second is required!", false,
                       false},
        ValidationCase{"<tmp>/run.tvlog", false, "", "Invalid value!", false, true},
        ValidationCase{"<tmp>/run.tvlog", false, "0", "Invalid value!", false, true},
        ValidationCase{"<tmp>/run.tvlog", false, "12abc", "Invalid value!", false, true},
        ValidationCase{"abc.", true, "",
                       "Empty filename!\nA minimum timer duration of 1 second is required!\nInvalid value!", true,
                       true}));

// Forces a refusal first, then corrects both inputs in the same dialog, so the second store has a
// shown bar and two red boxes to clean up.
TEST_F(LoggingFilePage, ValidStoreDismissesTheInfoBarAndRestoresTheBackgrounds)
{
    // Splitting is offered only without filling and export.
    settings.loggingFillLoss = false;
    settings.loggingConvert = false;
    Dialog();
    // The normal colours depend on the platform's theme, so they are read before anything turns
    // red.
    const wxColour plainName = NameBox().GetBackgroundColour();
    const wxColour plainInterval = Interval().GetBackgroundColour();
    NameBox().SetValue("abc.");
    Click("config_logging_file_interval_enable");
    Interval().ChangeValue("0");
    ASSERT_FALSE(Dialog().StoreLoggingSettings());

    NameBox().SetValue(Tmp() + "/run.tvlog");
    Interval().ChangeValue("50");
    ASSERT_TRUE(Dialog().StoreLoggingSettings());
    EXPECT_FALSE(Dialog().GetInfoBar()->IsShown());
    EXPECT_EQ(Dialog().GetInfoBarText(), "");
    EXPECT_EQ(NameBox().GetBackgroundColour(), plainName);
    EXPECT_EQ(Interval().GetBackgroundColour(), plainInterval);
    EXPECT_TRUE(settings.loggingUseInterval);
    EXPECT_EQ(settings.loggingInterval, 50);
}

// A name without a folder passes the folder check and is stored as typed, not expanded to a full
// path.
TEST_F(LoggingFilePage, BareNameIsCheckedAgainstTheWorkingDirectory)
{
    tavorin::test::TempDir working(true);
    Dialog();
    NameBox().SetValue("logfile.tvlog");
    ASSERT_TRUE(Dialog().StoreLoggingSettings()) << Dialog().GetInfoBarText();
    EXPECT_EQ(settings.loggingDest, "logfile.tvlog");
}

struct StateCase {
    const char* name;
    bool fillLoss;
    bool convert;
    bool useInterval;
    // Enabled, checked: fill-loss, convert, interval, start-flash.
    bool states[4][2];
    bool intervalPanel;
};

class LoggingControlStates : public LoggingFilePage, public testing::WithParamInterface<StateCase> {};

TEST_P(LoggingControlStates, FollowTheTypedNameAndTheSettings)
{
    const StateCase& given = GetParam();
    settings.loggingFillLoss = given.fillLoss;
    settings.loggingConvert = given.convert;
    settings.loggingStartFlash = false;
    settings.loggingUseInterval = given.useInterval;
    // The dialog opens with a different name, so the expected states have to come from the name
    // typed later.
    settings.loggingDest = "start.mat";
    Select("/dev/ttyUSB0", true);
    // Typing alone updates the states.
    NameBox().SetValue(given.name);
    // The order must match the rows of StateCase::states, since the index pairs them.
    const char* const boxes[] = {"config_logging_file_fill_loss", "config_logging_file_convert",
                                 "config_logging_file_interval_enable", "config_logging_file_start_flash"};
    for (size_t index = 0; index < 4; ++index) {
        EXPECT_EQ(Box(boxes[index]).IsEnabled(), given.states[index][0]) << boxes[index];
        EXPECT_EQ(Box(boxes[index]).IsChecked(), given.states[index][1]) << boxes[index];
    }
    EXPECT_EQ(Get<wxWindow>("config_logging_file_interval_panel").IsEnabled(), given.intervalPanel);
}

// For "run.csv" the filling and conversion boxes are disabled and unchecked although both settings
// are true. For "run.tvlog" with both on, the flash box is checked but locked while its own
// setting is false, because filling forces it, and splitting is unavailable. With both off,
// splitting can be used, and its panel is enabled because the interval setting is on.
INSTANTIATE_TEST_SUITE_P(
    Names, LoggingControlStates,
    testing::Values(
        StateCase{"run.csv", true, true, false, {{false, false}, {false, false}, {false, false}, {true, false}}, false},
        StateCase{"run.tvlog", true, true, false, {{true, true}, {true, true}, {false, false}, {false, true}}, false},
        StateCase{"run.tvlog", false, false, true, {{true, false}, {true, false}, {true, true}, {true, false}}, true}));

TEST_F(LoggingFilePage, WhileLoggingTheSettingsFreezeButTheFollowUpBoxesStay)
{
    settings.loggingFillLoss = true;
    Select("/dev/ttyUSB0", true);
    Dialog().SetLoggingState("/dev/ttyUSB0", true, false);
    NameBox().SetValue("run.tvlog");
    Dialog().UpdateButtons(false);
    for (const char* frozen : {"config_logging_file_filename_textbox", "config_logging_file_filename_button",
                               "config_logging_file_compression", "config_logging_file_exist_behaviour",
                               "config_logging_file_use_timer", "config_logging_file_timer_panel",
                               "config_logging_file_save", "config_logging_file_start_flash"}) {
        EXPECT_FALSE(Get<wxWindow>(frozen).IsEnabled()) << frozen;
    }
    EXPECT_TRUE(Box("config_logging_file_fill_loss").IsEnabled());
    EXPECT_TRUE(Box("config_logging_file_convert").IsEnabled());
    // The description is read-only rather than disabled, so enabled and editable have to be
    // checked separately.
    EXPECT_TRUE(Text("config_logging_file_description").IsEnabled());
    EXPECT_FALSE(Text("config_logging_file_description").IsEditable());
    EXPECT_EQ(Get<wxButton>("config_logging_file_start").GetLabel(), "Stop");
    EXPECT_EQ(Get<wxButton>("config_logging_file_start").GetToolTipText(), "Stop logging to file.");
}

// The clicks build on each other: filling goes off, which releases the flash box; conversion goes
// off, which makes the interval box available; that box then enables its panel. Another order
// would click controls that are still disabled.
TEST_F(LoggingFilePage, BoxClicksAreStoredAtOnce)
{
    settings.loggingStartFlash = false;
    settings.loggingFillLoss = true;
    settings.loggingConvert = true;
    settings.loggingUseInterval = false;
    settings.loggingDest = "run.tvlog";
    Select("/dev/ttyUSB0", true);

    Click("config_logging_file_fill_loss");
    EXPECT_FALSE(settings.loggingFillLoss);
    EXPECT_TRUE(settings.loggingConvert);
    // No longer forced by filling, the flash box shows its own setting again.
    EXPECT_TRUE(Box("config_logging_file_start_flash").IsEnabled());
    EXPECT_FALSE(Box("config_logging_file_start_flash").IsChecked());

    Click("config_logging_file_start_flash");
    EXPECT_TRUE(settings.loggingStartFlash);

    Click("config_logging_file_convert");
    EXPECT_FALSE(settings.loggingConvert);
    ASSERT_TRUE(Box("config_logging_file_interval_enable").IsEnabled());
    EXPECT_FALSE(Get<wxWindow>("config_logging_file_interval_panel").IsEnabled());
    Click("config_logging_file_interval_enable");
    EXPECT_TRUE(settings.loggingUseInterval);
    EXPECT_TRUE(Get<wxWindow>("config_logging_file_interval_panel").IsEnabled());

    Click("config_logging_file_use_timer");
    EXPECT_TRUE(Get<wxWindow>("config_logging_file_timer_panel").IsEnabled());
    EXPECT_FALSE(settings.loggingUseTimer) << "the timer waits for the store";
}

// Goes through three stages: no connection, an open one and a closed one. A selected connection
// enables both pages, but the start button also needs it to be open.
TEST_F(LoggingFilePage, StartButtonAndPagesFollowTheSelectedConnection)
{
    Dialog();
    wxButton& start = Get<wxButton>("config_logging_file_start");
    EXPECT_FALSE(Book().GetPage(0)->IsEnabled());
    EXPECT_FALSE(Book().GetPage(1)->IsEnabled());
    EXPECT_FALSE(start.IsEnabled());

    Select("/dev/ttyUSB0", true);
    EXPECT_TRUE(Book().GetPage(0)->IsEnabled());
    EXPECT_TRUE(Book().GetPage(1)->IsEnabled());
    EXPECT_TRUE(start.IsEnabled());
    EXPECT_EQ(start.GetLabel(), "Start");
    EXPECT_EQ(start.GetToolTipText(), "Save and start logging to file.");

    Select("/dev/ttyUSB1", false);
    EXPECT_TRUE(Book().GetPage(0)->IsEnabled());
    EXPECT_FALSE(start.IsEnabled());
    EXPECT_EQ(start.GetLabel(), "Start");
}

TEST_F(LoggingFilePage, ConnectionUpdatesReloadThePageAndSetTheStartButton)
{
    Select("/dev/ttyUSB0", true);
    wxButton& start = Get<wxButton>("config_logging_file_start");
    settings.loggingDest = "/data/next.csv.gz";
    CallJournal::Get().Clear();
    Dialog().OnSerialUpdate("/dev/ttyUSB0", true, true, true);
    EXPECT_EQ(NameBox().GetValue(), "/data/next.csv");
    EXPECT_EQ(Compression().GetSelection(), 1);
    EXPECT_TRUE(start.IsEnabled());
    EXPECT_EQ(Journaled("TavorinStudio::UpdateToggleButtons()"), 2U);

    // The library reports the close before the settings forget the port.
    Dialog().OnSerialUpdate("/dev/ttyUSB0", false, true, true);
    // The port is still recorded as open here, so the disabled button can only come from the
    // update's own argument.
    EXPECT_FALSE(start.IsEnabled());
    // Another connection's close leaves the selected one's button.
    Dialog().OnSerialUpdate("/dev/ttyUSB9", false, true, true);
    // After the update for the other port the button follows the recorded state of the selected
    // one again, and that still says open.
    EXPECT_TRUE(start.IsEnabled());
}

// Answers the "Save as..." dialog with a path and notes what it offered.
class SaveAsAnswer : public wxExpectModalBase<wxFileDialog> {
public:
    // The three pointers are borrowed from the test and must outlive the dialog. The answer is
    // handed over as a temporary, so what it saw has to be written to variables outside it.
    SaveAsAnswer(const wxString& path, wxString* wildcard, wxString* title, int* filter)
        : m_path(path), m_wildcard(wildcard), m_title(title), m_filter(filter)
    {
    }

protected:
    // The method is const, so results leave through the pointers and not through members. The
    // offered values are read before the path is set, so they show the dialog as the page made it.
    int OnInvoked(wxFileDialog* dialog) const override
    {
        *m_wildcard = dialog->GetWildcard();
        *m_title = dialog->GetMessage();
        *m_filter = dialog->GetFilterIndex();
        dialog->SetPath(m_path);
        // The toolkit's chooser takes the folder in on its own time.
        PumpUntil([dialog] { return !dialog->GetPath().empty(); }, std::chrono::seconds(10));
        return wxID_OK;
    }

private:
    wxString m_path;
    wxString* m_wildcard;
    wxString* m_title;
    int* m_filter;
};

class LoggingFileDialog : public LoggingFilePage, public testing::WithParamInterface<int> {};

TEST_P(LoggingFileDialog, OffersTheLibrarysFormatsAndTakesThePath)
{
    // The expected wildcard has its own order, with CSV ahead of the log format, and leaves V3D
    // out in both modes.
    library->fileTypes = {tavorin::LOG_FILE_TVLOG, tavorin::LOG_FILE_CSV, tavorin::LOG_FILE_BVH,
                          tavorin::LOG_FILE_MAT, tavorin::LOG_FILE_V3D};
    settings.enableBVHformat = false;
    MakeFrame();
    frame->SetUserMode(GetParam());
    NameBox().SetValue(Tmp() + "/old.csv");
    ASSERT_TRUE(wxFileName::Mkdir(Tmp() + "/chosen"));
    // A refused store leaves the name box red; the chosen path clears it.
    NameBox().SetValue("abc.");
    Dialog().StoreLoggingSettings();
    ASSERT_EQ(NameBox().GetBackgroundColour(), kLoggingDialogFilePageRed);
    NameBox().SetValue(Tmp() + "/old.csv");

    wxString wildcard;
    wxString title;
    int filter = -1;
    {
        ModalAnswers answers;
        answers.Expect(SaveAsAnswer(Tmp() + "/chosen/new.tvlog", &wildcard, &title, &filter));
        PressButton(&Dialog(), "config_logging_file_filename_button");
    }
    const wxString rest = "CSV (Comma-Separated Values) File (*.csv)|*.csv;*.CSV|Tavorin Log File (*.tvlog)|"
                          "*.tvlog;*.TVLOG|MAT (Matlab) File (*.mat)|*.mat;*.MAT|All Files (*.*)|*.*";
    const wxString bvh = "BVH (Biovision Hierarchy) File (*.bvh)|*.bvh;*.BVH|";
    // With BVH switched off in the settings, only mode 2 still offers it, at the front. That
    // shifts CSV from entry 0 to entry 1, and the ".csv" of the old name must select it in both
    // modes.
    EXPECT_EQ(wildcard, GetParam() == 2 ? bvh + rest : rest);
    EXPECT_EQ(title, "Save as...");
    EXPECT_EQ(filter, GetParam() == 2 ? 1 : 0) << "the entry of the name's extension";
    EXPECT_EQ(NameBox().GetValue(), Tmp() + "/chosen/new.tvlog");
    EXPECT_NE(NameBox().GetBackgroundColour(), kLoggingDialogFilePageRed);
}

INSTANTIATE_TEST_SUITE_P(NoviceAndExpert, LoggingFileDialog, testing::Values(0, 2));

}  // namespace
}  // namespace studio::test
