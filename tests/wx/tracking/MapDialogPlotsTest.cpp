// The map window's GNSS and step plots: how they are built and named, the
// show/hide menus, node lines, GNSS times, steps, replayed samples,
// fitting, clearing and the GNSS plots' axis bounds kept in the settings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include <wx/fileconf.h>

#include "wx/controls/MathPlot.h"
#include "wx/settings/TavorinStudioConfig.h"
#include "wx/support/NodeIdentity.h"
#include "wx/tracking/GnssSampleKit.h"
#include "wx/tracking/MapDialogFixture.h"

namespace studio::test {
namespace {

using Points = std::vector<std::pair<double, double>>;

// 2024-02-01 09:05:03.5 UTC.
constexpr double kPlotBase = 1706778303.5;

// The defaults give exactly kPlotBase. The cases fill the fields by position, so their order
// matters: {2024, 22} changes the hour and leaves the rest.
struct PlotFix {
    int year = 2024;
    int hour = 9;
    int minute = 5;
    double second = 3.5;
    bool navigationValid = true;
    bool utcValid = true;
};

// The position is 52.1, 6.9 and the speed 2.0, the values the tests later expect in the latitude
// and speed plots. The flags are set after the record is built, so the fix's own choice holds.
tavorin::Sample PlotGnssSample(const PlotFix& fix)
{
    tavorin::GPSsample gps = GnssFixRecord({fix.year, fix.hour, fix.minute, fix.second}, 52.1, 6.9, 2.0);
    gps.navigationValid = fix.navigationValid;
    gps.utcValid = fix.utcValid;
    return GnssSampleOf(gps);
}

// Copies a series into pairs, so that a test can compare all its points, with their order and
// number, in one expectation.
Points PointsOf(const mpFXYVector& series)
{
    Points points;
    for (unsigned long index = 0; index < series.GetDataSize(); ++index) {
        points.emplace_back(series.GetX(index), series.GetY(index));
    }
    return points;
}

class MapPlots : public MapWindow {
protected:
    // Nodes 5 (layer 0) and 7 (layer 1) on COM1, a gateway, the window made.
    void Start(int selection = 2)
    {
        // The settings have to be in place before Make, which builds the window from them.
        settings.mapSelection = selection;
        settings.mapShowGPStracks = true;
        settings.mapShowGPSmarkers = true;
        Make(2);
        for (unsigned node : {5U, 7U}) {
            // Each node is made known twice, to the main window's cache and to the scripted
            // library, with the same identity.
            frame->CacheDeviceInfo("COM1", Identity(node, 11, node));
            library->deviceInfos.insert_or_assign({L"COM1", node}, Identity(node, 11, node));
        }
        frame->CacheDeviceInfo("COM1", Identity(0x8001, 4, 1, tavorin::DEVICE_CONNECTION_SERIAL));
        // The helpers below rely on this: layer 0, their default, is node 5 and layer 1 is node 7.
        ASSERT_EQ(frame->GetLayerIndex(5), 0);
        ASSERT_EQ(frame->GetLayerIndex(7), 1);
    }
    // at() throws for a missing plot or layer, so a wrong index ends the test instead of reading
    // past the list.
    mpFXYVector& Gnss(unsigned plot, unsigned layer = 0) const { return *map->GetGnssLayers().at(plot).at(layer); }
    mpFXYVector& Pdr(unsigned plot, unsigned layer = 0) const { return *map->GetPdrLayers().at(plot).at(layer); }
    std::vector<wxString> MenuTexts(const wxMenu& menu) const
    {
        std::vector<wxString> texts;
        for (const wxMenuItem* item : menu.GetMenuItems()) {
            texts.push_back(item->GetItemLabelText());
        }
        return texts;
    }
    // The user picks menu item `position`, which the toolkit has toggled.
    void PickItem(wxMenu& menu, std::size_t position, bool checked)
    {
        wxMenuItem* item = menu.FindItemByPosition(position);
        // Check changes the mark without sending an event, so the event that the toolkit would
        // send is raised by hand afterwards.
        item->Check(checked);
        wxCommandEvent event(wxEVT_MENU, item->GetId());
        event.SetInt(checked ? 1 : 0);
        map->ProcessWindowEvent(event);
    }
};

TEST_F(MapPlots, BothColumnsAreBuiltNamedAndShownFromTheSettings)
{
    Start();
    ASSERT_EQ(map->GetGnssPlots().size(), 14u);
    ASSERT_EQ(map->GetPdrPlots().size(), 12u);
    const struct {
        const std::vector<mpWindow*>& plots;
        const char* panel;
        const char* name;
        std::uint32_t shown;
    } columns[] = {{map->GetGnssPlots(), "map_plot_gps_panel", "Plot GNSS %u", 56},
                   {map->GetPdrPlots(), "map_plot_pdr_panel", "Plot PDR %u", 15}};
    for (const auto& column : columns) {
        for (unsigned index = 0; index < column.plots.size(); ++index) {
            mpWindow* plot = column.plots[index];
            EXPECT_EQ(plot->GetName(), wxString::Format(column.name, index));
            EXPECT_EQ(plot->GetParent(), map->FindWindow(column.panel));
            // Bit n of the setting stands for plot n. 56 is binary 111000, so GNSS plots 3, 4 and
            // 5 are shown; 15 is 1111, so step plots 0 to 3 are.
            EXPECT_EQ(plot->IsShown(), (column.shown >> index & 1U) != 0) << plot->GetName();
            EXPECT_EQ(plot->GetLayerXAxis()->name, "Time (h:m:s)");
            EXPECT_EQ(plot->GetLayerXAxis()->GetPlotMode(), PLOT_MODE_CLOCK);
        }
    }
    EXPECT_EQ(map->GetGnssPlots()[4]->GetLayerYAxis()->name, "Speed over Ground (m/s)");
    EXPECT_EQ(map->GetPdrPlots()[3]->GetLayerYAxis()->name, wxString(L"Heading (\u00b0)"));
    for (unsigned index = 0; index < 14; ++index) {
        // Satellite counts and the two validity flags are whole numbers, so their axes must not
        // show fractions.
        const bool counts = index == 6 || index == 12 || index == 13;
        EXPECT_EQ(map->GetGnssPlots()[index]->GetLayerYAxis()->integerTicks, counts) << index;
    }
    // Item n belongs to plot n and to bit n of the stored setting, so moving an entry would change
    // the meaning of settings already saved.
    EXPECT_EQ(MenuTexts(*map->GetGnssPlotMenu()),
              (std::vector<wxString>{"Latitude", "Longitude", "Altitude (Ellipsoid)", "Altitude (Mean Sea Level)",
                                     "Speed over Ground", "Course over Ground", "Number of Satellites",
                                     "Horizontal Dilution of Precision", "Horizontal Position Error",
                                     "Vertical Position Error", "Time Error", "Horizontal Velocity Error",
                                     "Navigation Valid", "Velocity Valid"}));
    EXPECT_EQ(MenuTexts(*map->GetPdrPlotMenu()),
              (std::vector<wxString>{"Location X", "Location Y", "Location Z", "Heading", "Displacement X",
                                     "Displacement Y", "Displacement Z", "Error X", "Error Y", "Error Z", "Duration",
                                     "Avg. Pressure"}));
}

TEST_F(MapPlots, TheMenusShowAndHidePlotsAndOpenWithTheStoredState)
{
    Start();
    map->Show();
    std::vector<bool> seen;
    // Stands in for the real pop-up, which would wait for a user, and notes the check marks at the
    // moment the menu opens.
    map->SetMenuPopUp([&seen](wxMenu& menu, const wxPoint&) {
        seen.clear();
        for (const wxMenuItem* item : menu.GetMenuItems()) {
            seen.push_back(item->IsChecked());
        }
    });
    // 57 is 56 + 1, so plot 0 joins plots 3, 4 and 5. The setting is changed without telling the
    // menu, which has to read it again on opening.
    settings.mapShowPlots = 57;
    Press("map_toggle_gps_plots");
    ASSERT_EQ(seen.size(), 14u);
    EXPECT_TRUE(seen[0]);
    EXPECT_TRUE(seen[3]);
    EXPECT_FALSE(seen[1]);

    PickItem(*map->GetGnssPlotMenu(), 0, false);
    EXPECT_FALSE(map->GetGnssPlots()[0]->IsShown());
    // Clearing bit 0 takes 57 back to 56; the other bits must survive.
    EXPECT_EQ(settings.mapShowPlots, 56u);
    PickItem(*map->GetPdrPlotMenu(), 11, true);
    EXPECT_TRUE(map->GetPdrPlots()[11]->IsShown());
    // Bit 11 is added to the four already set: 15 + 2048 = 2063.
    EXPECT_EQ(settings.mapShowPDRPlots, 15u | 1U << 11);

    settings.mapShowPDRPlots = 1;
    Press("map_toggle_pdr_plots");
    ASSERT_EQ(seen.size(), 12u);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), true), 1);
}

