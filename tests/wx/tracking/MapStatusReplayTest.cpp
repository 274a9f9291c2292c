// A replayed log handed over by the main window reaches the map window's
// GNSS plots and fix markers and the status view's lines, one per node;
// pictures of the GNSS column, the step column and the status plots go to
// the build tree for a person to look at.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

#include <wx/dcmemory.h>
#include <wx/filename.h>

#include "wx/controls/MathPlot.h"
#include "wx/settings/TavorinStudioConfig.h"
#include "wx/support/BuildPaths.h"
#include "wx/support/NodeIdentity.h"
#include "wx/tracking/MapDialogFixture.h"
#include "wx/tracking/StatusDialog.h"

namespace studio::test {
namespace {

// Device infos, samples and steps all go in under this one port text, so that they belong to the
// same nodes.
const wxString kReplayPort = "log:/tmp/replay.tvlog";
// 2024-02-01 09:05:00 UTC.
constexpr double kReplayStart = 1706778300.0;

// Sample `index` of a node: half a second apart, battery, RSSI, lost count
// and a fix dated by the time stamp, valid from the third sample on.
tavorin::Sample ReplaySample(unsigned node, unsigned index)
{
    tavorin::Sample sample;
    sample.timestampValid = true;
    // Indexes 0 to 5 fall at 0.2, 0.7, 1.2, 1.7, 2.2 and 2.7 seconds: two samples in each whole
    // second, none on a boundary.
    sample.timestamp = kReplayStart + 0.2 + 0.5 * index;
    sample.rssiValid = true;
    sample.rssi = -50.0 - index;
    sample.lostSamples = index % 2;
    // The node number is part of the value, so node 5 runs from 8.0 to 8.5 and node 7 from 10.0 to
    // 10.5. A point on the wrong node's line can therefore never match by chance.
    sample.status[tavorin::STATUS_BAT_VOLTAGE].value = 3.0 + 0.1 * index + node;
    auto gps = std::make_shared<tavorin::GPSsample>();
    gps->utcValid = true;
    gps->year = 2024;
    gps->month = 2;
    gps->day = 1;
    gps->hour = 9;
    gps->minute = 5;
    // Taken from the time stamp so that both clocks agree. The minute is fixed at 5, so the result
    // must stay below 60, which holds up to index 119.
    gps->second = sample.timestamp - kReplayStart;
    // The position is valid from the start while the fix comes with index 2, so each node changes
    // its fix state exactly once.
    gps->navigationValid = index >= 2;
    gps->positionValid = true;
    gps->latitude = 52.0 + 0.001 * index + node;
    gps->longitude = 6.9;
    gps->speedOverGroundValid = true;
    gps->speedOverGround = 1.0 + 0.1 * index;
    sample.gps = gps;
    return sample;
}

class MapStatusReplay : public MapWindow {
protected:
    // The shown plots of a column rendered one below the other and saved as
    // <build>/screenshots/<name>.png.
    static void SaveColumn(const std::vector<mpWindow*>& plots, const wxString& name)
    {
        // The assertion below leaves only this helper, not the test that called it. Hidden plots
        // are skipped, so at least one plot of the column must be shown.
        std::vector<wxBitmap> shots;
        int height = 0;
        for (mpWindow* plot : plots) {
            if (!plot->IsShown()) {
                continue;
            }
            // Size first, then the fit, then the drawing, so that the picture is made from the
            // current size and the full data.
            plot->UpdateSize();
            plot->Fit();
            plot->CreatePlotBitmap();
            shots.push_back(plot->GetPlotBitmap());
            height += shots.back().GetHeight();
        }
        ASSERT_FALSE(shots.empty());
        // The first plot sets the width; a wider one further down would be cut off at its right
        // edge.
        wxBitmap column(shots.front().GetWidth(), height);
        {
            // The block ends the DC's life before the bitmap is saved, since a bitmap should not
            // be used elsewhere while a memory DC holds it.
            wxMemoryDC dc(column);
            dc.SetBackground(*wxWHITE_BRUSH);
            dc.Clear();
            int top = 0;
            for (const wxBitmap& shot : shots) {
                dc.DrawBitmap(shot, 0, top);
                top += shot.GetHeight();
            }
        }
        // wxImage takes ownership of the handler, so it is created only when none is registered
        // for PNG yet.
        if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr) {
            wxImage::AddHandler(new wxPNGHandler);
        }
        const wxString folder = wxString(StudioBuildDir()) + "/screenshots";
        wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
        EXPECT_TRUE(column.SaveFile(folder + "/" + name + ".png", wxBITMAP_TYPE_PNG));
    }
};

TEST_F(MapStatusReplay, BothViewsTakeTheReplayFromTheMainWindow)
{
    // The settings are filled in before Make so that the windows it builds start from them.
    settings.mapSelection = 0;
    settings.mapShowGPStracks = true;
    settings.mapShowGPSmarkers = true;
    Make(2);
    for (unsigned node : {5U, 7U}) {
        frame->CacheDeviceInfo(kReplayPort, Identity(node, 11, node));
        library->deviceInfos.insert_or_assign({kReplayPort.ToStdWstring(), node}, Identity(node, 11, node));
    }
    ShowLoaded();
    // Drops what loading the page recorded, so that the scripts counted below come from the replay
    // alone.
    record->scripts.clear();
    std::map<unsigned, std::vector<tavorin::Sample>> replay;
    for (unsigned node : {5U, 7U}) {
        for (unsigned index = 0; index < 6; ++index) {
            replay[node].push_back(ReplaySample(node, index));
        }
    }
    // The single entry point of the test: both the status view and the map are checked against
    // this one call.
    frame->PlotSamples(kReplayPort, replay);

    StatusDialog* status = frame->GetStatusDialog(false).get();
    ASSERT_NE(status, nullptr);
    // Every channel has its own pair of lines, in layer order: node 5 first, then node 7.
    for (const std::vector<mpFXYVector*>& lines : status->GetLayers()) {
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0]->name, "5");
        EXPECT_EQ(lines[1]->name, "7");
    }
    for (const auto& [layer, node] : {std::make_pair(0u, 5u), std::make_pair(1u, 7u)}) {
        const mpFXYVector& battery = *status->GetLayers()[0][layer];
        ASSERT_GT(battery.GetDataSize(), 0u);
        for (unsigned long point = 0; point < battery.GetDataSize(); ++point) {
            bool matched = false;
            for (const tavorin::Sample& sample : replay[node]) {
                // A line holds one point per second, and the first of two values in a second may
                // be moved one second back. A sample of second 10 may therefore stand at 10 or at
                // 9. The values are compared exactly because they are passed on without being
                // computed anew.
                const double second = std::trunc(sample.timestamp);
                const bool atItsSecond = battery.GetX(point) == second || battery.GetX(point) == second - 1;
                matched = matched || (atItsSecond && battery.GetY(point) ==
                                                         sample.status.at(tavorin::STATUS_BAT_VOLTAGE).value);
            }
            EXPECT_TRUE(matched) << "node " << node << " point " << point;
        }

        const mpFXYVector& latitude = *map->GetGnssLayers()[0][layer];
        // Unlike the status lines, the GNSS plot keeps every sample at its own time stamp,
        // including the two without a fix. The size is asserted first because the loop indexes the
        // samples by point number.
        ASSERT_EQ(latitude.GetDataSize(), replay[node].size());
        for (unsigned long point = 0; point < latitude.GetDataSize(); ++point) {
            EXPECT_DOUBLE_EQ(latitude.GetX(point), replay[node][point].timestamp);
            EXPECT_DOUBLE_EQ(latitude.GetY(point), replay[node][point].gps->latitude);
        }
    }
    std::vector<wxString> fixes;
    for (const wxString& script : record->scripts) {
        if (script.StartsWith("setFix(")) {
            fixes.push_back(script);
        }
    }
    // Six samples per node give only two calls, so the marker is updated when the fix state
    // changes and not for each sample. Node 5 is finished before node 7 begins.
    EXPECT_EQ(fixes, (std::vector<wxString>{"setFix(5, false, 5);", "setFix(5, true, 5);", "setFix(7, false, 7);",
                                            "setFix(7, true, 7);"}));

    // These steps only give the step plots something to draw: x grows evenly and y with the square
    // of the index, which makes a bend that is easy to recognise.
    for (unsigned index = 0; index < 8; ++index) {
        auto step = std::make_shared<tavorin::pdr::PDRStep>();
        step->timestamp = kReplayStart + 0.6 * index;
        step->location = {0.7 * index, 0.2 * index * index, 0.0};
        map->AddStep(kReplayPort, 5, step);
    }
    SelectView("map_view_plot_gps");
    // The plots need to be on screen before they are measured and drawn, so the event loop runs
    // until one of them is, for at most ten seconds.
    PumpUntil([this] { return map->GetGnssPlots()[4]->IsShownOnScreen(); }, std::chrono::seconds(10));
    SaveColumn(map->GetGnssPlots(), "map-gnss-plots");
    SelectView("map_view_plot_pdr");
    PumpUntil([this] { return map->GetPdrPlots()[0]->IsShownOnScreen(); }, std::chrono::seconds(10));
    SaveColumn(map->GetPdrPlots(), "map-pdr-plots");
    map->Hide();
    status->Show();
    PumpUntil([status] { return status->IsShownOnScreen(); }, std::chrono::seconds(10));
    SaveColumn(status->GetPlots(), "status-view");
}

}  // namespace
}  // namespace studio::test
