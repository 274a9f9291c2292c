// The main window's live plot grid on the scripted library: the grid and its
// windows, layer indexes and series per node, the rules that turn samples
// into points, trimming, clearing, replay analyses and GNSS samples.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/slider.h>

#include "data/config/IMAConfig.h"
#include "data/config/StatusConfig.h"
#include "wx/controls/LegendListCtrl.h"
#include "wx/frame/PollingFixture.h"

namespace {

using studio::test::Identity;
using studio::test::JournalEntries;

using PointList = std::vector<std::pair<double, double>>;

// A point with this as its y value is a gap in the line. NaN never equals itself, so expected
// lists that contain it have to go through SamePoints.
const double kLivePlotsNaN = std::numeric_limits<double>::quiet_NaN();

GraphSpec Channel(tavorin::ValueType type, unsigned index,
                  tavorin::ValueFunction function = tavorin::FUNCTION_NONE)
{
    return GraphSpec(type, index, 0, tavorin::GROUP_NONE, function);
}

// Points with NaN compared as equal to NaN.
bool SamePoints(const PointList& left, const PointList& right)
{
    // The loop below indexes both lists by the length of the left one, so unequal lengths must be
    // turned away first.
    if (left.size() != right.size()) {
        return false;
    }
    for (std::size_t index = 0; index < left.size(); ++index) {
        // Apart from NaN the comparison is exact, with no tolerance. Expected times must therefore
        // be what the plotting arithmetic yields to the last bit, such as 100.0 - 3 * 0.5 = 98.5.
        const auto same = [](double a, double b) { return (std::isnan(a) && std::isnan(b)) || a == b; };
        if (!same(left[index].first, right[index].first) || !same(left[index].second, right[index].second)) {
            return false;
        }
    }
    return true;
}

// Used in failure messages. std::to_string prints six decimals, so two points that differ by less
// than that look the same here although SamePoints tells them apart.
std::string Text(const PointList& points)
{
    std::string text;
    for (const auto& [x, y] : points) {
        text += "(" + std::to_string(x) + ", " + std::to_string(y) + ") ";
    }
    return text;
}

// Samples are built by hand and given straight to the frame's PlotSample, so each test decides the
// exact times and values and then reads the resulting points back from the series.
class LivePlots : public studio::test::OpenPollingFrame {
protected:
    // Puts a channel into cell 0 (shown) and hides every other cell.
    void OnlyCell(const GraphSpec& channel)
    {
        // Cell 0 is set to shown as well, so the result does not depend on which cells the default
        // settings hide.
        for (unsigned cell = 0; cell < 16; ++cell) {
            settings.graphHidden[cell] = cell != 0;
        }
        settings.graphTypes[0] = channel;
    }
    // Carries a valid time and no measured value. Plotting one shows what a cell does when its
    // channel is absent from a sample: hold the last value, stop the line or stay empty.
    static tavorin::Sample At(double time)
    {
        tavorin::Sample sample;
        sample.timestampValid = true;
        sample.timestamp = time;
        return sample;
    }
    static tavorin::Sample Battery(double time, double percent)
    {
        tavorin::Sample sample = At(time);
        // The tests read this value back through the channel VALUE_STATUS with index 6.
        sample.status[tavorin::STATUS_SOC_VOLTAGE].value = percent;
        return sample;
    }
    void Plot(const tavorin::Sample& sample) { frame->PlotSample(sample, kNode, false, false); }
};

TEST_F(LivePlots, TheGridHoldsSixteenWindowsFromTheLayout)
{
    const std::vector<mpWindow*>& windows = frame->GetPlotWindows();
    // Fatal, because the loop below indexes sixteen windows.
    ASSERT_EQ(windows.size(), 16u);
    wxWindow* panel = frame->FindWindow("panel_container");
    auto* grid = dynamic_cast<wxFlexGridSizer*>(panel->GetSizer());
    // The cast gives null if the layout uses another kind of sizer, and the lines below
    // dereference it.
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->GetRows(), 4);
    EXPECT_EQ(grid->GetCols(), 4);
    EXPECT_EQ(grid->GetItemCount(), 16u);
    for (unsigned cell = 0; cell < 16; ++cell) {
        mpWindow* window = windows[cell];
        EXPECT_EQ(window->GetName(), wxString::Format("plot %u", cell));
        EXPECT_EQ(window->GetParent(), panel);
        EXPECT_EQ(grid->GetItem(cell)->GetWindow(), window) << "row by row";
        // The upper left three by three cells are shown: 0 to 2, 4 to 6 and 8 to 10. Cell 3 is the
        // first hidden one, which other tests rely on.
        const bool shown = cell % 4 < 3 && cell / 4 < 3;
        EXPECT_EQ(window->IsShown(), shown) << "cell " << cell;
        ASSERT_NE(window->GetLayerXAxis(), nullptr);
        ASSERT_NE(window->GetLayerYAxis(), nullptr);
        // Titled from the cell's channel.
        EXPECT_EQ(window->GetLayerXAxis()->name, settings.plotXaxisSeconds ? "Time (s)" : "Time (m:s)");
        EXPECT_EQ(window->GetLayerYAxis()->name, settings.GetLabel(settings.graphTypes[cell], false));
        EXPECT_EQ(window->GetLayerXAxis()->flags[0], settings.xAxisGrid);
        EXPECT_EQ(window->GetLayerYAxis()->flags[0], settings.yAxisGrid);
        EXPECT_EQ(window->GetRenderInterval(), static_cast<int>(settings.plotUpdateInterval));
    }
}

