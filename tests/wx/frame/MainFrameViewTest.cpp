// How the main window's plot cells look: axis titles and label modes, the
// axis bounds remembered per channel, the logarithmic and seconds-only axes,
// colour scheme and rendering, shown cells and the layout drop-down.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <wx/menu.h>

#include "wx/controls/LegendListCtrl.h"
#include "wx/controls/StatusListCtrl.h"
#include "wx/files/ReplayDialog.h"
#include "wx/frame/PollingFixture.h"
#include "wx/support/ReplayWindowKit.h"

namespace {

using studio::test::JournalEntries;
using studio::test::SelectReplayMode;

// The function comes before the group here, but GraphSpec takes the group first. Most cases set
// only a function, so this order lets them leave the group out.
GraphSpec ViewChannel(tavorin::ValueType type, unsigned index, tavorin::ValueFunction function = tavorin::FUNCTION_NONE,
                      tavorin::GroupFunction group = tavorin::GROUP_NONE)
{
    return GraphSpec(type, index, 0, group, function);
}

wxArrayString Names(std::initializer_list<const char*> names)
{
    wxArrayString array;
    for (const char* name : names) {
        array.Add(name);
    }
    return array;
}

// The two channels share type and index and differ only in the FFT function, so a difference
// between their plots comes from being a spectrum or not.
const GraphSpec kTimeChannel = ViewChannel(tavorin::VALUE_ACCELERATION, 0);
const GraphSpec kSpectrumChannel = ViewChannel(tavorin::VALUE_ACCELERATION, 0, tavorin::FUNCTION_FFT);

// Works on plots by cell number. The same number indexes the frame's plot windows and the per-cell
// arrays in the settings.
class MainFrameView : public studio::test::OpenPollingFrame {
protected:
    mpWindow* Window(unsigned cell) const { return frame->GetPlotWindows()[cell]; }
    // Changes the settings only. The plot keeps its old titles and axes until the test calls one
    // of the frame's update methods.
    void Put(unsigned cell, const GraphSpec& channel)
    {
        settings.graphTypes[cell] = channel;
        settings.graphHidden[cell] = false;
    }
    // A non-real-time replay of "log:x", selected.
    void ViewReplayFast()
    {
        // The log file and the replay mode are set before the connection is selected, so that the
        // selection already finds a replay that does not run in real time. The connection's name
        // is "log:" followed by the file's name.
        settings.replayLogfile = "x";
        SelectReplayMode(*frame->GetReplayDialog(true), false);
        frame->SelectConnection({"log:x", "", 4, 0}, true);
        Pump();
    }
    // Leaves exactly one point in the cell's first series, so a later size of 1 or 0 tells whether
    // the data was kept or emptied. The node is made known and its layer index asked for first,
    // because the series is looked up after that. The lock is held until the method returns, so
    // the point is added under it.
    void AddPoints(unsigned cell)
    {
        Know(kNode);
        frame->GetLayerIndex(kNode);
        mpFXYVector* series = Series(cell, 0);
        const mpFXYDataLocker lock(series);
        series->AddData(1.0, 2.0, false);
    }
};

struct LabelCase {
    const char* name;
    GraphSpec channel;
    bool logFrequency;
    bool logAmplitude;
    bool seconds;
    bool fastReplay;
    const char* xTitle;
    mpPlotMode xMode;
    mpPlotMode yMode;
};

TEST_F(MainFrameView, TitlesAndLabelModesFollowTheChannelAndTheReplay)
{
    // The "time" row sets both logarithmic flags and still expects plain minutes, which shows that
    // they count for spectra only.
    const LabelCase cases[] = {
        {"spectrum", kSpectrumChannel, false, false, false, false, "Frequency (Hz)", PLOT_MODE_PLAIN, PLOT_MODE_PLAIN},
        {"log spectrum", kSpectrumChannel, true, true, false, false, "Frequency (Hz)", PLOT_MODE_DECIBEL,
         PLOT_MODE_DECIBEL},
        {"time", kTimeChannel, true, true, false, false, "Time (m:s)", PLOT_MODE_MINUTES, PLOT_MODE_PLAIN},
        {"seconds", kTimeChannel, false, false, true, false, "Time (s)", PLOT_MODE_SECONDS, PLOT_MODE_PLAIN},
        {"fast replay", kTimeChannel, false, false, false, true, "Time (h:m:s)", PLOT_MODE_ELAPSED, PLOT_MODE_PLAIN},
    };
    for (const LabelCase& c : cases) {
        Put(0, c.channel);
        settings.plotUpdateFFTlogaritmicFreq = c.logFrequency;
        settings.plotUpdateFFTlogaritmic = c.logAmplitude;
        settings.plotXaxisSeconds = c.seconds;
        // Nothing in the loop leaves the replay again, so a case with fastReplay must stay last. A
        // row added after it would be tested with the replay still selected.
        if (c.fastReplay) {
            ViewReplayFast();
        }
        frame->UpdatePlotLabelMode(0);
        const mpWindow* window = Window(0);
        EXPECT_EQ(window->GetLayerXAxis()->name, c.xTitle) << c.name;
        EXPECT_EQ(window->GetLayerXAxis()->GetPlotMode(), c.xMode) << c.name;
        EXPECT_EQ(window->GetLayerYAxis()->GetPlotMode(), c.yMode) << c.name;
        EXPECT_EQ(window->GetLayerYAxis()->name, settings.GetLabel(c.channel, false)) << c.name;
        // Smooth scaling is expected in each case except the fast replay.
        EXPECT_EQ(window->GetSmoothAutoScale(), !c.fastReplay) << c.name;
    }
}

TEST_F(MainFrameView, IntegerTicksAreForCountingChannels)
{
    // GPS channels 6, 12 and 13 count and channel 5 does not. Status channel 5 counts only as it
    // is: with a norm over the group or an FFT its values are no longer whole numbers, so the last
    // two rows expect false.
    const std::pair<GraphSpec, bool> cases[] = {
        {ViewChannel(tavorin::VALUE_GPS, 6), true},
        {ViewChannel(tavorin::VALUE_GPS, 12), true},
        {ViewChannel(tavorin::VALUE_GPS, 13), true},
        {ViewChannel(tavorin::VALUE_GPS, 5), false},
        {ViewChannel(tavorin::VALUE_STATUS, 5), true},
        {ViewChannel(tavorin::VALUE_STATUS, 3), false},
        {ViewChannel(tavorin::VALUE_STATUS, 5, tavorin::FUNCTION_NONE, tavorin::GROUP_NORM), false},
        {ViewChannel(tavorin::VALUE_STATUS, 5, tavorin::FUNCTION_FFT), false},
    };
    for (const auto& [channel, integer] : cases) {
        Put(0, channel);
        // The flag starts out wrong on purpose, so the check passes only if the update writes it,
        // both when it has to be set and when it has to be cleared.
        Window(0)->GetLayerYAxis()->integerTicks = !integer;
        frame->UpdatePlotLabelMode(0);
        EXPECT_EQ(Window(0)->GetLayerYAxis()->integerTicks, integer) << channel.ToString();
    }
}

TEST_F(MainFrameView, APlotWithoutYAxisIsReported)
{
    // Takes the axis out of the plot, so the label update has nothing to write to and must log a
    // line instead.
    Window(0)->DelLayer(Window(0)->GetLayerYAxis(), true);
    frame->UpdatePlotLabelMode(0);
    Pump();
    const auto lines = frame->GetLogLines();
    // Searches all lines instead of comparing the first, because the window may have logged others
    // before.
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        std::make_pair(LOGLEVEL_DEBUG, wxString("TavorinStudio: SetPlotLabelMode resource unavailable"))),
              lines.end());
}