TEST_F(MapPlots, AddLayerFillsGapsWithSeriesNamedAfterTheNode)
{
    Start();
    // Layers 0 and 1 exist, so asking for layer 3 also has to create layer 2. The lists are
    // indexed by layer and can have no hole, and both new series carry the name of node 9.
    map->AddLayer(3, 9);
    for (const auto* layers : {&map->GetGnssLayers(), &map->GetPdrLayers()}) {
        for (const std::vector<mpFXYVector*>& series : *layers) {
            ASSERT_EQ(series.size(), 4u);
            EXPECT_EQ(series[0]->name, "5");
            EXPECT_EQ(series[1]->name, "7");
            EXPECT_EQ(series[2]->name, "9");
            EXPECT_EQ(series[3]->name, "9");
        }
    }
    // The series have to leave the plots as well as the lists, or a plot would go on drawing a
    // line that the window has forgotten.
    map->ClearLayers();
    EXPECT_TRUE(map->GetGnssLayers()[0].empty());
    EXPECT_EQ(map->GetGnssPlots()[0]->GetLayerByName("5"), nullptr);
}

TEST_F(MapPlots, GnssTimesStartAppendOrDropPoints)
{
    Start();
    // Each case sends the default fix and then `next`. Twelve hours are 43200 seconds: a gap of
    // exactly that is appended, while one second more starts the line afresh with the new point
    // alone. An earlier time is dropped, an equal one is kept. 2015, 2080 and a fix without a
    // valid date are dropped too, though 2079 and 2081 start a new line.
    const struct {
        const char* name;
        PlotFix next;
        Points expected;
    } cases[] = {
        {"12 hours later", {2024, 21, 5, 3.5}, {{kPlotBase, 2}, {kPlotBase + 43200, 2}}},
        {"a second more", {2024, 21, 5, 4.5}, {{kPlotBase + 43201, 2}}},
        {"a second earlier", {2024, 9, 5, 2.5}, {{kPlotBase, 2}}},
        {"the same time", {2024, 9, 5, 3.5}, {{kPlotBase, 2}, {kPlotBase, 2}}},
        {"2015", {2015, 9, 5, 3.5}, {{kPlotBase, 2}}},
        {"2080", {2080, 9, 5, 3.5}, {{kPlotBase, 2}}},
        // 20089 and 20820 days after the base date.
        {"2079", {2079, 9, 5, 3.5}, {{3442467903.5, 2}}},
        {"2081", {2081, 9, 5, 3.5}, {{3505626303.5, 2}}},
        {"no date", {2024, 21, 5, 3.5, true, false}, {{kPlotBase, 2}}},
    };
    for (const auto& testCase : cases) {
        // Empties the series, so that no case depends on the points of the one before.
        Press("map_clear_gps_plots");
        map->AddSample("COM1", 5, PlotGnssSample({}));
        map->AddSample("COM1", 5, PlotGnssSample(testCase.next));
        EXPECT_EQ(PointsOf(Gnss(4)), testCase.expected) << testCase.name;
    }
    // The last case dropped its second fix, so the point left is the first one, and its valid flag
    // is plotted as 1.
    EXPECT_EQ(PointsOf(Gnss(12)).back(), std::make_pair(kPlotBase, 1.0)) << "navigation valid";
    EXPECT_EQ(Gnss(4, 1).GetDataSize(), 0u) << "node 7 got nothing";

    // The gateway's sample must neither add a series nor land in a node's line, so both counts
    // below are unchanged.
    map->AddSample("COM1", 0x8001, PlotGnssSample({2024, 22}));
    for (const std::vector<mpFXYVector*>& series : map->GetGnssLayers()) {
        EXPECT_EQ(series.size(), 2u) << "a gateway has no line";
    }
    EXPECT_EQ(Gnss(4).GetDataSize(), 1u);
}