TEST_F(LivePlots, ShownSpectrumCellsStartTheirTransformAndAMissingPanelIsReported)
{
    // A second window on other settings.
    frame->Destroy();
    // Destroying a top-level window is deferred in wxWidgets until pending events are handled. The
    // pointer is cleared at once and Pump lets the deletion happen before the next frame is made.
    frame = nullptr;
    Pump();
    settings.graphTypes[5] = Channel(tavorin::VALUE_ACCELERATION, 1, tavorin::FUNCTION_FFT);
    settings.graphTypes[15] = Channel(tavorin::VALUE_GYROSCOPE, 2, tavorin::FUNCTION_FFT);
    settings.xAxisGrid = true;
    // Calls made by the first frame would otherwise be counted among the transform starts of the
    // second.
    library->calls.clear();
    // The settings changed above are read while the frame is built, which is why the existing
    // frame could not be used.
    MakeFrame();
    std::vector<wxString> starts;
    for (const wxString& call : library->calls) {
        if (call.StartsWith("FFTStart")) {
            starts.push_back(call);
        }
    }
    // Cell 5 is in row 1, column 1 and so shown; cell 15 is in the last row and column. Both have
    // a spectrum channel, but one start is expected.
    ASSERT_EQ(starts.size(), 1u) << "cell 15 is hidden";
    EXPECT_EQ(starts[0], "FFTStart(" + static_cast<const tavorin::ChannelSpec&>(settings.graphTypes[5]).ToString() + ")");
    EXPECT_TRUE(frame->GetPlotWindows()[0]->GetLayerXAxis()->flags[0]);

    // Renaming the panel makes the lookup by name fail, as if the layout lacked it. InitPlots must
    // then log the problem and leave the sixteen existing windows in place.
    frame->FindWindow("panel_container")->SetName("moved");
    frame->InitPlots();
    Pump();
    ASSERT_FALSE(frame->GetLogLines().empty());
    EXPECT_EQ(frame->GetLogLines().back().second, "TavorinStudio: InitPlots resource unavailable");
    EXPECT_EQ(frame->GetPlotWindows().size(), 16u);
}