TEST_F(MainFrameView, RememberedBoundsLockXOnlyOnSpectraAndYEverywhere)
{
    Put(0, kSpectrumChannel);
    Put(1, kTimeChannel);
    // Both channels remember the same bounds and flags, so a different result in the two cells can
    // only come from the kind of channel.
    for (const GraphSpec& channel : {kSpectrumChannel, kTimeChannel}) {
        settings.xMin[channel] = 2.0;
        settings.xMinLocked[channel] = true;
        settings.yMin[channel] = -1.0;
        settings.yMinLocked[channel] = true;
    }
    // Fills the three FFT maps for this node at key 0, so that the end of the test can tell
    // whether each was emptied.
    frame->GetNodeDataMaps().fftFrequencies[kNode][0] = 100.0;
    frame->GetNodeDataMaps().fftAverages[kNode][0] = {1.0};
    frame->GetNodeDataMaps().fftAveragingCounts[kNode][0] = 1;
    AddPoints(0);
    // Cell 0 passes true and is checked below to have lost its point and its FFT averages. Cell 1
    // passes false, and only its locks are looked at.
    frame->UpdatePlotAxes(0, true);
    frame->UpdatePlotAxes(1, false);

    const plot::AxisLocks& spectrum = Window(0)->Locks();
    EXPECT_EQ(spectrum.xMinValue, 2.0);
    EXPECT_TRUE(spectrum.xMin);
    EXPECT_EQ(spectrum.yMinValue, -1.0);
    EXPECT_TRUE(spectrum.yMin);
    const plot::AxisLocks& time = Window(1)->Locks();
    EXPECT_EQ(time.xMinValue, 2.0);
    // The remembered value 2.0 is still copied for a time channel, but not its flag. A locked
    // start would stop the plot from following new data.
    EXPECT_FALSE(time.xMin) << "a time axis moves";
    EXPECT_TRUE(time.yMin);

    EXPECT_EQ(Series(0, 0)->GetDataSize(), 0u);
    auto& maps = frame->GetNodeDataMaps();
    // Asks with count, because reading the inner map with square brackets would add the very entry
    // that must be gone.
    EXPECT_EQ(maps.fftFrequencies[kNode].count(0), 0u);
    EXPECT_EQ(maps.fftAverages[kNode].count(0), 0u);
    EXPECT_EQ(maps.fftAveragingCounts[kNode].count(0), 0u);
}