TEST_F(MapPlots, StepsAreAppendedInAnyOrder)
{
    Start(3);
    // The second step is earlier than the first. Unlike a GNSS fix it is kept, and the points stay
    // in order of arrival. X is twice the timestamp, so 10.5 gives 21 and 9 gives 18.
    for (const double timestamp : {10.5, 9.0}) {
        auto step = std::make_shared<tavorin::pdr::PDRStep>();
        step->timestamp = timestamp;
        step->location = {timestamp * 2, 1.0, 0.0};
        map->AddStep("COM1", 5, step);
    }
    EXPECT_EQ(PointsOf(Pdr(0)), (Points{{10.5, 21.0}, {9.0, 18.0}}));
    EXPECT_EQ(PointsOf(Pdr(1)), (Points{{10.5, 1.0}, {9.0, 1.0}}));
}

TEST_F(MapPlots, AReplayedLogSetsFixesPlotsFiltersAndSendsTheTrackOnce)
{
    // Set before Start, which changes other settings but leaves this one for the window to read.
    settings.mapShowGPSFilter = 1;
    Start(0);
    ShowLoaded();
    record->scripts.clear();
    PlotFix invalid;
    // One second after the first fix, so the time rules would keep it; only its validity sets it
    // apart.
    invalid.second = 4.5;
    invalid.navigationValid = false;
    map->PlotSamples({{5, {PlotGnssSample({}), PlotGnssSample(invalid)}}});

    std::vector<wxString> fixes;
    std::size_t tracks = 0;
    for (const wxString& script : record->scripts) {
        if (script.StartsWith("setFix(")) {
            EXPECT_EQ(tracks, 0u) << "fixes come first";
            fixes.push_back(script);
        }
        tracks += script.StartsWith("appendGPSTrack(5,") ? 1 : 0;
    }
    // Both fixes are reported to the page, the invalid one as false. The filter acts on the track:
    // it leaves one point for the map, while the plots below still get both.
    EXPECT_EQ(fixes, (std::vector<wxString>{"setFix(5, true, 5);", "setFix(5, false, 5);"}));
    EXPECT_EQ(tracks, 1u);
    EXPECT_EQ(map->GetGnssPointCount(5), 1u);
    EXPECT_EQ(PointsOf(Gnss(0)), (Points{{kPlotBase, 52.1}, {kPlotBase + 1, 52.1}}));
}

