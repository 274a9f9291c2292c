// The replay window's settings: what it shows, what it stores, and how it
// complains, on the scripted library.
#include <gtest/gtest.h>

#include <wx/gauge.h>
#include <wx/notebook.h>

#include "wx/files/ReplayWindowFixture.h"

namespace studio::test {
namespace {

// The product 200 x 60 would be 12000, so a text event handled during construction would overwrite
// the stored 1000. Finding 1000 in the config, the slider and the label proves that filling the
// controls stores nothing.
TEST_F(ReplayWindow, ConstructionShowsTheStoredValuesWithoutStoringThem)
{
    settings.replaySamplingRate = 200;
    settings.replayNrOfNodes = 60;
    settings.replaySamplesPerSec = 1000;
    Open();
    EXPECT_EQ(Get<wxComboBox>("replay_sampling_frequency").GetValue(), "200");
    EXPECT_EQ(Get<wxComboBox>("replay_nr_of_nodes").GetValue(), "60");
    // The two combo boxes' text events came while the window was being built.
    EXPECT_EQ(frame->GetConfig().replaySamplesPerSec, 1000U);
    // The slider follows the stored samples per second, not rate times node count; 12000 would
    // have put it at its top position, 10001.
    EXPECT_EQ(Get<wxSlider>("replay_interval").GetValue(), 1000);
    EXPECT_EQ(IntervalLabel(), "Read Interval\n1000 samples/s");
    EXPECT_TRUE(dialog->IsRealTime());
    EXPECT_EQ(Get<wxNotebook>("replay_notebook").GetSelection(), 0);
}

// With the placeholder gone from the layout, construction logs a debug message and connects no
// handlers. Type still raises a text event, so a stored rate that stays at the 200 from SetUp
// shows that nobody listens.
TEST_F(ReplayWindow, WithoutItsPlaceholderTheWindowBindsNothing)
{
    WithLayoutWithout("replay_infobar_placeholder_bottom", D(), [this] { Open(); });
    EXPECT_TRUE(Logged(LOGLEVEL_DEBUG, "Replay: Constructor resource unavailable"));
    Type("replay_sampling_frequency", "300");
    EXPECT_EQ(frame->GetConfig().replaySamplingRate, 200U) << "setting changes stay ignored";
}

// A mode query that can't find its radio button answers real time rather than failing, and leaves
// a debug message.
TEST_F(ReplayWindow, WithoutTheRealTimeButtonTheModeIsRealTime)
{
    WithLayoutWithout("replay_select_realtime", D(), [this] { Open(); });
    EXPECT_TRUE(dialog->IsRealTime());
    EXPECT_TRUE(Logged(LOGLEVEL_DEBUG, "Replay: IsRealTime resource unavailable"));
}

// ChangeValue raises no text event, so the wrong values reach the validation only through
// SaveSettings. All fields are checked before the save is refused: the bar lists path, rate and
// node count in that order, one per line, and a node count of 0 counts as wrong.
TEST_F(ReplayWindow, EveryWrongFieldIsNamedOnItsOwnLineAndNothingIsStored)
{
    Open();
    SetPath("");
    Get<wxComboBox>("replay_sampling_frequency").ChangeValue("abc");
    Get<wxComboBox>("replay_nr_of_nodes").ChangeValue("0");
    EXPECT_FALSE(dialog->SaveSettings(false, true));
    EXPECT_EQ(dialog->GetInfoBarText(), "File does not exists!\nInvalid sampling rate!\nInvalid number of nodes!");
    EXPECT_EQ(dialog->GetInfoBarFlags(), wxICON_ERROR);
    EXPECT_TRUE(Red("replay_logfile_textbox"));
    EXPECT_TRUE(Red("replay_sampling_frequency"));
    EXPECT_TRUE(Red("replay_nr_of_nodes"));
    EXPECT_EQ(frame->GetConfig().replayLogfile, "logfile.tvlog");
    EXPECT_EQ(frame->GetConfig().replaySamplingRate, 200U);

    // A save with valid values must also undo the traces of the failed one: the bar text goes, the
    // red backgrounds go, and the path is now stored.
    SetPath(Touch("a.tvlog"));
    Get<wxComboBox>("replay_sampling_frequency").ChangeValue("100");
    Get<wxComboBox>("replay_nr_of_nodes").ChangeValue("2");
    EXPECT_TRUE(dialog->SaveSettings(false, false));
    EXPECT_TRUE(dialog->GetInfoBarText().empty());
    EXPECT_FALSE(Red("replay_logfile_textbox"));
    EXPECT_FALSE(Red("replay_sampling_frequency"));
    EXPECT_FALSE(Red("replay_nr_of_nodes"));
    EXPECT_EQ(frame->GetConfig().replayLogfile, PathOf("a.tvlog"));
}

// What typing a rate and a node count stores and shows.
struct RateCase {
    const char* rate;
    const char* nodes;
    // When false, only the message and the untouched samples per second are checked; the numbers
    // and the label of the row play no part.
    bool valid;
    // Expected stored product, limited to 2147483647: 100000 x 100000 would be 10000000000.
    unsigned samplesPerSec;
    // Position 10001 is the top of the slider and stands for each larger product as well, so 12000
    // and 1000000 both land there while the config keeps the real number.
    int slider;
    // UTF-8 text. The infinity sign replaces the number somewhere above 1000000: that value is
    // still written out, 1001000 is not.
    const char* label;
    // Compared for refused rows only.
    const char* message;
};

TEST_F(ReplayWindow, RateTimesCountBecomesTheSamplesPerSecond)
{
    // The rows cover a plain product, a value low on the slider, the product limit, both sides of
    // the label's switch to infinity, and input that must be refused. 4294967296 is 2 to the power
    // of 32, which would become 0 in 32 bits; a sign or a trailing letter is refused too.
    const RateCase cases[] = {
        {"200", "60", true, 12000, 10001, "Read Interval\n12000 samples/s", ""},
        {"3", "1", true, 3, 3, "Read Interval\n3 samples/s", ""},
        {"100000", "100000", true, 2147483647, 10001, "Read Interval\n\u221E samples/s", ""},
        {"1000", "1000", true, 1000000, 10001, "Read Interval\n1000000 samples/s", ""},
        {"1001", "1000", true, 1001000, 10001, "Read Interval\n\u221E samples/s", ""},
        // Above 32 bits it would be stored wrapped.
        {"4294967296", "1", false, 0, 0, "", "Invalid sampling rate!"},
        {"1", "4294967296", false, 0, 0, "", "Invalid number of nodes!"},
        {"-5", "1", false, 0, 0, "", "Invalid sampling rate!"},
        {"12x", "1", false, 0, 0, "", "Invalid sampling rate!"},
    };
    for (const RateCase& c : cases) {
        SCOPED_TRACE(std::string(c.rate) + " x " + c.nodes);
        // Each row starts from 1000, so a refused row can be told from one that stored something.
        // On the first pass there is no frame yet and the settings are enough; later the config of
        // the existing frame has to be reset as well.
        settings.replaySamplesPerSec = 1000;
        if (frame != nullptr) {
            frame->GetConfig().replaySamplesPerSec = 1000;
        }
        Open();
        // The file must exist, or the bar would also complain about the path and the exact
        // comparison with one message would fail.
        SetPath(Touch("a.tvlog"));
        // The node count is set silently first, so the single event of the rate box finds both
        // values in place. That event validates both boxes, which is why a wrong node count is
        // reported although only the rate was typed.
        Get<wxComboBox>("replay_nr_of_nodes").ChangeValue(c.nodes);
        Type("replay_sampling_frequency", c.rate);
        if (!c.valid) {
            EXPECT_EQ(dialog->GetInfoBarText(), c.message);
            EXPECT_EQ(frame->GetConfig().replaySamplesPerSec, 1000U);
            continue;
        }
        EXPECT_EQ(frame->GetConfig().replaySamplesPerSec, c.samplesPerSec);
        EXPECT_EQ(Get<wxSlider>("replay_interval").GetValue(), c.slider);
        EXPECT_EQ(IntervalLabel(), wxString::FromUTF8(c.label));
        EXPECT_EQ(frame->GetConfig().replaySamplingRate, static_cast<unsigned>(std::stoul(c.rate)));
        EXPECT_EQ(frame->GetConfig().replayNrOfNodes, static_cast<unsigned>(std::stoul(c.nodes)));
    }
}

TEST_F(ReplayWindow, TheSliderStoresItsPositionAndItsTopMeansAsFastAsPossible)
{
    Open();
    SetPath(Touch("a.tvlog"));
    MoveSlider(500);
    EXPECT_EQ(frame->GetConfig().replaySamplesPerSec, 500U);
    EXPECT_EQ(IntervalLabel(), "Read Interval\n500 samples/s");
    // The top position is stored as 0, not as 10001, and shown as infinity. A typed product beyond
    // the slider's range differs: it puts the slider at the top too but is stored as its own
    // number.
    MoveSlider(10001);
    EXPECT_EQ(frame->GetConfig().replaySamplesPerSec, 0U);
    EXPECT_EQ(IntervalLabel(), wxString::FromUTF8("Read Interval\n\u221E samples/s"));
}

TEST_F(ReplayWindow, TheHardwareChoiceServesCsvLogsOnly)
{
    settings.replayHardwareType = 4;
    const wxString csv = Touch("b.csv");
    settings.replayLogfile = csv;
    Open();
    auto& choice = Get<wxChoice>("replay_hardware");
    EXPECT_EQ(choice.GetSelection(), 4);
    EXPECT_TRUE(choice.IsEnabled());
    EXPECT_TRUE(Get<wxCheckBox>("replay_rewrite_log").IsEnabled());
    // The config holds the index in the choice, not the hardware type itself: index 4 gives type
    // 64.
    EXPECT_EQ(dialog->GetHardwareType(), 64U);

    // SetPath raises no event, so the window keeps its CSV state until the path is saved and the
    // controls are refreshed.
    SetPath(Touch("a.tvlog"));
    ASSERT_TRUE(dialog->SaveSettings(false, false));
    dialog->UpdateGUIItems();
    EXPECT_EQ(choice.GetSelection(), 5);
    EXPECT_FALSE(choice.IsEnabled());
    EXPECT_FALSE(Get<wxCheckBox>("replay_rewrite_log").IsEnabled());
    // The choice now shows entry 5, which is for display only. If a save copied the selection into
    // the config, the user's index 4 would be lost; repeated saves check that it survives until
    // the next CSV log.
    for (int save = 0; save < 3; ++save) {
        EXPECT_TRUE(dialog->SaveSettings(false, false));
    }
    EXPECT_EQ(frame->GetConfig().replayHardwareType, 4U);
}

TEST_F(ReplayWindow, AStoredIndexPastTheChoiceIsNotSelected)
{
    settings.replayHardwareType = 7;
    settings.replayLogfile = Touch("b.csv");
    Open();
    // An index without an entry leaves the choice empty, yet the hardware type still has a defined
    // answer, 11.
    EXPECT_EQ(Get<wxChoice>("replay_hardware").GetSelection(), wxNOT_FOUND);
    EXPECT_EQ(dialog->GetHardwareType(), 11U);
}

TEST_F(ReplayWindow, NodesOfACsvLogWithoutIdentityTakeTheChosenHardware)
{
    settings.replayHardwareType = 4;
    settings.replayLogfile = Touch("b.csv");
    Open();
    // For a CSV log the number asked for comes back as the serial number, and the hardware comes
    // from the stored index, 4 giving 64.
    tavorin::DeviceInfo info = dialog->GetDeviceInfo(3);
    EXPECT_EQ(info.serialNr, 3U);
    EXPECT_EQ(static_cast<unsigned>(info.hardwareID), 64U);

    // Only the config changes here, not the control, so the new answer shows that the index is
    // read from the config at each call. The log's kind is looked up the same way: with a .tvlog
    // path both values are 0.
    frame->GetConfig().replayHardwareType = 7;
    EXPECT_EQ(static_cast<unsigned>(dialog->GetDeviceInfo(3).hardwareID), 11U);

    frame->GetConfig().replayLogfile = Touch("a.tvlog");
    info = dialog->GetDeviceInfo(3);
    EXPECT_EQ(info.serialNr, 0U);
    EXPECT_EQ(static_cast<unsigned>(info.hardwareID), 0U);
}

TEST_F(ReplayWindow, TooltipsFollowTheTableAndTheStartButtonTheState)
{
    Open();
    const std::pair<const char*, const char*> tips[] = {
        {"replay_logfile_textbox", "Select a logfile to replay."},
        {"replay_logfile_button", "Browse the filesystem."},
        {"replay_hardware",
         "CSV only: Select the hardware type of the nodes used for the logfile (used for tracker)."},
        {"replay_sampling_frequency", "Update Read Interval to match this sampling rate."},
        {"replay_nr_of_nodes", "Update Read Interval to match this number of nodes."},
        {"replay_interval", "Number of samples to read per second."},
        {"replay_rewrite_log",
         "CSV only: Rewrite the logfile to a new file, adding '-replay' to the end of the filename.\n"
         "Orientation (quaternions and Euler angles) is recalculated and added to the file)."},
        {"replay_button_start", "Start a replay."},
        {"replay_button_stop", "Stop the current replay."},
        {"replay_button_close", "Close this dialog."},
        {"replay_analysis_button_plot", "Show a plot with the results."},
        {"replay_analysis_button_clear", "Clear the results area and all collected information."},
        {"replay_analysis_show_rollbacks", "Show rollbacks during analysis."},
        {"replay_analysis_show_duplicates", "Show duplicate timestamps during analysis."},
        {"replay_analysis_show_gaps", "Show gaps during analysis."},
        {"replay_analysis_enable_plots", "After analysis, show all the sample data in the plots."},
    };
    for (const auto& [name, tip] : tips) {
        EXPECT_EQ(dialog->FindWindow(name)->GetToolTipText(), tip) << name;
    }
    SetPath(Touch("a.tvlog"));
    auto& start = Get<wxButton>("replay_button_start");
    // Three presses in a row start, pause and resume. Label and tooltip name what the next press
    // will do, so a running replay reads Pause.
    const std::pair<const char*, const char*> looks[] = {
        {"Pause", "Pause the current replay."}, {"Resume", "Resume the current replay."},
        {"Pause", "Pause the current replay."}};
    for (const auto& [label, tip] : looks) {
        Press("replay_button_start");
        EXPECT_EQ(start.GetLabel(), label);
        EXPECT_EQ(start.GetToolTipText(), tip);
    }
    Press("replay_button_stop");
    EXPECT_EQ(start.GetLabel(), "Start");
    EXPECT_EQ(start.GetToolTipText(), "Start a replay.");
}

TEST_F(ReplayWindow, TheModeButtonsTurnTheNotebookPage)
{
    Open();
    // Page 0 belongs to real time and page 1 to analysis; the button's event must turn the page,
    // as SelectMode itself doesn't touch the notebook.
    SelectMode(false);
    EXPECT_FALSE(dialog->IsRealTime());
    EXPECT_EQ(Get<wxNotebook>("replay_notebook").GetSelection(), 1);
    SelectMode(true);
    EXPECT_EQ(Get<wxNotebook>("replay_notebook").GetSelection(), 0);
}

TEST_F(ReplayWindow, BrowsingOffersLogsAndStoresTheChoice)
{
    settings.replayLogfile = Touch("a.tvlog");
    Open();
    const wxString chosen = Touch("b.csv");
    FileChooserOffer offer;
    {
        // The answer has to be in place before the press, because the chooser is modal and the
        // press returns only after it has been answered.
        ModalAnswers answers;
        answers.Expect(FileChooserAnswer(chosen, &offer));
        Press("replay_logfile_button");
    }
    EXPECT_EQ(offer.title, "Open file...");
    EXPECT_EQ(offer.wildcard, "Tavorin Log File (*.tvlog;*.csv*)|*.tvlog;*.csv*|All Files (*.*)|*.*");
    EXPECT_EQ(Get<wxTextCtrl>("replay_logfile_textbox").GetValue(), chosen);
    EXPECT_FALSE(Red("replay_logfile_textbox"));
    EXPECT_EQ(frame->GetConfig().replayLogfile, chosen);
    EXPECT_TRUE(Get<wxChoice>("replay_hardware").IsEnabled()) << "refreshed for the CSV log";

    // Cancelled: the field's text is still validated and the window refreshed.
    SetPath(PathOf("gone.tvlog"));
    {
        ModalAnswers answers;
        answers.Expect(FileChooserAnswer("", &offer));
        Press("replay_logfile_button");
    }
    // gone.tvlog was never created, so validation refuses it and the path stored by the first
    // browse stays.
    EXPECT_EQ(dialog->GetInfoBarText(), "File does not exists!");
    EXPECT_EQ(frame->GetConfig().replayLogfile, chosen);
}

TEST_F(ReplayWindow, AnyAnalysisBoxStoresAllFour)
{
    Open();
    auto& gaps = Get<wxCheckBox>("replay_analysis_show_gaps");
    // SetValue on a check box raises no event, so these two changes go unnoticed until the click
    // on the gaps box. Its handler must therefore read all four boxes; storing just its own would
    // leave rollbacks on and plots off.
    Get<wxCheckBox>("replay_analysis_show_rollbacks").SetValue(false);
    Get<wxCheckBox>("replay_analysis_enable_plots").SetValue(true);
    ClickBox(gaps);
    const TavorinStudioConfig& stored = frame->GetConfig();
    EXPECT_FALSE(stored.replayShowRollbacks);
    EXPECT_TRUE(stored.replayShowDuplicates);
    EXPECT_FALSE(stored.replayShowGaps);
    EXPECT_TRUE(stored.replayEnableAnalysisPlots);
    // The analysis options follow the same boxes; the plots box appears there as keepSamples.
    EXPECT_FALSE(dialog->GetAnalysisOptions().showGaps);
    EXPECT_TRUE(dialog->GetAnalysisOptions().keepSamples);
}

}  // namespace
}  // namespace studio::test