TEST_F(MainFrameView, StoringBoundsKeepsXFlagsOfSpectraOnly)
{
    Put(0, kSpectrumChannel);
    Put(1, kTimeChannel);
    for (const unsigned cell : {0u, 1u}) {
        plot::AxisLocks& locks = Window(cell)->Locks();
        // The order is the four bounds, x before y and minimum before maximum, then the four flags
        // in the same order. The lower x bound is 1.0 for cell 0 and 2.0 for cell 1, so values
        // stored under the wrong channel would show.
        locks = plot::AxisLocks{1.0 + cell, 9.0, -3.0, 4.0, true, true, true, false};
    }
    ClearRecords();
    frame->StoreAxisBounds();
    EXPECT_EQ(settings.xMin[kSpectrumChannel], 1.0);
    EXPECT_TRUE(settings.xMinLocked[kSpectrumChannel]);
    EXPECT_TRUE(settings.xMaxLocked[kSpectrumChannel]);
    EXPECT_EQ(settings.xMin[kTimeChannel], 2.0);
    EXPECT_EQ(settings.xMax[kTimeChannel], 9.0);
    // For a time channel the flag must not be stored at all, not even as false, so the test counts
    // entries instead of reading one.
    EXPECT_EQ(settings.xMinLocked.count(kTimeChannel), 0u);
    EXPECT_EQ(settings.yMin[kTimeChannel], -3.0);
    EXPECT_EQ(settings.yMax[kTimeChannel], 4.0);
    EXPECT_TRUE(settings.yMinLocked[kTimeChannel]);
    EXPECT_FALSE(settings.yMaxLocked[kTimeChannel]);
    const std::vector<std::string> entries = JournalEntries();
    // Only the last two entries matter here: the status dialog and then the map dialog store their
    // bounds after the main window's plots.
    const std::vector<std::string> tail(entries.end() - 2, entries.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"StatusDialog::StoreAxisBounds()", "MapDialog::StoreAxisBounds()"}));
}

