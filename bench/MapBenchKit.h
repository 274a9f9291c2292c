// What the benchmarks of the map window share: a page that runs no browser,
// a full GNSS record, and the run on a main window whose map uses that page.
#pragma once

#include <functional>
#include <memory>

#include <wx/panel.h>

#include "MainFrameBenchStart.h"
#include "data/Sample.h"
#include "dll/DebugLog.h"
#include "wx/tracking/MapWebView.h"

namespace tavorin::bench {

// A page that takes every call and does nothing with it.
class IdleMapWebView : public MapWebView {
public:
    wxWindow* Create(wxWindow* panel) override { return new wxPanel(panel, wxID_ANY); }
    void RegisterArchiveHandler(const wxString&, PathCheck) override {}
    void LoadURL(const wxString&) override {}
    void EnableContextMenu(bool) override {}
    wxString GetUserAgent() override { return "bench"; }
    void SetUserAgent(const wxString&) override {}
    void AddScriptMessageHandler(const wxString&) override {}
    void RunScriptAsync(const wxString&) override {}
    void OpenInBrowser(const wxString&) override {}
};

// A record of 2024-02-01 with every field the map shows valid: altitude,
// speed, course and satellites fixed, time and position the caller's.
inline std::shared_ptr<GPSsample> FullGnssRecord(int hour, int minute, double second, double latitude,
                                                 double longitude)
{
    auto gps = std::make_shared<GPSsample>();
    gps->navigationValid = gps->velocityValid = gps->utcValid = gps->positionValid = true;
    gps->altitudeMSLValid = gps->speedOverGroundValid = gps->courseOverGroundValid = gps->numberSvsInFixValid = true;
    gps->year = 2024;
    gps->month = 2;
    gps->day = 1;
    gps->hour = hour;
    gps->minute = minute;
    gps->second = second;
    gps->latitude = latitude;
    gps->longitude = longitude;
    gps->altitudeMSL = 12.5;
    gps->speedOverGround = 1.4;
    gps->courseOverGround = 45.5;
    gps->numberSvsInFix = 8;
    return gps;
}

// RunOnMainFrame with the library's diagnostics off and the map window's
// page a `WebView`, put back to the real one after `beforeClose`.
template <class WebView>
int RunOnMapFrame(int argc, char** argv, const std::function<void(TavorinStudioConfig&)>& configure,
                  const std::function<void(TavorinStudio&)>& registerAll, const std::function<void()>& beforeClose)
{
    return RunOnMainFrame(
        argc, argv, configure,
        [&registerAll](TavorinStudio& frame) {
            debug::SetLevel(-100);
            SetMapWebViewFactory([] { return std::make_unique<WebView>(); });
            registerAll(frame);
        },
        [&beforeClose] {
            beforeClose();
            SetMapWebViewFactory({});
        });
}

}  // namespace tavorin::bench