TEST_F(LivePlots, NodesGetTheSmallestFreeLayerAndOneNamedSeriesPerCell)
{
    Know(9);
    Know(0x8001);
    frame->CacheDeviceInfo(port, Identity(0x8001, 4, 1, tavorin::DEVICE_CONNECTION_SERIAL));
    frame->AddKnownNode(port, 11);  // hardware type not yet known
    // Cleared after the nodes are set up, so that the journal compared below holds just what
    // GetLayerIndex causes.
    CallJournal::Get().Clear();
    EXPECT_EQ(frame->GetLayerIndex(kNode), 0);
    EXPECT_EQ(frame->GetLayerIndex(9), 1);
    EXPECT_EQ(frame->GetLayerIndex(kNode), 0) << "kept";
    EXPECT_EQ(frame->GetLayerIndex(0x8001), -1) << "a gateway";
    EXPECT_EQ(frame->GetLayerIndex(11), -1);
    EXPECT_EQ(frame->GetNodeDataMaps().layerIndexes.count(0x8001), 0u);
    EXPECT_EQ(frame->GetNodeDataMaps().layerIndexes.count(11), 0u);
    // A new layer is announced once to each view. The repeated request for node 7 and the two
    // refused nodes add no entry.
    const std::vector<std::string> views{"StatusDialog::AddLayer(0, 7)", "MapDialog::AddLayer(0, 7)",
                                         "StatusDialog::AddLayer(1, 9)", "MapDialog::AddLayer(1, 9)"};
    EXPECT_EQ(JournalEntries(), views);

    for (unsigned cell = 0; cell < 16; ++cell) {
        // Fatal, because the second series is used below.
        ASSERT_EQ(frame->GetPlotSeries()[cell].size(), 2u);
        mpFXYVector* series = Series(cell, 0);
        EXPECT_EQ(series->name, "7");
        EXPECT_EQ(Series(cell, 1)->name, "9");
        EXPECT_TRUE(series->visible);
        EXPECT_EQ(series->pen.GetColour(), frame->GetNodeColour(kNode));
        EXPECT_EQ(frame->GetPlotWindows()[cell]->GetLayerByName("7"), series);
    }

    // The bookkeeping frees layer 0; the next node takes it with its series.
    mpFXYVector* first = Series(0, 0);
    // Only the index entry goes; the series stay in their cells. Node 12 therefore finds 0 free,
    // below the 1 still held by node 9.
    frame->GetNodeDataMaps().layerIndexes.erase(kNode);
    Know(12);
    EXPECT_EQ(frame->GetLayerIndex(12), 0);
    // The same object is reused under a new name, so the cell still has two series and not three.
    EXPECT_EQ(Series(0, 0), first);
    EXPECT_EQ(first->name, "12");
    EXPECT_EQ(frame->GetPlotSeries()[0].size(), 2u);
}

TEST_F(LivePlots, StatusValuesAreDrawnAsStepsAndHeld)
{
    OnlyCell(Channel(tavorin::VALUE_STATUS, 6));  // battery state of charge
    // The change at 2.5 makes two points: the old 80 is carried to 2.5 and the new 79 starts
    // there, which draws a vertical step. The sample at 5.5 extends 79 to its own time.
    Plot(Battery(0.5, 80));
    Plot(Battery(2.5, 79));
    Plot(At(5.5));   // 3 s after the last status sample: held
    Plot(At(12.6));  // 10.1 s after: the line stops
    const PointList expected{{0.5, 80}, {2.5, 80}, {2.5, 79}, {5.5, 79}};
    EXPECT_TRUE(SamePoints(Points(Series(0, 0)), expected)) << Text(Points(Series(0, 0)));
    // The outer lookup adds an empty entry for the node if it has none, so the count looks inside
    // that entry for a stored limit.
    EXPECT_EQ(frame->GetNodeDataMaps().plotHoldLimits[kNode].count(0), 0u) << "no status record";
}

TEST_F(LivePlots, AStatusRecordSetsTheHoldLimit)
{
    tavorin::TavorinConfig config;
    auto status = std::make_shared<tavorin::StatusConfig>();
    status->interval = 5;
    config.AddConfig(status);
    // The record must be in the library before the first Plot, since the limit is worked out from
    // it while that sample is plotted.
    library->configurations[{port.ToStdWstring(), kNode}] = config;
    OnlyCell(Channel(tavorin::VALUE_STATUS, 6));
    Plot(Battery(0.5, 80));
    // The interval of 5 s gets a margin of 0.1 s, so a status sample that comes slightly late does
    // not break the line.
    EXPECT_DOUBLE_EQ(frame->GetNodeDataMaps().plotHoldLimits[kNode][0], 5.1);
    Plot(At(5.5));
    // The sample at 5.5 is 5.0 s after the last status value and is held. This one is 5.1 s after
    // it, has reached the limit and adds no point.
    Plot(At(5.6));
    const PointList expected{{0.5, 80}, {5.5, 80}};
    EXPECT_TRUE(SamePoints(Points(Series(0, 0)), expected)) << Text(Points(Series(0, 0)));
}