TEST_F(MainFrameView, LogAmplitudeEmptiesOnlySpectraAndReplotsAtOnce)
{
    Put(0, kSpectrumChannel);
    Put(1, kTimeChannel);
    for (const unsigned cell : {0u, 1u}) {
        // Both plots get their label modes first, so that the change below starts from settled
        // axes and only the amplitude differs.
        frame->UpdatePlotLabelMode(cell);
        AddPoints(cell);
    }
    ClearRecords();
    // The second argument is the logarithmic amplitude. No events are pumped before the checks, so
    // the single FFTGet call must come from within this call.
    frame->SetAxisScales(false, true, false);
    EXPECT_EQ(Series(0, 0)->GetDataSize(), 0u);
    EXPECT_EQ(Series(1, 0)->GetDataSize(), 1u);
    EXPECT_EQ(LibraryCalls("FFTGet"), 1u) << "replotted at once";
    EXPECT_TRUE(settings.plotUpdateFFTlogaritmic);

    ClearRecords();
    // The amplitude stays as it was and only the third argument changes, so the time axis turns to
    // seconds without emptying a series or fetching an FFT.
    frame->SetAxisScales(false, true, true);
    EXPECT_EQ(Window(1)->GetLayerXAxis()->GetPlotMode(), PLOT_MODE_SECONDS);
    EXPECT_EQ(Series(1, 0)->GetDataSize(), 1u) << "modes 3 and 2 keep the data";
    EXPECT_EQ(LibraryCalls("FFTGet"), 0u);
    frame->SetAxisScales(false, true, false);
    EXPECT_EQ(Window(1)->GetLayerXAxis()->GetPlotMode(), PLOT_MODE_MINUTES);
}

TEST_F(MainFrameView, AppearanceColoursThePlotsTheLogAndTheLegend)
{
    struct Look {
        unsigned appearance;
        wxColour background;
        wxColour text;
    };
    // Appearance 2 means white on black and 1 means black on white. They run one after the other
    // on the same window, so the second round also shows that the first is fully replaced.
    for (const Look& look : {Look{2, *wxBLACK, *wxWHITE}, Look{1, *wxWHITE, *wxBLACK}}) {
        frame->SetPlotAppearance(look.appearance);
        EXPECT_EQ(settings.plotAppearance, look.appearance);
        for (const mpWindow* window : frame->GetPlotWindows()) {
            EXPECT_EQ(window->GetColourTheme(), static_cast<Appearance>(look.appearance));
        }
        for (const wxWindow* pane : {static_cast<wxWindow*>(frame->GetStatusList()),
                                     static_cast<wxWindow*>(frame->GetLegend())}) {
            ASSERT_NE(pane, nullptr);
            EXPECT_EQ(pane->GetBackgroundColour(), look.background) << look.appearance;
            EXPECT_EQ(pane->GetForegroundColour(), look.text) << look.appearance;
        }
    }
}

TEST_F(MainFrameView, RenderingRaisesTheFetchLimitAndReachesEveryPlot)
{
    // The limit starts below the first interval. At 5000 it rises from 3200 to 5000, and the later
    // interval of 1000 leaves it there.
    settings.plotUpdateMaxFetch = 3200;
    frame->SetRendering(5000, true);
    EXPECT_EQ(settings.plotUpdateMaxFetch, 5000u);
    EXPECT_EQ(settings.plotUpdateInterval, 5000u);
    EXPECT_TRUE(settings.multithreadRendering);
    for (const mpWindow* window : frame->GetPlotWindows()) {
        EXPECT_EQ(window->GetRenderInterval(), 5000);
    }
    frame->SetRendering(1000, false);
    EXPECT_EQ(settings.plotUpdateMaxFetch, 5000u) << "only ever raised";
}

