// The map window's tracks on the real page in the toolkit's web view
// (WebKitGTK under Xvfb), read back through the page's pageState(). The
// web engine takes the page's file scheme only once per process, so this
// is the one real web view; CTest runs it in a process of its own (see
// tests/CMakeLists.txt).
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>

#include <wx/webview.h>

#include "support/LogCapture.h"
#include "wx/settings/TavorinStudioConfig.h"
#include "wx/support/DialogTestKit.h"
#include "wx/support/NodeIdentity.h"
#include "wx/tracking/MapDialogFixture.h"

namespace studio::test {
namespace {

class MapRealPage : public MapWindow {
protected:
    wxString PageState()
    {
        auto* view = dynamic_cast<wxWebView*>(map->GetWebViewWindow());
        wxString result;
        if (view == nullptr || !view->RunScript("pageState()", &result)) {
            return {};
        }
        return result;
    }
    bool WaitForState(const wxString& part)
    {
        return PumpUntil([&] { return PageState().Contains(part); }, std::chrono::seconds(30));
    }
};

tavorin::Sample RealPageSample(double latitude, double longitude)
{
    auto gps = std::make_shared<tavorin::GPSsample>();
    gps->navigationValid = gps->velocityValid = gps->positionValid = gps->utcValid = true;
    gps->latitude = latitude;
    gps->longitude = longitude;
    tavorin::Sample sample;
    sample.gps = gps;
    return sample;
}

TEST_F(MapRealPage, TracksColoursAndShownNodesReachThePage)
{
    tavorin::test::LogCapture capture(0);
    SetMapWebViewFactory({});
    settings.mapSelection = 0;
    settings.mapShowGPStracks = settings.mapShowPDRtracks = true;
    settings.mapShowGPSmarkers = settings.mapShowPDRmarkers = true;
    settings.mapAutoFitTrack = true;
    Make(2);
    frame->CacheDeviceInfo("COM1", Identity(5, 11, 5));
    settings.GetNodeInfo(5, Identity(5, 11, 5).serialNr).colour = wxColour(255, 128, 0);
    map->SetSize(800, 600);
    map->Show();
    ASSERT_TRUE(PumpUntil([this] { return map->IsPageLoaded(); }, std::chrono::seconds(30)));
    ASSERT_TRUE(WaitForState("\"view\":\"map\""));

    for (int point = 0; point < 5; ++point) {
        map->AddSample("COM1", 5, RealPageSample(52.1 + 0.1 * point, 6.9 + 0.1 * point));
        if (point == 2) {
            map->RenderTracks();
        }
    }
    for (int index = 1; index <= 3; ++index) {
        auto step = std::make_shared<tavorin::pdr::PDRStep>();
        step->timestamp = index;
        step->location = {0.0, 1000.0 * index, 0.0};
        map->AddStep("COM1", 5, step);
    }
    map->RenderTracks();
    const wxString drawn = "\"5\":{\"colour\":\"#FF8000\",\"shown\":true,\"fix\":true,\"hasFix\":true,"
                           "\"gpsPoints\":5,\"pdrPoints\":3";
    EXPECT_TRUE(WaitForState(drawn)) << PageState();
    SaveScreenshot(map, "MapRealPageTracks");

    // A view change and back: the page starts again and gets everything.
    SelectView("map_view_plot_gps");
    SelectView("map_view_map");
    EXPECT_TRUE(WaitForState(drawn)) << PageState();

    // Node 5 hidden.
    frame->AddNode(5);
    wxMenu* menu = frame->GetDropDownMenu(TavorinStudio::DropDown::ShowNodes);
    ASSERT_GT(menu->GetMenuItemCount(), 3u);
    wxMenuItem* item = menu->FindItemByPosition(3);
    item->Check(false);
    wxCommandEvent pick(wxEVT_MENU, item->GetId());
    menu->ProcessEvent(pick);
    EXPECT_TRUE(WaitForState("\"shown\":false,\"fix\":true,\"hasFix\":true,\"gpsPoints\":5,\"pdrPoints\":3"))
        << PageState();

    // A step that cannot be placed is skipped by the page; the next one is drawn.
    auto lost = std::make_shared<tavorin::pdr::PDRStep>();
    lost->location = {std::nan(""), 4000.0, 0.0};
    map->AddStep("COM1", 5, lost);
    auto found = std::make_shared<tavorin::pdr::PDRStep>();
    found->location = {0.0, 5000.0, 0.0};
    map->AddStep("COM1", 5, found);
    map->RenderTracks();
    EXPECT_TRUE(WaitForState("\"pdrPoints\":4")) << PageState();

    // A 1 h track at 10 Hz as one line: the time until the page has it.
    settings.mapShowGPSmarkers = false;
    for (int point = 5; point < 36000; ++point) {
        map->AddSample("COM1", 5, RealPageSample(52.1 + 1e-5 * point, 6.9 + 1e-5 * point));
    }
    const auto start = std::chrono::steady_clock::now();
    map->RenderTracks();
    EXPECT_TRUE(WaitForState("\"gpsPoints\":36000")) << PageState();
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    RecordProperty("setGPSTrack36000ms", static_cast<int>(elapsed.count()));

    for (const std::string& text : capture.Texts()) {
        EXPECT_EQ(text.find("script failed"), std::string::npos) << text;
    }
    std::printf("setGPSTrack of 36000 points on the page: %d ms\n", static_cast<int>(elapsed.count()));
}

}  // namespace
}  // namespace studio::test