TEST_F(LivePlots, ImaBlocksAreSpreadBackInTime)
{
    OnlyCell(Channel(tavorin::VALUE_IMA, 0));
    // For IMA channels the stored limit serves as the spacing between the values of a block. The
    // last value gets the sample's time: four values at 100.0 start at 100.0 - 3 * 0.5 = 98.5.
    frame->GetNodeDataMaps().plotHoldLimits[kNode][0] = 0.5;
    tavorin::Sample block = At(100.0);
    block.ima = {1, 2, 3, 4};
    Plot(block);
    EXPECT_TRUE(SamePoints(Points(Series(0, 0)), {{98.5, 1}, {99.0, 2}, {99.5, 3}, {100.0, 4}}));

    // A gap point within the block's reach is replaced by its first value.
    tavorin::Sample gap = At(102.0);
    gap.lostSamples = 1;
    Plot(gap);
    // The block now starts at 104.0 - 3 * 0.5 = 102.5, one spacing after the gap at 102.0. The
    // result has eight points and no NaN.
    block.timestamp = 104.0;
    Plot(block);
    const PointList expected{{98.5, 1}, {99.0, 2}, {99.5, 3}, {100.0, 4}, {102.5, 1}, {103.0, 2}, {103.5, 3},
                          {104.0, 4}};
    EXPECT_TRUE(SamePoints(Points(Series(0, 0)), expected)) << Text(Points(Series(0, 0)));
}

TEST_F(LivePlots, WithoutAnImaRecordBlocksAreOneSecondApart)
{
    OnlyCell(Channel(tavorin::VALUE_IMA, 0));
    tavorin::Sample block = At(10.0);
    block.ima = {5, 6};
    Plot(block);
    // With the spacing of one second the first of the two values lands at 10.0 - 1.0 = 9.0.
    EXPECT_TRUE(SamePoints(Points(Series(0, 0)), {{9.0, 5}, {10.0, 6}}));
    EXPECT_EQ(frame->GetNodeDataMaps().plotHoldLimits[kNode].count(0), 0u) << "not stored";
}

TEST_F(LivePlots, LostSamplesBreakEveryLineOnce)
{
    // Set here because the gap points below depend on this setting.
    settings.plotLossAsGap = true;
    Plot(Motion(1.0, 3.0));
    tavorin::Sample lost = At(2.0);
    lost.lostSamples = 3;
    Plot(lost);
    // The series already ends in a gap at 2.0, so a second loss without a value in between adds
    // nothing at 3.0.
    lost.timestamp = 3.0;
    Plot(lost);
    Plot(Motion(4.0, 5.0));
    for (const unsigned cell : {0u, 1u, 2u}) {
        EXPECT_TRUE(SamePoints(Points(Series(cell, 0)), {{1.0, 3}, {2.0, kLivePlotsNaN}, {4.0, 5}}))
            << "cell " << cell << ": " << Text(Points(Series(cell, 0)));
    }
    // The samples carry no compass value: one gap point all the same.
    EXPECT_TRUE(SamePoints(Points(Series(5, 0)), {{2.0, kLivePlotsNaN}})) << Text(Points(Series(5, 0)));
    EXPECT_TRUE(Points(Series(3, 0)).empty()) << "a hidden cell";
}

TEST_F(LivePlots, CheckNoneHidesEverySeries)
{
    Know(9);
    // Layers are requested in this order so that node 7 gets series 0 and node 9 series 1 in every
    // cell.
    frame->GetLayerIndex(kNode);
    frame->GetLayerIndex(9);
    frame->AddNode(kNode);
    frame->AddNode(9);
    wxMenu* menu = frame->GetDropDownMenu(TavorinStudio::DropDown::ShowNodes);
    ASSERT_NE(menu, nullptr);
    // The entry is found by its position, so the test depends on the order of the menu's entries.
    wxCommandEvent none(wxEVT_MENU, menu->FindItemByPosition(1)->GetId());
    // Sends the event straight to the menu, as if the entry had been chosen, without opening it.
    menu->ProcessEvent(none);
    // Hidden cells are checked too, since a cell shown later must not bring back nodes that were
    // unchecked.
    for (unsigned cell = 0; cell < 16; ++cell) {
        EXPECT_FALSE(Series(cell, 0)->visible);
        EXPECT_FALSE(Series(cell, 1)->visible);
        EXPECT_TRUE(frame->GetPlotWindows()[cell]->NeedsRedraw());
    }
}

