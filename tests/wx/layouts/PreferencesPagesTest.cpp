// The Global, Graph, FFT and Advanced pages: what each control shows of
// the settings, what Apply stores and which calls it makes, in order.
#include <gtest/gtest.h>

#include <memory>

#include <wx/mimetype.h>
#include <wx/stdpaths.h>

#include "dll/DebugLog.h"
#include "wx/layouts/PreferencesFixture.h"
#include "wx/support/NumericLocale.h"

namespace studio::test {
namespace {

using PreferencesPages = PreferencesTest;

// ---- Global page ----

TEST_F(PreferencesPages, TheLegendSizeReappliesTheColoursOnlyWhenItChanges)
{
    // The box is unticked while the legend is 32 pixels high, so the click that follows asks for
    // the small one, which Apply stores as 16.
    EXPECT_FALSE(Ticked("config_global_small_legend")) << "32 pixels";
    Click("config_global_small_legend");
    ClearRecords();
    Dialog().ApplyGlobal();
    EXPECT_EQ(settings.legendBitmapSize, 16u);
    EXPECT_EQ(Noted("TavorinStudio::UpdateColours(0)"), 1u);
    // The second Apply finds 16 already stored. The records are not cleared in between, so a count
    // still at 1 means that it added no call of its own.
    Dialog().ApplyGlobal();
    EXPECT_EQ(Noted("TavorinStudio::UpdateColours(0)"), 1u);
}

TEST_F(PreferencesPages, TheDownSamplingLabelFollowsTheSliderAndTheSettingWaitsForApply)
{
    Slide("config_global_down_sampling", 7);
    EXPECT_EQ(Label("config_global_down_sampling_val"), "7");
    Slide("config_global_down_sampling", 12);
    EXPECT_EQ(Label("config_global_down_sampling_val"), "12");
    // Two moves of the slider have changed the label, yet the setting keeps the 1 it had before.
    // The 12 arrives with Apply, and the 7 in between is not stored at all.
    EXPECT_EQ(settings.plotUpdateDownSampling, 1u);
    Spin("config_global_statistics_period", 5);
    Spin("config_global_history", 300);
    ClearRecords();
    Apply();
    EXPECT_EQ(settings.plotUpdateDownSampling, 12u);
    EXPECT_EQ(settings.statsPeriod, 5u);
    EXPECT_EQ(settings.plotHistorySeconds, 300u);
    EXPECT_EQ(Noted("TavorinStudio::UpdateBufferSizes()"), 1u);
}

TEST_F(PreferencesPages, TheAppearanceChoiceIsDisabledAtTheSystemsAndApplyStoresThat)
{
    // A stored 2 is written to make the overwrite visible: the disabled choice shows entry 0 in
    // spite of it, and Apply then replaces the 2 with that 0.
    settings.appAppearance = 2;
    auto& choice = Find<wxChoice>("config_global_appearance");
    EXPECT_FALSE(choice.IsEnabled());
    EXPECT_EQ(choice.GetSelection(), 0);
    Apply();
    EXPECT_EQ(settings.appAppearance, 0u);
}

TEST_F(PreferencesPages, TheRegisterButtonRegistersOnceAndKeepsThePreference)
{
    settings.registerFileExt = false;
    Press("config_global_register_ext");
    // Pressing the button registers the extension straight away, without an Apply, and must not
    // switch on the stored preference, which was set to false above.
    EXPECT_FALSE(settings.registerFileExt);
    // The caller owns the wxFileType that the manager returns, hence the unique_ptr. The result is
    // null where the extension is unknown, so it is asserted before it is used.
    std::unique_ptr<wxFileType> type(wxTheMimeTypesManager->GetFileTypeFromExtension("tvlog"));
    ASSERT_NE(type, nullptr);
    wxString command;
    ASSERT_TRUE(type->GetOpenCommand(&command, wxFileType::MessageParameters(wxEmptyString)));
    // Just the start of the command is compared, the running program and its --file option,
    // because the file name passed in is empty and what follows depends on it.
    EXPECT_TRUE(command.StartsWith(wxStandardPaths::Get().GetExecutablePath() + " --file ")) << command;
}

// ---- Graph page ----

TEST_F(PreferencesPages, TheUpdateSpeedSliderShowsThePowerOfTwoAtOrBelowTheStoredInterval)
{
    // A row gives the stored interval, the slider position and label it must produce, and the
    // interval that Apply writes back. Position p stands for 25 * 2^p milliseconds. A stored 60
    // lies between 50 and 100, so it shows position 1 and is stored as 50 after Apply. 1000000
    // stops at the slider's last position, 6, which is 25 * 64 = 1600.
    struct Case {
        std::uint32_t stored;
        int position;
        const char* label;
        std::uint32_t applied;
    };
    // 0 and other values below 25 start at the slider's first position.
    const Case cases[] = {{50, 1, "50ms", 50}, {60, 1, "50ms", 50}, {200, 3, "200ms", 200},
                          {0, 0, "25ms", 25},  {24, 0, "25ms", 25}, {1000000, 6, "1600ms", 1600}};
    StartIn(2);
    for (const Case& one : cases) {
        SCOPED_TRACE(one.stored);
        settings.plotUpdateInterval = one.stored;
        // The setting is changed behind the dialog's back, so the dialog is rebuilt before its
        // slider and label are read for this row.
        Rebuild();
        EXPECT_EQ(Find<wxSlider>("config_graph_update_speed").GetValue(), one.position);
        EXPECT_EQ(Label("config_graph_update_speed_val"), one.label);
        Dialog().ApplyGraph();
        EXPECT_EQ(settings.plotUpdateInterval, one.applied);
    }
    Slide("config_graph_update_speed", 3);
    EXPECT_EQ(Label("config_graph_update_speed_val"), "200ms");
}

TEST_F(PreferencesPages, ApplyingTheGraphPageCallsTheMainWindowInOrder)
{
    // This value belongs to a choice on the FFT page, yet the graph page hands it on: it is the
    // first argument of SetAxisScales in the list below.
    settings.plotUpdateFFTlogaritmicFreq = true;
    // Starts as the opposite of what the gaps box is set to, so that the check for true at the end
    // proves that Apply wrote it.
    settings.plotLossAsGap = false;
    SetBox("config_graph_auto_scaling", false);
    SetBox("config_graph_grid_x", false);
    SetBox("config_graph_grid_y", true);
    SetBox("config_graph_gaps", true);
    Choose("config_graph_background", 2);
    Slide("config_graph_update_speed", 3);
    ClearRecords();
    Dialog().ApplyGraph();
    // The second argument of SetRendering follows this setting, whose value the test does not fix,
    // so the expected text is built from it.
    const bool threads = settings.multithreadRendering;
    // The whole list is compared, so a missing, additional or reordered call fails the test. The
    // 200 in the last call comes from slider position 3, as 25 * 2^3.
    EXPECT_EQ(FrameCalls(),
              (std::vector<std::string>{
                  "TavorinStudio::SetAutoScaleY(false)", "TavorinStudio::SetAxisScales(true, false, false)",
                  "TavorinStudio::SetPlotAppearance(2)", "TavorinStudio::SetAxisGrid(false, true)",
                  "TavorinStudio::SetRendering(200, " + std::string(threads ? "true" : "false") + ")"}));
    EXPECT_TRUE(settings.plotLossAsGap);
    EXPECT_EQ(settings.plotAppearance, 2u);
    EXPECT_TRUE(settings.yAxisGrid);
}

TEST_F(PreferencesPages, TheRendererIsAppliedOnlyWhenItOrTheAntiAliasingChanged)
{
    // The dialog is made before the records are cleared, so that calls from making it do not count
    // as calls of the first Apply.
    Dialog();
    ClearRecords();
    Dialog().ApplyGraph();
    const auto hardware = [] {
        std::size_t count = 0;
        for (const std::string& call : FrameCalls()) {
            // rfind with position 0 can match at the start of the text alone, which makes this a
            // test for the prefix. The arguments are left open, so a call counts whatever it
            // switches on or off.
            count += call.rfind("TavorinStudio::SetHardwareAcceleration(", 0) == 0 ? 1 : 0;
        }
        return count;
    };
    EXPECT_EQ(hardware(), 0u);
    Click("config_graph_antialiasing");
    Dialog().ApplyGraph();
    // The records still cover both Applies. The first, with nothing changed, added 0, so this 1
    // belongs to the Apply after the click.
    EXPECT_EQ(hardware(), 1u);
    EXPECT_EQ(settings.antiAliasing, Ticked("config_graph_antialiasing"));
}

TEST_F(PreferencesPages, UntickingMinutesGivesSecondsOnTheTimeAxes)
{
    // The box and the setting are opposites: ticked minutes means plotXaxisSeconds is false, so
    // unticking the box must store true.
    EXPECT_FALSE(settings.plotXaxisSeconds);
    EXPECT_TRUE(Ticked("config_graph_minutes_x"));
    Click("config_graph_minutes_x");
    Apply();
    EXPECT_TRUE(settings.plotXaxisSeconds);
    // The loop stays within the graph types and the 16 cells. Cells that show an FFT are passed
    // over, as the title concerns time axes.
    for (unsigned cell = 0; cell < settings.graphTypes.size() && cell < 16; ++cell) {
        if (settings.graphTypes[cell].valueFunction != tavorin::FUNCTION_FFT) {
            // An assertion rather than an expectation, since the next line dereferences the axis.
            ASSERT_NE(frame->GetPlotWindows()[cell]->GetLayerXAxis(), nullptr);
            EXPECT_EQ(frame->GetPlotWindows()[cell]->GetLayerXAxis()->name, "Time (s)") << "cell " << cell;
        }
    }
}

// ---- FFT page ----

TEST_F(PreferencesPages, TheIntervalMustBeAFiniteTenthOfASecondOrMore)
{
    struct Case {
        const char* text;
        std::uint32_t stored;  // 0: invalid
    };
    // The box holds seconds and the setting milliseconds. 0.0999 gives 99.9, which rounds up to
    // the least allowed 100, while 0.09 gives 90 and is refused. 5000000 would be 5000000000, more
    // than 32 bits can hold, and 4294967.295 is exactly the largest value that fits.
    const Case cases[] = {{"0.1", 100},
                          {"0.0999", 100},
                          {"2", 2000},
                          {"0.09", 0},
                          {"", 0},
                          {"abc", 0},
                          {"-1", 0},
                          {"nan", 0},
                          {"inf", 0},
                          {"5000000", 0},
                          {"4294967.295", 4294967295U}};
    for (const Case& one : cases) {
        SCOPED_TRACE(one.text);
        // The 500 and 12 are what a refused Apply must leave in place. No valid row stores 500,
        // and the power is moved to 8 below, so either outcome can be told from the other.
        settings.plotUpdateFFTinterval = 500;
        settings.plotUpdateFFTpower = 12;
        // Loads the page again from the settings just written, so that a row does not start from
        // the text the previous one typed.
        Dialog().RevertFFT();
        Find<wxSpinCtrl>("config_fft_power").SetValue(8);
        Type("config_fft_interval", one.text);
        Dialog().ApplyFFT();
        EXPECT_EQ(Red("config_fft_interval"), one.stored == 0);
        EXPECT_EQ(settings.plotUpdateFFTinterval, one.stored == 0 ? 500U : one.stored);
        EXPECT_EQ(settings.plotUpdateFFTpower, one.stored == 0 ? 12U : 8U) << "nothing of the page when invalid";
    }
}

TEST_F(PreferencesPages, TheAveragingMustBeAWholeNumberFromOneToAHundred)
{
    struct Case {
        const char* text;
        bool valid;
    };
    const Case cases[] = {{"1", true}, {"100", true}, {"0", false}, {"101", false}, {"-3", false}, {"2.5", false}};
    for (const Case& one : cases) {
        SCOPED_TRACE(one.text);
        settings.plotUpdateFFTaveraging = 1;
        settings.plotUpdateFFTremoveDC = true;
        Dialog().RevertFFT();
        // The click turns the box from true to false. The setting therefore stays true exactly
        // when the averaging is refused, which shows that a bad number holds back the page's other
        // values too.
        Click("config_fft_remove_dc");
        Type("config_fft_averaging", one.text);
        Dialog().ApplyFFT();
        EXPECT_EQ(Red("config_fft_averaging"), !one.valid);
        // The mark goes to the box at fault and not to its valid neighbour.
        EXPECT_FALSE(Red("config_fft_interval"));
        EXPECT_EQ(settings.plotUpdateFFTremoveDC, !one.valid);
    }
}

TEST_F(PreferencesPages, OnlyTheTransformsSettingsRestartTheFFT)
{
    Type("config_fft_interval", "1.0");
    ClearRecords();
    Apply();
    // The first count takes FFTInit with whatever arguments, the second takes this one call. Both
    // being 1 means a single restart with these values, where 1000 is the typed 1.0 second in
    // milliseconds.
    EXPECT_EQ(LibraryCalls("FFTInit"), 1u);
    EXPECT_EQ(LibraryCalls("FFTInit(12, 1000, 0, true)"), 1u);
    EXPECT_EQ(settings.plotUpdateFFTinterval, 1000u);
    Type("config_fft_averaging", "4");
    // Drops the restart recorded above, so that the 0 below speaks for the averaging alone.
    ClearRecords();
    Apply();
    EXPECT_EQ(settings.plotUpdateFFTaveraging, 4u);
    EXPECT_EQ(LibraryCalls("FFTInit"), 0u);
}

TEST_F(PreferencesPages, AStoredIntervalReadsBackUnchanged)
{
    settings.plotUpdateFFTinterval = 40;
    // Making the dialog is enough to raise the setting: no Apply comes before the check for 100.
    Dialog();
    EXPECT_EQ(settings.plotUpdateFFTinterval, 100u) << "raised to the least";
    EXPECT_EQ(Text("config_fft_interval"), "0.1");
    settings.plotUpdateFFTinterval = 150;
    Dialog().RevertFFT();
    EXPECT_EQ(Text("config_fft_interval"), "0.15");
    ClearRecords();
    Apply();
    // 150 is shown as 0.15 and parsed back to 150. Without this exact round trip, an Apply with
    // nothing edited would alter the setting and restart the FFT.
    EXPECT_EQ(settings.plotUpdateFFTinterval, 150u);
    EXPECT_EQ(LibraryCalls("FFTInit"), 0u);
}

TEST_F(PreferencesPages, TheIntervalUsesTheDecimalCommaWhereTheLocaleHasOne)
{
    // Stands before the first text is read from the dialog, so that the stored interval of half a
    // second is shown with a comma.
    NumericLocale german("de_DE.UTF-8");
    // The locale has to be installed on the machine, so its absence skips the test instead of
    // failing it.
    if (!german.Active()) {
        GTEST_SKIP() << "no de_DE.UTF-8 locale";
    }
    EXPECT_EQ(Text("config_fft_interval"), "0,5");
    Type("config_fft_interval", "0,15");
    Dialog().ApplyFFT();
    EXPECT_EQ(settings.plotUpdateFFTinterval, 150u);
    Dialog().RevertFFT();
    EXPECT_EQ(Text("config_fft_interval"), "0,15");
}

TEST_F(PreferencesPages, TheScaleChoicesGoToTheAxesWithTheStoredTimeUnit)
{
    // Entry 1 is the logarithmic scale. It reaches the main window as the first argument of
    // SetAxisScales, together with the two values this page leaves alone.
    Choose("config_fft_scale_x", 1);
    ClearRecords();
    Dialog().ApplyFFT();
    EXPECT_EQ(FrameCalls(), std::vector<std::string>{"TavorinStudio::SetAxisScales(true, false, false)"});
    EXPECT_TRUE(settings.plotUpdateFFTlogaritmicFreq);
}

// ---- Advanced page ----

TEST_F(PreferencesPages, TheDebugLevelIsTheLibrarysOwn)
{
    // The entries start at level -3, so entry 6 is level 3 and entry 0 is level -3.
    Choose("config_advanced_debug_level", 6);
    ClearRecords();
    Dialog().ApplyAdvanced();
    EXPECT_EQ(LibraryCalls("debug::SetLevel"), 1u);
    EXPECT_EQ(LibraryCalls("debug::SetLevel(3)"), 1u);
    // Sets the level in the library directly, past the dialog. The choice has no entry for 5, and
    // the revert then falls back to the entry -3.
    library->debugLevel = 5;
    Dialog().RevertAdvanced();
    EXPECT_EQ(Chosen("config_advanced_debug_level"), "-3") << "a level without an entry";
}

TEST_F(PreferencesPages, TheForwardingDefaultSetsTheProcessLevel)
{
    // The level belongs to the whole process and would outlast this test, so it is kept here and
    // put back at the end.
    const int before = tavorin::debug::GetLevel();
    {
        // Inside this block the dialog's calls reach the real library instead of the recording
        // one, which is why the level can be read from tavorin::debug.
        GuiLibraryInstall forwarding(nullptr);
        Choose("config_advanced_debug_level", 6);
        Dialog().ApplyAdvanced();
        EXPECT_EQ(tavorin::debug::GetLevel(), 3);
        // Moves the choice away without applying it, so that the 3 shown after the revert must
        // have been read back from the library.
        Choose("config_advanced_debug_level", 0);
        Dialog().RevertAdvanced();
        EXPECT_EQ(Chosen("config_advanced_debug_level"), "3");
    }
    tavorin::debug::SetLevel(before);
}

TEST_F(PreferencesPages, StepTrackingIsStoredThenHandedToTheMapView)
{
    // Making the preferences dialog must not bring the map view into being. The view is asked for
    // with false, which yields null as long as there is none.
    Dialog();
    ASSERT_EQ(frame->GetMapDialog(false), nullptr) << "made on first use";
    Click("config_pdr_enable");
    ClearRecords();
    Dialog().ApplyAdvanced();
    EXPECT_TRUE(settings.pdrEnabled);
    EXPECT_NE(frame->GetMapDialog(false), nullptr);
    const std::vector<std::string> journal = JournalEntries();
    // The setting and the view are checked first; this counts the hand-over itself, which must
    // happen exactly once for one Apply.
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "MapDialog::InitializePDR()"), 1);
    EXPECT_EQ(LibraryCalls("pdr::Enable(true)"), 1u) << "the map view switched step tracking on";
}

}  // namespace
}  // namespace studio::test