TEST_F(MainFrameView, PlotSettingsApplyInOrder)
{
    settings.plotAppearance = 1;
    ClearRecords();
    frame->ApplyPlotSettings();
    std::vector<std::string> operations;
    for (const std::string& entry : JournalEntries()) {
        // Cuts each entry at its first bracket, so only the names and their order are compared and
        // the arguments may change freely. An entry without a bracket is kept whole.
        operations.push_back(entry.substr(0, entry.find('(')));
    }
    EXPECT_EQ(operations, (std::vector<std::string>{"mpHandler::SetColourTheme", "mpHandler::EnableGridLines",
                                                    "mpHandler::SetRendering", "mpHandler::SetHardwareAcceleration"}));
}

TEST_F(MainFrameView, ShowPlotIgnoresCellsOutsideTheGrid)
{
    frame->ShowPlot(3, true);
    EXPECT_TRUE(Window(3)->IsShown());
    frame->ShowPlot(3, false);
    EXPECT_FALSE(Window(3)->IsShown());
    // Cell 16 lies beyond the grid. There is no window to ask afterwards, so the check is that the
    // call returns.
    frame->ShowPlot(16, true);
}

TEST_F(MainFrameView, TheLayoutDropDownListsAndAppliesLayouts)
{
    // The items of the first list come before those of the second, and only the one named last,
    // "B", is checked.
    frame->UpdateLayoutDropdown(Names({"A", "B"}), Names({"C"}), "B");
    wxMenu* menu = frame->GetDropDownMenu(TavorinStudio::DropDown::Layout);
    ASSERT_EQ(menu->GetMenuItemCount(), 3u);
    std::vector<std::pair<wxString, bool>> items;
    for (const wxMenuItem* item : menu->GetMenuItems()) {
        EXPECT_TRUE(item->IsRadio());
        items.emplace_back(item->GetItemLabelText(), item->IsChecked());
    }
    EXPECT_EQ(items, (std::vector<std::pair<wxString, bool>>{{"A", false}, {"B", true}, {"C", false}}));

    ClearRecords();
    // Sends what choosing "B" would send: its id, found by position, to the menu that holds it.
    // The journal then shows which layout was applied.
    wxCommandEvent choice(wxEVT_MENU, menu->FindItemByPosition(1)->GetId());
    choice.SetEventObject(menu);
    menu->ProcessEvent(choice);
    EXPECT_EQ(Noted("LayoutWizardDialog::ApplyLayout(B)"), 1u);

    // "Z" is in neither list, so the menu is built from "A" alone. It is read through the same
    // pointer as before, because the menu object stays and only its items are replaced.
    frame->UpdateLayoutDropdown(Names({"A"}), wxArrayString(), "Z");
    EXPECT_EQ(menu->GetMenuItemCount(), 1u) << "rebuilt, not added to";
}

// A window that is still initialising.
class MainFrameViewInitialising : public studio::test::ScriptedMainFrameMade {};

TEST_F(MainFrameViewInitialising, SettingsAreOnlyStored)
{
    // Making the frame may have left entries, and the check for an empty journal must see only the
    // two calls below.
    CallJournal::Get().Clear();
    frame->ApplyPlotSettings();
    frame->SetHardwareAcceleration(RENDERER_CAIRO, true);
    EXPECT_TRUE(JournalEntries().empty());
    EXPECT_EQ(settings.graphicsRenderer, static_cast<std::uint32_t>(RENDERER_CAIRO));
    EXPECT_TRUE(settings.antiAliasing);
}

}  // namespace