TEST_F(LivePlots, TrimmingKeepsTheNewestPointsOfTimeCellsOnly)
{
    settings.graphTypes[1] = Channel(tavorin::VALUE_ACCELERATION, 1, tavorin::FUNCTION_FFT);
    for (unsigned index = 0; index < 5; ++index) {
        Plot(Motion(index, index));
    }
    Series(1, 0)->AddData(1.0, 1.0, false);
    Series(1, 0)->AddData(2.0, 2.0, false);
    // Lowered after the five points are in, so that CleanupLayers does the trimming: of the times
    // 0 to 4 the newest three, 2, 3 and 4, remain.
    settings.plotUpdateBuffer = 3;
    frame->CleanupLayers();
    EXPECT_TRUE(SamePoints(Points(Series(0, 0)), {{2, 2}, {3, 3}, {4, 4}}));
    EXPECT_EQ(Points(Series(1, 0)).size(), 2u) << "spectra are left alone";
    EXPECT_TRUE(Points(Series(3, 0)).empty());
}

TEST_F(LivePlots, ClearingEmptiesTheSeriesAndResetsZoomAndPan)
{
    frame->InitToolbar();
    tavorin::Sample sample = Motion(40.0, 1.0);
    // The signal strength gives the RSSI sums something to lose, so finding them empty after the
    // clear means something.
    sample.rssiValid = true;
    sample.rssi = -40;
    // Gives the node a last status time of 39.0, which the check after the full clear comes back
    // to.
    Plot(Battery(39.0, 50));
    Plot(sample);
    frame->AddNode(kNode);
    wxMenu* menu = frame->GetDropDownMenu(TavorinStudio::DropDown::ShowNodes);
    // Three fixed entries and one for the node; the full clear brings the count back to three.
    ASSERT_EQ(menu->GetMenuItemCount(), 4u);
    auto* zoom = dynamic_cast<wxSlider*>(frame->FindWindow("zoom_slider"));
    auto* pan = dynamic_cast<wxSlider*>(frame->FindWindow("pan_slider"));
    // Both sliders are moved away from where a clear puts them, so the checks below cannot pass by
    // chance.
    zoom->SetValue(zoom->GetMin());
    pan->SetValue(0);

    // A value the recalculation would not give, so that its result can be told from the old
    // setting.
    settings.plotUpdateBuffer = 3;
    // With false the points stay, but the sliders and the buffer size are reset all the same.
    frame->ClearPlots(false);
    EXPECT_EQ(Points(Series(0, 0)).size(), 1u) << "data kept";
    EXPECT_EQ(zoom->GetValue(), static_cast<int>(frame->GetZoomXms()));
    EXPECT_EQ(zoom->GetMax(), static_cast<int>(frame->GetZoomXmsMax()));
    EXPECT_EQ(pan->GetValue(), pan->GetMax());
    // No configuration known yet: the ceiling of 10240 Hz for 120 s.
    EXPECT_EQ(settings.plotUpdateBuffer, 1228800u) << "the buffer sizes are worked out again";

    // Stored before the full clear to show what outlives it: hold limits and layer indexes stay,
    // while points, RSSI sums, legend rows and the latest sample time go.
    frame->GetNodeDataMaps().plotHoldLimits[kNode][0] = 5.1;
    frame->ClearPlots(true);
    for (unsigned cell = 0; cell < 16; ++cell) {
        EXPECT_TRUE(Points(Series(cell, 0)).empty());
        EXPECT_TRUE(frame->GetPlotWindows()[cell]->NeedsRedraw());
    }
    EXPECT_TRUE(frame->GetRssiSums().empty());
    EXPECT_EQ(frame->GetLegend()->GetItemCount(), 0);
    EXPECT_EQ(menu->GetMenuItemCount(), 3u);
    EXPECT_EQ(frame->GetLatestSampleTime(), 0.0);
    EXPECT_EQ(frame->GetNodeDataMaps().layerIndexes.at(kNode), 0);
    EXPECT_EQ(frame->GetNodeDataMaps().plotHoldLimits[kNode][0], 5.1);
    // The node's last status time went: a sample without the value holds nothing.
    settings.graphTypes[1] = Channel(tavorin::VALUE_STATUS, 6);
    // This is 2 s after the battery sample at 39.0 and within the limit of 5.1 s, so a remembered
    // status value would still have been held here.
    Plot(At(41.0));
    EXPECT_TRUE(Points(Series(1, 0)).empty());

    // With the slider out of reach under its name, ClearPlots logs the problem and gives up before
    // it deletes anything: the point plotted at 42.0 is still there.
    frame->FindWindow("zoom_slider")->SetName("moved");
    Plot(Motion(42.0, 1.0));
    frame->ClearPlots(true);
    Pump();
    ASSERT_FALSE(frame->GetLogLines().empty());
    EXPECT_EQ(frame->GetLogLines().back().second, "TavorinStudio: ClearPlots resource unavailable");
    EXPECT_EQ(Points(Series(0, 0)).size(), 1u);
}

