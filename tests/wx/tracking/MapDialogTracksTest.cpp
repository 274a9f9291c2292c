// The map window's GNSS and step tracks through the recording web view:
// what arrives is kept per node, and each timer update sends what is new,
// with headings, popups, node colours, fix markers and fitting.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>

#include "wx/settings/TavorinStudioConfig.h"
#include "wx/support/NodeIdentity.h"
#include "wx/tracking/GnssSampleKit.h"
#include "wx/tracking/MapDialogFixture.h"

namespace studio::test {
namespace {

// Feeds GNSS samples and steps into the map window and compares the scripts that its recording web
// view receives. Arriving data is stored per node and sends at most the fix marker and the colour;
// RenderTracks() then sends the points not yet drawn, led or followed by the newest drawn one so
// that the line joins up. The last array of an append call holds 1 for a new point and 0 for a
// joining one. Start() has to run first, and the clock is moved by hand because automatic fits
// keep an interval of some seconds.
const wxString kP1Popup =
    L"'<p><b>GNSS Track</b></p><table><tr><td><b>time (UTC)</b></td><td>09:05:03.500</td></tr><tr><td><b>date</b>"
    L"</td><td>01-02-2024</td></tr><tr><td><b>nodeID</b></td><td>5</td></tr><tr><td><b>index</b></td><td>0</td>"
    L"</tr><tr><td><b>heading</b></td><td>90\u00b0</td></tr><tr><td><b>latitude</b></td><td>52.1\u00b0</td></tr>"
    L"<tr><td><b>longitude</b></td><td>6.9\u00b0</td></tr><tr><td><b>altitude (MSL)</b></td><td>12.5m</td></tr>"
    L"<tr><td rowspan=\"2\"><b>speed</b></td><td>7.2 km/h</td></tr><tr><td>2 m/s</td></tr><tr><td><b>satellites"
    L"</b></td><td>7</td></tr></table>'";

// The defaults describe a valid fix standing still with course 0. Speed is in m/s, which the popup
// also gives in km/h. The fixes below are filled by position, so a field inserted in the middle
// would shift their values.
struct Fix {
    double second;
    double latitude;
    double longitude;
    double altitude = 0.0;
    double speed = 0.0;
    double course = 0.0;
    int satellites = 0;
    bool velocityValid = true;
    bool navigationValid = true;
};

tavorin::Sample GnssSample(const Fix& fix)
{
    // The braces hold year, hour, minute and second: 3.5 appears in the popup as 09:05:03.500. Day
    // and month come from the helper.
    tavorin::GPSsample gps = GnssFixRecord({2024, 9, 5, fix.second}, fix.latitude, fix.longitude, fix.speed);
    gps.navigationValid = fix.navigationValid;
    gps.velocityValid = fix.velocityValid;
    // Altitude, course and satellite count are valid in every sample, so navigation and velocity
    // are the flags a test varies.
    gps.altitudeMSLValid = true;
    gps.altitudeMSL = fix.altitude;
    gps.courseOverGroundValid = true;
    gps.courseOverGround = fix.course;
    gps.numberSvsInFixValid = true;
    gps.numberSvsInFix = fix.satellites;
    return GnssSampleOf(gps);
}

// The points lie one second and 0.1 degrees apart in both directions, so order and extent can be
// read off: all five span 52.1,6.9 to 52.5,7.3.
const Fix kP1{3.5, 52.1, 6.9, 12.5, 2, 90, 7, true};
const Fix kP2{4.5, 52.2, 7, 13, 1.5, 45.5, 8, true};
// Without a valid velocity the marker heading goes out as undefined, whereas the course 0 of kP4
// is sent as 0.
const Fix kP3{5.5, 52.3, 7.1, 13.5, 0, 0, 8, false};
const Fix kP4{6.5, 52.4, 7.2};
const Fix kP5{7.5, 52.5, 7.3};

// The location is in metres from the start point, and the default orientation stands for no turn.
std::shared_ptr<tavorin::pdr::PDRStep> Step(double timestamp, double x, double y,
                                            const tavorin::Quaternion& orientation = tavorin::Quaternion())
{
    auto step = std::make_shared<tavorin::pdr::PDRStep>();
    step->timestamp = timestamp;
    step->location = {x, y, 0.0};
    step->orientation = orientation;
    return step;
}

// The array of a track call that follows `before` (e.g. "], [" for the second).
wxString ArrayAt(const wxString& call, int which)
{
    // This is array 0 already, the positions. The result runs on to the end of the call, so
    // callers compare its beginning or cut it.
    wxString rest = call.AfterFirst('[');
    for (int skip = 0; skip < which; ++skip) {
        // For "[[1,2],[3,4]], [90]" the first cut leaves ",[3,4]], [90]". The loop drops the inner
        // array and the outer bracket and stops at ", [90]", since the space tells the next array
        // from an inner one.
        rest = rest.AfterFirst(']');
        // Position arrays hold inner arrays: skip to the end of the outer one.
        while (rest.StartsWith("]") || rest.StartsWith(",[")) {
            rest = rest.StartsWith("]") ? rest.Mid(1) : rest.AfterFirst(']');
        }
        rest = rest.AfterFirst('[');
    }
    return rest;
}

// Adds short helpers for arrival and for one timer update, so that a test reads as a sequence of
// points, clock times and expected scripts.
class MapTracks : public MapWindow {
protected:
    // Node 5 (node ID 5, orange, shown) and node 261 (node ID 5 as well) on
    // COM1; the window shown, its page loaded, markers on, filter 0,
    // automatic fitting on, the clock at 1000 s.
    void Start(int selection = 0)
    {
        settings.mapSelection = selection;
        settings.mapShowGPStracks = true;
        settings.mapShowPDRtracks = true;
        settings.mapShowGPSmarkers = true;
        settings.mapShowPDRmarkers = true;
        settings.mapShowGPSFilter = 0;
        settings.mapAutoFitTrack = true;
        settings.pdrEnabled = true;
        Make(2);
        frame->CacheDeviceInfo("COM1", Identity(5, 11, 5));
        frame->CacheDeviceInfo("COM1", Identity(261, 11, 5));
        // The library knows the node as well as the frame's cache. A test in which the node is to
        // be forgotten must erase it in both places.
        library->deviceInfos.insert_or_assign({L"COM1", 5}, Identity(5, 11, 5));
        // The colour is stored under node and serial number; 255, 128, 0 reaches the page as
        // #FF8000.
        settings.GetNodeInfo(5, Identity(5, 11, 5).serialNr).colour = wxColour(255, 128, 0);
        // The page loaded ten seconds before: its first drawing's fit is past.
        clock->SetSeconds(990);
        ShowLoaded();
        clock->SetSeconds(1000);
        // Drops what loading the page has sent, so tests start from an empty record.
        record->scripts.clear();
    }
    void Add(const Fix& fix, unsigned node = 5, const wxString& port = "COM1")
    {
        map->AddSample(port, node, GnssSample(fix));
    }
    std::vector<wxString> Render()
    {
        // Clearing first limits the result to this one update; fix and colour calls sent on
        // arrival are gone.
        record->scripts.clear();
        map->RenderTracks();
        return record->scripts;
    }
    void Deliver(const std::shared_ptr<tavorin::pdr::PDRStep>& step, const std::wstring& port = L"COM1")
    {
        // Goes straight to the window and bypasses the listener and the event queue, so the step
        // is stored on return.
        map->AddStep(port, 5, step);
    }
    // The five GNSS points of node 5 drawn as the acceptance walks them.
    void DrawFivePoints()
    {
        Add(kP1);
        Add(kP2);
        Add(kP3);
        Render();
        // The first update fitted at 1000 s. Two seconds later no fit is due, so callers begin
        // with five drawn points and the last fit still recent.
        clock->SetSeconds(1002);
        Add(kP4);
        Add(kP5);
        Render();
    }
};

TEST_F(MapTracks, GnssPointsGoOutNewestFirstWithPopupsAndAFit)
{
    Start();
    Add(kP1);
    // The first sample of a node announces its fix state and colour at once, before any update
    // runs.
    EXPECT_EQ(record->scripts,
              (std::vector<wxString>{"setFix(5, true, 5);", "setNodeColour(5, '#FF8000', true);"}));
    Add(kP2);
    Add(kP3);
    EXPECT_EQ(record->scripts.size(), 2u) << "arrival only stores";

    const std::vector<wxString> scripts = Render();
    ASSERT_EQ(scripts.size(), 2u);
    const wxString& call = scripts[0];
    // The newest point comes first, so the headings run from kP3 with undefined back to the 90 of
    // kP1.
    EXPECT_TRUE(call.StartsWith("appendGPSTrack(5, [[52.3,7.1],[52.2,7],[52.1,6.9]], [undefined,45.5,90], ['")) << call;
    EXPECT_TRUE(call.EndsWith(kP1Popup + "], [1,1,1]);")) << call;
    const wxString p3Popup = ArrayAt(call, 2).BeforeFirst(',');
    EXPECT_TRUE(p3Popup.Contains("<td>09:05:05.500</td>")) << p3Popup;
    // The index counts from the oldest point, which makes kP3 number 2. Its popup shows the course
    // of 0 although the marker has no heading.
    EXPECT_TRUE(p3Popup.Contains(L"<b>index</b></td><td>2</td></tr><tr><td><b>heading</b></td><td>0\u00b0</td>"));
    EXPECT_TRUE(p3Popup.Contains("<td>0 km/h</td></tr><tr><td>0 m/s</td>"));
    // The corners are the smallest and the largest latitude and longitude.
    EXPECT_EQ(scripts[1], "fitBounds([[52.1,6.9],[52.3,7.1]]);");

    // Two more points two seconds later: joined to the newest drawn one, no fit yet.
    clock->SetSeconds(1002);
    Add(kP4);
    Add(kP5);
    std::vector<wxString> later = Render();
    ASSERT_EQ(later.size(), 1u);
    // kP3 is drawn already and comes last with flag 0, so the page joins the line to it without a
    // second marker for it.
    EXPECT_TRUE(later[0].StartsWith("appendGPSTrack(5, [[52.5,7.3],[52.4,7.2],[52.3,7.1]], [0,0,undefined], "))
        << later[0];
    EXPECT_TRUE(later[0].EndsWith("], [1,1,0]);"));
    // Four seconds after the last fit the interval is over. The box still begins at 52.1,6.9, as
    // it covers everything sent and not just the new point.
    clock->SetSeconds(1004);
    Add(kP5);
    later = Render();
    ASSERT_EQ(later.size(), 2u);
    EXPECT_EQ(later[1], "fitBounds([[52.1,6.9],[52.5,7.3]]);");
}

TEST_F(MapTracks, AnUpdateWithoutNewPointsRepeatsTheNewestAndFitsAtOnce)
{
    Start();
    DrawFivePoints();
    wxCommandEvent autoFit;
    // An int of 1 is what a ticked check box sends. The clock still stands at 1002 s, so the fit
    // below comes from the tick and not from the interval.
    autoFit.SetInt(1);
    map->OnAutoFitGPSTrack(autoFit);
    const std::vector<wxString> scripts = Render();
    ASSERT_EQ(scripts.size(), 2u);
    // No point is unsent, so the call holds the newest one alone with flag 0.
    EXPECT_TRUE(scripts[0].StartsWith("appendGPSTrack(5, [[52.5,7.3]], [0], ['")) << scripts[0];
    EXPECT_TRUE(scripts[0].EndsWith("'], [0]);"));
    EXPECT_EQ(scripts[1], "fitBounds([[52.1,6.9],[52.5,7.3]]);");
}

TEST_F(MapTracks, MarkersOffSendTheWholeLineAndLeaveTheFlags)
{
    Start();
    DrawFivePoints();
    settings.mapShowGPSmarkers = false;
    wxCommandEvent autoFitOff;
    map->OnAutoFitGPSTrack(autoFitOff);  // flags new data without a fit
    // One popup serves the whole line, giving the number of points in place of time and position.
    const wxString line =
        L"setGPSTrack(5, [[52.5,7.3],[52.4,7.2],[52.3,7.1],[52.2,7],[52.1,6.9]], '<p><b>GNSS Track</b></p><table>"
        L"<tr><td><b>nodeID</b></td><td>5</td></tr><tr><td><b>points</b></td><td>5</td></tr></table>');";
    // The line replaces the drawn track, so points sent before must be in it again.
    EXPECT_EQ(Render(), std::vector<wxString>{line});

    // Markers on again: every point is still sent, the newest only joins.
    settings.mapShowGPSmarkers = true;
    map->OnAutoFitGPSTrack(autoFitOff);
    const std::vector<wxString> scripts = Render();
    ASSERT_EQ(scripts.size(), 1u);
    EXPECT_TRUE(scripts[0].StartsWith("appendGPSTrack(5, [[52.5,7.3]], [0], ")) << scripts[0];
    EXPECT_TRUE(scripts[0].EndsWith("], [0]);"));
}

TEST_F(MapTracks, FixMarkersFiltersAndOtherConnections)
{
    Start();
    Add(kP1);
    Fix lost = kP2;
    lost.navigationValid = false;
    record->scripts.clear();
    // The lost fix is reported once for two samples, because the marker is sent when the state
    // changes.
    Add(lost);
    Add(lost);
    EXPECT_EQ(record->scripts, std::vector<wxString>{"setFix(5, false, 5);"});
    record->scripts.clear();
    Add(kP1, 261);
    // The first argument is the node, the last its node ID.
    EXPECT_EQ(record->scripts.front(), "setFix(261, true, 5);") << "node and node ID differ";

    struct Case {
        std::uint32_t filter;
        bool navigationValid;
        bool velocityValid;
        bool kept;
    };
    // Filter 0 keeps even a sample with both flags false. 1 goes by navigationValid, 2 by
    // velocityValid, and 3 refuses a sample with both valid.
    const Case cases[] = {{0, false, false, true}, {1, false, true, false}, {1, true, false, true},
                          {2, true, false, false}, {2, false, true, true},  {3, true, true, false}};
    for (const Case& entry : cases) {
        settings.mapShowGPSFilter = entry.filter;
        Fix fix = kP3;
        fix.navigationValid = entry.navigationValid;
        fix.velocityValid = entry.velocityValid;
        // Points add up over the cases, so the difference is compared and not the total.
        const std::size_t before = map->GetGnssPointCount(5);
        Add(fix);
        EXPECT_EQ(map->GetGnssPointCount(5), before + (entry.kept ? 1 : 0)) << "filter " << entry.filter;
    }

    record->scripts.clear();
    // With filter 0 nothing is refused for its flags, so the sample of COM2 can be missing only
    // because of its port.
    settings.mapShowGPSFilter = 0;
    const std::size_t before = map->GetGnssPointCount(7);
    Fix invalid = kP1;
    invalid.navigationValid = false;
    Add(invalid, 7, "COM2");
    EXPECT_TRUE(record->scripts.empty());
    EXPECT_EQ(map->GetGnssPointCount(7), before);
}

TEST_F(MapTracks, NothingGoesOutOnAPlotViewOrWhileHidden)
{
    Start();
    Add(kP1);
    settings.mapSelection = 2;
    EXPECT_TRUE(Render().empty());
    settings.mapSelection = 0;
    map->Hide();
    Add(kP2);
    EXPECT_TRUE(Render().empty());
    map->Show();
    const std::vector<wxString> scripts = Render();
    ASSERT_FALSE(scripts.empty());
    // Updates on the plot view or while hidden must not mark points as sent, or they would be
    // missing when the map returns.
    EXPECT_TRUE(scripts[0].EndsWith("], [1,1]);")) << "both points still unsent: " << scripts[0];
}

TEST_F(MapTracks, StepsOnTheWorldMapTurnWithTheStartHeading)
{
    // With a start heading of 90 the y axis of the steps points east, so walking along y changes
    // the longitude alone.
    settings.mapPDRstartHeading = 90;
    Start();
    Deliver(Step(10.5, 0, 1));
    Deliver(Step(11, 0, 2));
    Deliver(Step(11.5, 0, 3));
    std::vector<wxString> scripts = Render();
    ASSERT_EQ(scripts.size(), 2u);
    const wxString& call = scripts[0];
    // Steps go out oldest first, unlike GNSS points. One metre on a sphere of radius 6371000 m is
    // 0.00000899 degrees, and the heading is the start heading plus 90.
    EXPECT_TRUE(call.StartsWith("appendPDRTrack(5, [[0,0.00000899],[0,0.00001799],[0,0.00002698]], [180,180,180], "))
        << call;
    EXPECT_TRUE(call.EndsWith("], [1,1,1]);"));
    const wxString firstPopup =
        L"'<p><b>PDR Track</b></p><table><tr><td><b>timestamp</b></td><td>10.5</td></tr><tr><td><b>nodeID</b></td>"
        L"<td>5</td></tr><tr><td><b>index</b></td><td>0</td></tr><tr><td><b>heading</b></td><td>180\u00b0</td></tr>"
        L"<tr><td><b>latitude</b></td><td>0\u00b0</td></tr><tr><td><b>longitude</b></td><td>0.00000899\u00b0</td>"
        L"</tr><tr><td><b>height</b></td><td>0m</td></tr></table>'";
    EXPECT_TRUE(ArrayAt(call, 2).StartsWith(firstPopup + ",")) << ArrayAt(call, 2);

    // Two more: the newest drawn step first, to join them.
    Deliver(Step(12, 0, 4));
    Deliver(Step(12.5, 0, 5));
    scripts = Render();
    ASSERT_FALSE(scripts.empty());
    // In this order the joining step leads the array, and its 0 leads the flags.
    EXPECT_TRUE(scripts[0].StartsWith("appendPDRTrack(5, [[0,0.00002698],")) << scripts[0];
    EXPECT_TRUE(scripts[0].EndsWith("], [0,1,1]);"));
}

TEST_F(MapTracks, StepHeadingsFollowStartHeadingOrientationAndOffset)
{
    struct Case {
        double startHeading;
        double offset;
        tavorin::Quaternion orientation;
        const char* headings;
        const char* popupHeading;
    };
    // A quaternion holds the half angle, so 15 degrees in radians describe a turn of 30 degrees
    // about z.
    const double half = 15.0 * std::acos(-1.0) / 180.0;
    // The heading is the start heading plus 90 less the turn, wrapped at 360: 270 gives 0, and the
    // turn of 30 gives 60. The offset moves the marker to 190 while the popup stays at 180.
    const Case cases[] = {
        {90, 0, {}, "[180]", "180"},
        {90, 10, {}, "[190]", "180"},
        {0, 0, {}, "[90]", "90"},
        {270, 0, {}, "[0]", "0"},
        {0, 0, {std::cos(half), 0, 0, std::sin(half)}, "[60]", "60"},
    };
    Start();
    for (const Case& entry : cases) {
        settings.mapPDRstartHeading = entry.startHeading;
        settings.mapPDRmarkerHeadingOffset = entry.offset;
        // Leaves one step per case, with no joining step ahead of its heading.
        map->ClearTracks();
        Deliver(Step(1, 0, 1, entry.orientation));
        const std::vector<wxString> scripts = Render();
        ASSERT_FALSE(scripts.empty());
        // ArrayAt() returns the text behind the opening bracket, so the expected text loses its
        // own.
        EXPECT_TRUE(ArrayAt(scripts[0], 1).StartsWith(wxString(entry.headings).Mid(1)))
            << entry.startHeading << " " << scripts[0];
        EXPECT_TRUE(scripts[0].Contains(wxString(L"<b>heading</b></td><td>") + entry.popupHeading + L"\u00b0"));
    }
}

TEST_F(MapTracks, StepsOnTheImageAreInImageMetresYFirst)
{
    // The image has its own start point and heading. The step 1, 2 lands at x 11, y 22 and is sent
    // as [22,11], while the popup names both coordinates.
    settings.mapImgPDRstartCoordX = 10;
    settings.mapImgPDRstartCoordY = 20;
    settings.mapImgPDRstartHeading = 0;
    settings.mapImageSource = "http://x/y.png";
    Start(1);
    Deliver(Step(1, 1, 2));
    const std::vector<wxString> scripts = Render();
    ASSERT_FALSE(scripts.empty());
    EXPECT_TRUE(scripts[0].StartsWith("appendPDRTrack(5, [[22,11]], [90], ['")) << scripts[0];
    EXPECT_TRUE(scripts[0].Contains("<b>x coord</b></td><td>11m</td></tr><tr><td><b>y coord</b></td><td>22m</td>"));
}

TEST_F(MapTracks, DestinationCoordinateFollowsTheGreatCircle)
{
    Start();
    const double pi = std::acos(-1.0);
    double latitude = 0;
    double longitude = 0;
    // This distance is one degree of arc on a sphere of 6371000 m. The third argument points east
    // and the fourth north.
    map->destinationCoordinate(0, 0, 6371000.0 * pi / 180.0, 0, latitude, longitude);
    EXPECT_NEAR(latitude, 0, 1e-9);
    EXPECT_NEAR(longitude, 1, 1e-9);
    // 10000 m are about 0.0899322 degrees; the sum of 180.0899222 passes the date line and is
    // wrapped by 360.
    map->destinationCoordinate(0, 179.99999, 10000, 0, latitude, longitude);
    EXPECT_NEAR(longitude, -179.9100778, 1e-6);
    map->destinationCoordinate(0, 0, 0, 1000, latitude, longitude);
    EXPECT_NEAR(latitude, 0.0089932160592, 1e-10);
    EXPECT_NEAR(longitude, 0, 1e-12);
}

TEST_F(MapTracks, StepsFromACoreThreadArriveWhenEventsArePumped)
{
    Start();
    const std::shared_ptr<MyPDRListener> listener = map->GetPDRListener();
    ASSERT_TRUE(listener);
    // StepDetected may run on a thread of the core, where window and track data must not be
    // touched.
    std::thread core([&listener] {
        listener->StepDetected(L"COM1", 5, Step(1, 0, 1));
        listener->StepDetected(L"COM2", 5, Step(2, 0, 2));
    });
    core.join();
    // The thread has ended, yet the steps still wait as events; the window stores them once the
    // main thread pumps.
    EXPECT_EQ(map->GetStepCount(5), 0u);
    Pump();
    EXPECT_EQ(map->GetStepCount(5), 1u) << "the step of COM2 is dropped";
    const std::vector<wxString> scripts = Render();
    ASSERT_FALSE(scripts.empty());
    EXPECT_TRUE(scripts[0].StartsWith("appendPDRTrack(5, [[")) << scripts[0];
}

TEST_F(MapTracks, AListenerCalledWhileTheWindowGoesPostsNothingAfterwards)
{
    Start();
    // This shared pointer keeps the listener alive after the window is gone, so the thread can go
    // on calling it.
    const std::shared_ptr<MyPDRListener> listener = map->GetPDRListener();
    ASSERT_TRUE(listener);
    std::atomic<bool> stop{false};
    std::atomic<int> calls{0};
    std::thread core([&] {
        while (!stop) {
            listener->StepDetected(L"COM1", 5, Step(1, 0, 1));
            ++calls;
        }
    });
    // Waiting for 100 calls makes sure the thread is in its loop when the window is destroyed.
    while (calls < 100) {
        std::this_thread::yield();
    }
    frame->GetMapDialog(false).reset();
    map = nullptr;
    EXPECT_FALSE(listener->IsAttached());
    const int atDetach = calls;
    // A further 100 calls reach the detached listener, which has to return without posting.
    while (calls < atDetach + 100) {
        std::this_thread::yield();
    }
    stop = true;
    core.join();
    // Runs whatever is still queued; an event left for the destroyed window would strike here.
    Pump();
    wxTheApp->ProcessIdle();
}

TEST_F(MapTracks, RedrawSendsFixesColoursAndEveryPointAgain)
{
    Start();
    DrawFivePoints();
    record->scripts.clear();
    // A redraw starts from nothing: the five points count as new again, and the fit comes at 1002
    // s without waiting for the interval.
    map->RedrawTracks();
    const std::vector<wxString>& scripts = record->scripts;
    ASSERT_EQ(scripts.size(), 4u);
    EXPECT_EQ(scripts[0], "setFix(5, true, 5);");
    EXPECT_EQ(scripts[1], "setNodeColour(5, '#FF8000', true);");
    EXPECT_TRUE(scripts[2].StartsWith(
        "appendGPSTrack(5, [[52.5,7.3],[52.4,7.2],[52.3,7.1],[52.2,7],[52.1,6.9]], [0,0,undefined,45.5,90], "));
    EXPECT_TRUE(scripts[2].EndsWith("], [1,1,1,1,1]);"));
    EXPECT_EQ(scripts[3], "fitBounds([[52.1,6.9],[52.5,7.3]]);");
}

TEST_F(MapTracks, ColoursAreKeptAndHiddenNodesRedrawnGreyOrHidden)
{
    Start();
    Add(kP1);
    // The main window forgets who node 5 is: its colour turns null.
    library->deviceInfos.erase({L"COM1", 5});
    frame->RemoveDeviceInfo("COM1");
    ASSERT_FALSE(frame->GetNodeColour(5).IsOk());
    // The points go but the remembered colour stays, and the next sample announces the node again.
    map->ClearTracks();
    record->scripts.clear();
    Add(kP1);
    EXPECT_EQ(record->scripts.back(), "setNodeColour(5, '#FF8000', true);") << "the kept colour";
    // Node 9 has neither a known nor a remembered colour and gets grey.
    Add(kP1, 9);
    EXPECT_EQ(record->scripts.back(), "setNodeColour(9, '#808080', true);") << "never coloured";
}

TEST_F(MapTracks, HidingANodeClearsAndRedrawsItHidden)
{
    Start();
    Add(kP1);
    Render();
    frame->AddNode(5);
    wxMenu* menu = frame->GetDropDownMenu(TavorinStudio::DropDown::ShowNodes);
    ASSERT_GT(menu->GetMenuItemCount(), 3u);
    wxMenuItem* item = menu->FindItemByPosition(3);
    item->Check(false);
    // Check() sends no event by itself, so the menu pick is built by hand, with 0 for unticked.
    wxCommandEvent pick(wxEVT_MENU, item->GetId());
    pick.SetInt(0);
    record->scripts.clear();
    menu->ProcessEvent(pick);
    ASSERT_FALSE(frame->IsNodeShown(5));
    ASSERT_GE(record->scripts.size(), 3u);
    // The page is emptied before the node is announced again; its colour call then carries false
    // for hidden. Track calls may follow.
    EXPECT_EQ(record->scripts[0], "clearTracks();");
    EXPECT_EQ(record->scripts[1], "setFix(5, true, 5);");
    EXPECT_EQ(record->scripts[2], "setNodeColour(5, '#FF8000', false);");
}

TEST_F(MapTracks, ClearingForgetsTracksAndTheExtent)
{
    Start();
    Add(kP1);
    Render();
    record->scripts.clear();
    map->ClearTracks();
    EXPECT_EQ(record->scripts, std::vector<wxString>{"clearTracks();"});
    EXPECT_EQ(map->GetGnssPointCount(5), 0u);
    wxCommandEvent fit;
    map->OnFitTracks(fit);
    // Clearing also forgets the extent, so even a fit on request has nothing to show and sends no
    // call.
    EXPECT_EQ(record->scripts.size(), 1u) << "no position sent since";
}

TEST_F(MapTracks, NonFiniteNumbersNeitherBreakTheCallNorTheFit)
{
    Start();
    Deliver(Step(1, 0, 1));
    // One bad coordinate makes the whole position null, but the step keeps its place in the array
    // so that headings, popups and flags still match.
    Deliver(Step(2, std::numeric_limits<double>::quiet_NaN(), 2));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A bad orientation costs the heading alone; the position is drawn as usual.
    Deliver(Step(3, 0, 3, tavorin::Quaternion(nan, 0, 0, 0)));
    const std::vector<wxString> scripts = Render();
    ASSERT_EQ(scripts.size(), 2u);
    EXPECT_TRUE(scripts[0].Contains("],[null,null],[")) << scripts[0];
    EXPECT_TRUE(ArrayAt(scripts[0], 1).StartsWith("90,90,undefined]")) << ArrayAt(scripts[0], 1);
    EXPECT_TRUE(scripts[0].EndsWith("], [1,1,1]);"));
    // The extent leaves out the step without a position. A single NaN taken into it would spoil
    // the corners of the fit.
    EXPECT_FALSE(scripts[1].Contains("nan")) << scripts[1];
    EXPECT_FALSE(scripts[1].Contains("null")) << scripts[1];
    EXPECT_TRUE(scripts[1].StartsWith("fitBounds([[0.00000899,"));
}

}  // namespace
}  // namespace studio::test