TEST_F(MapPlots, FittingJoinsTheColumnsRangeOnlyInItsViewAndWhileAutoUpdating)
{
    Start(2);
    map->Show();
    Pump();
    const auto fill = [this](unsigned plot, double from, double to) {
        // The lock is held while points are added, because drawing reads the same data.
        const mpFXYDataLocker lock(&Gnss(plot));
        Gnss(plot).AddData(from, 1.0, false);
        Gnss(plot).AddData(to, 2.0, false);
    };
    // The ranges 100 to 200 and 150 to 300 join to 100 to 300, which every GNSS plot must show,
    // even those without data, so that the column shares one time axis.
    fill(3, 100, 200);
    fill(4, 150, 300);
    map->FitLayers();
    for (mpWindow* plot : map->GetGnssPlots()) {
        EXPECT_NEAR(plot->GetView().ShownX().min, 100.0, 1e-6) << plot->GetName();
        EXPECT_NEAR(plot->GetView().ShownX().max, 300.0, 1e-6) << plot->GetName();
    }

    // The two check boxes are one switch: changing either must change the other.
    Tick("map_plots_gps_autoupdate", false);
    EXPECT_FALSE(Find<wxCheckBox>("map_plots_pdr_autoupdate")->GetValue());
    fill(4, 400, 500);
    map->FitLayers();
    EXPECT_NEAR(map->GetGnssPlots()[4]->GetView().ShownX().max, 300.0, 1e-6) << "zoom kept";

    // With another view selected, turning the update on must not fit the plots, so their range
    // still ends at 300.
    settings.mapSelection = 0;
    Tick("map_plots_pdr_autoupdate", true);
    EXPECT_TRUE(Find<wxCheckBox>("map_plots_gps_autoupdate")->GetValue());
    EXPECT_NEAR(map->GetGnssPlots()[4]->GetView().ShownX().max, 300.0, 1e-6) << "not the shown view";
    settings.mapSelection = 2;
    // With the plots view selected and the update on, the points added meanwhile count and the
    // range reaches 500.
    map->FitLayers();
    EXPECT_NEAR(map->GetGnssPlots()[4]->GetView().ShownX().max, 500.0, 1e-6);

    Press("map_clear_gps_plots");
    for (const std::vector<mpFXYVector*>& series : map->GetGnssLayers()) {
        // Clearing removes the points but keeps one series for each of the two nodes, so later
        // samples find their line.
        ASSERT_EQ(series.size(), 2u);
        EXPECT_EQ(series[0]->GetDataSize(), 0u);
    }
}