// One recording for ReplaySpan. The name becomes part of the test's name, so it may hold only
// letters, digits and underscores; the times are in seconds for each node.
struct SpanCase {
    const char* name;
    std::map<unsigned, std::vector<double>> times;
    unsigned zoomMs;
};

class ReplaySpan : public LivePlots, public testing::WithParamInterface<SpanCase> {};

TEST_P(ReplaySpan, SetsTheZoomToTheWholeSeconds)
{
    std::map<unsigned, std::vector<tavorin::Sample>> samples;
    for (const auto& [node, times] : GetParam().times) {
        for (const double time : times) {
            samples[node].push_back(Motion(time, 1.0));
        }
    }
    frame->PlotSamples("log:/tmp/a.tvlog", samples);
    EXPECT_EQ(frame->GetZoomXms(), GetParam().zoomMs);
    // The current zoom and its upper limit both take the span, so a replay opens fully zoomed out.
    EXPECT_EQ(frame->GetZoomXmsMax(), GetParam().zoomMs);
}

// The span runs from the earliest to the latest time over all nodes, rounded up to whole seconds:
// 112.3 - 100.0 = 12.3 gives 13000 ms. No samples or a single instant give the minimum of 1000.
// Sixty days are 5184000000 ms, which is cut to the largest 32-bit signed integer.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReplaySpan,
    testing::Values(SpanCase{"two_nodes_12_3_s", {{7, {100.0, 105.0}}, {9, {101.0, 112.3}}}, 13000},
                    SpanCase{"empty", {}, 1000}, SpanCase{"one_instant", {{7, {5.0}}}, 1000},
                    SpanCase{"sixty_days_capped", {{7, {0.0, 60.0 * 86400}}}, 2147483647u}),
    [](const testing::TestParamInfo<SpanCase>& info) { return info.param.name; });

TEST_F(LivePlots, AReplayAnalysisIsPlottedAtOnce)
{
    const wxString replay = "log:/tmp/a.tvlog";
    frame->CacheDeviceInfo(replay, Identity(kNode, 11, 107));
    // Both dialogs are created first, so that they exist when the analysis is handed on to the
    // views.
    frame->GetStatusDialog(true);
    frame->GetMapDialog(true);
    std::map<unsigned, std::vector<tavorin::Sample>> samples;
    tavorin::Sample lost = Motion(2.0, 2.0);
    lost.lostSamples = 2;
    samples[kNode] = {Battery(1.0, 80), lost, Battery(3.0, 79)};
    // The first battery sample also gets an acceleration, so cell 0 has a point before the loss.
    // The third has none, so that cell ends at 2.0.
    samples[kNode][0].accelValid = true;
    samples[kNode][0].accel = {1, 1, 1};
    settings.graphTypes[1] = Channel(tavorin::VALUE_STATUS, 6);
    CallJournal::Get().Clear();
    frame->PlotSamples(replay, samples);
    // The analysis becomes the frame's current source under its own name, with a port state of not
    // connected.
    EXPECT_EQ(frame->GetSerial(), replay);
    EXPECT_EQ(settings.portStates[replay], PORT_NOT_CONNECTED);
    // The sample at 2.0 reports a loss and has a value, so it makes two points at the same time,
    // the gap first.
    EXPECT_TRUE(SamePoints(Points(Series(0, 0)), {{1.0, 1}, {2.0, kLivePlotsNaN}, {2.0, 2}}));
    EXPECT_TRUE(SamePoints(Points(Series(1, 0)), {{1.0, 80}, {2.0, kLivePlotsNaN}, {3.0, 79}})) << "no steps, no hold";
    EXPECT_TRUE(frame->GetPlotWindows()[0]->IsFitted());
    const std::vector<std::string> entries = JournalEntries();
    ASSERT_GE(entries.size(), 3u);
    // Only the last three calls are compared, because plotting may journal others before them. The
    // size check above keeps the iterator arithmetic in range. Old tracks must be cleared before
    // the new ones are drawn.
    const std::vector<std::string> tail(entries.end() - 3, entries.end());
    const std::vector<std::string> views{"StatusDialog::PlotSamples(1)", "MapDialog::ClearTracks()",
                                         "MapDialog::PlotSamples(1)"};
    EXPECT_EQ(tail, views);
}

TEST_F(LivePlots, GnssSamplesReachTheLegendAndTheMap)
{
    tavorin::Sample fix = At(1.0);
    fix.gps = std::make_shared<tavorin::GPSsample>();
    fix.gps->navigationValid = true;
    tavorin::Sample noFix = fix;
    // The copied sample still points to the same GNSS data as fix, so it gets an object of its
    // own, in which navigation is not valid.
    noFix.gps = std::make_shared<tavorin::GPSsample>();
    frame->AddNode(kNode);
    CallJournal::Get().Clear();
    frame->AddGNSSSample(port, kNode, fix);
    frame->AddGNSSSample(port, kNode, noFix);
    frame->AddGNSSSample(port, kNode, At(2.0));
    // A node on a port other than the frame's current one reaches the map but changes no legend
    // row.
    frame->AddGNSSSample("/dev/ttyUSB9", 3, fix);
    // The legend gets 3 for valid navigation, 2 for GNSS data without it and 1 for a sample with
    // no GNSS data. The layer is added during the first sample and found again by the later ones.
    const std::vector<std::string> expected{
        "LegendListCtrl::SetGNSSFix(7, 3)", "MapDialog::AddSample(/dev/ttyUSB0, 7, gnss)",
        // The map's GNSS plots give the node its line.
        "StatusDialog::AddLayer(0, 7)", "MapDialog::AddLayer(0, 7)", "LegendListCtrl::SetGNSSFix(7, 2)", "MapDialog::AddSample(/dev/ttyUSB0, 7, gnss)",
        "LegendListCtrl::SetGNSSFix(7, 1)", "MapDialog::AddSample(/dev/ttyUSB0, 7, no gnss)",
        "MapDialog::AddSample(/dev/ttyUSB9, 3, gnss)"};
    EXPECT_EQ(JournalEntries(), expected);
    ASSERT_NE(frame->GetLegend()->FindLegendInfo(kNode), nullptr) << "the node was added";
}

TEST_F(LivePlots, IconizingReachesEveryPlot)
{
    // The event is built by hand and passed to the handler directly, so the test does not depend
    // on a window manager minimising the frame.
    wxIconizeEvent iconized(frame->GetId(), true);
    frame->OnIconize(iconized);
    for (mpWindow* window : frame->GetPlotWindows()) {
        EXPECT_TRUE(window->GetIconized());
    }
    // The same handler must undo the state, or the plots would stay marked as iconized after the
    // window is restored.
    wxIconizeEvent restored(frame->GetId(), false);
    frame->OnIconize(restored);
    for (mpWindow* window : frame->GetPlotWindows()) {
        EXPECT_FALSE(window->GetIconized());
    }
}

}  // namespace