TEST_F(MapPlots, GnssAxisBoundsOutliveTheProgramAndFollowRelabelling)
{
    Start();
    // Bounds are stored under the graph they belong to: the GPS value type with the plot's number,
    // here 4 for the speed.
    const GraphSpec speed(tavorin::VALUE_GPS, 4, 0, tavorin::GROUP_NONE, tavorin::FUNCTION_NONE);
    // A step plot with the same number is locked too, so that the last check can show it was not
    // stored.
    for (mpWindow* plot : {map->GetGnssPlots()[4], map->GetPdrPlots()[4]}) {
        plot->Locks().xMinValue = 1706778000;
        plot->LockXAspectMin(true);
    }
    map->StoreAxisBounds();
    EXPECT_DOUBLE_EQ(settings.xMin.at(speed), 1706778000);
    EXPECT_TRUE(settings.xMinLocked.at(speed));

    // Unlocks the plot alone; the settings still say locked, which UpdateAxisLabels then puts
    // back.
    map->GetGnssPlots()[4]->LockXAspectMin(false);
    ASSERT_TRUE(settings.SetLabel(speed, "Speed"));
    map->UpdateAxisLabels();
    EXPECT_EQ(map->GetGnssPlots()[4]->GetLayerYAxis()->name, "Speed");
    EXPECT_TRUE(map->GetGnssPlots()[4]->Locks().xMin) << "locked again from the settings";
    settings.xMinLocked.erase(speed);
    map->UpdateAxisLabels();
    EXPECT_FALSE(map->GetGnssPlots()[4]->Locks().xMin) << "a missing flag unlocks";
    // Stores the unlocked state first, so the lock found at the end has to come from the
    // StoreAxisBounds call that follows the new lock.
    map->StoreAxisBounds();

    // Through the settings file into a new program.
    map->GetGnssPlots()[4]->LockXAspectMin(true);
    map->StoreAxisBounds();
    const wxString path = wxString(working->Path().string()) + "/bounds.ini";
    {
        // The file object writes its content on destruction, so the block has to end before the
        // file is opened again below.
        wxFileConfig file("TavorinStudioTest", wxString(), path, wxString(), wxCONFIG_USE_LOCAL_FILE);
        settings.StoreToConfig(&file, wxString());
    }
    DestroyFrame();
    // Wipes the values in memory after the old window is gone, so what the new window shows can
    // come only from the file.
    settings.ResetConfig();
    {
        wxFileConfig file("TavorinStudioTest", wxString(), path, wxString(), wxCONFIG_USE_LOCAL_FILE);
        settings.LoadFromConfig(&file, wxString(), false);
    }
    // Restored after the reset and the load, because Make selects COM1 and expects it to be open.
    settings.portStates["COM1"] = PORT_OPEN;
    Make(2);
    const plot::AxisLocks& gnss = map->GetGnssPlots()[4]->Locks();
    EXPECT_TRUE(gnss.xMin);
    EXPECT_DOUBLE_EQ(gnss.xMinValue, 1706778000);
    EXPECT_FALSE(map->GetPdrPlots()[4]->Locks().xMin) << "step plots keep no bounds";
}

}  // namespace
}  // namespace studio::test
