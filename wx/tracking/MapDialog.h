// The map window: the selected connection's GNSS and step tracks on a world
// map or on a user image inside an embedded web page ("leaflet/mapview.html"
// from the resources), with GNSS and step plots beside it, a settings panel
// (view, track switches, step start points, image source and placement) and
// the step-tracking switch of the core (expert mode). Closing hides it; the
// main frame keeps the one instance.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include <wx/colour.h>
#include <wx/dialog.h>
#include <wx/menu.h>

#include "calc/pdr/PDR_API.h"
#include "data/Sample.h"
#include "wx/tracking/GraphSpec.h"
#include "wx/tracking/MapWebView.h"

class MapDialog;
class TavorinStudio;
class mpFXYVector;
class mpWindow;

// The window's step listener while step tracking is on. The core calls it
// on its own thread; it only hands the step over to the window's thread,
// and only while the window has not detached it.
class MyPDRListener : public tavorin::pdr::PDRListener {
public:
    explicit MyPDRListener(MapDialog* window);
    ~MyPDRListener() override;

    void StepDetected(const std::wstring& source, unsigned node,
                      const std::shared_ptr<tavorin::pdr::PDRStep>& step) const override;
    // After this returns no call of StepDetected reaches the window.
    void Detach();
    bool IsAttached() const;

private:
    mutable std::mutex m_mutex;
    MapDialog* m_window;
};

class wxDPIChangedEvent;
class wxIconizeEvent;
class wxShowEvent;
class wxWebViewEvent;

class MapDialog : public wxDialog {
public:
    explicit MapDialog(TavorinStudio* mainFrame);
    ~MapDialog() override;

    // Called by the main frame.
    void ClearLayers();
    void RedrawTracks();
    void StoreWindowParameters();
    void UpdateShownNodes();
    void FitPDRLayers();
    void RenderTracks();
    void AddLayer(unsigned layer, unsigned node);
    void ClearTracks();
    void PlotSamples(const std::map<unsigned, std::vector<tavorin::Sample>>& samples);
    void AddSample(const wxString& port, unsigned node, const tavorin::Sample& sample);
    void StoreAxisBounds();
    void UpdateAxisLabels();

    // Applies the step-tracking switch and parameters (expert mode); also
    // called by the preferences dialog.
    void InitializePDR();

    // The settings panel.
    void HidePDRSettings();
    void InitializeTooltips();
    void OnShowSettings(wxCommandEvent& event);
    void OnReset(wxCommandEvent& event);
    void OnApply(wxCommandEvent& event);
    void OnResetPDR(wxCommandEvent& event);
    void OnPDRSettings(wxCommandEvent& event);

    // The page.
    void InitURL();
    void OnShow(wxShowEvent& event);
    void OnWebViewCreated(wxWebViewEvent& event);
    void OnPageLoaded(wxWebViewEvent& event);
    void OnNavigationRequest(wxWebViewEvent& event);
    void OnError(wxWebViewEvent& event);
    void OnScriptResult(wxWebViewEvent& event);
    void OnReload(wxCommandEvent& event);
    void RunJavaScript(const wxString& script);
    void OnMapSelection(wxCommandEvent& event);
    void OnSetStartCoord(wxWebViewEvent& event);
    void OnPdrGpsCheckBox(wxCommandEvent& event);
    void OnGPSFilter(wxCommandEvent& event);
    void OnAutoFitGPSTrack(wxCommandEvent& event);
    void OnBrowseImage(wxCommandEvent& event);

    // Tracks and plots.
    void OnFitTracks(wxCommandEvent& event);
    void FitLayers();
    void InitializePlots();
    void AddStep(const wxString& source, unsigned node, const std::shared_ptr<tavorin::pdr::PDRStep>& step);
    void ParseGPS();
    void ParseSteps();
    void OnClearTracks(wxCommandEvent& event);
    void AutoFit();
    void SetTrackNodeColour(unsigned node);
    void UpdateBounds(const double& x, const double& y);
    void AddGPSGraph(const GraphSpec& channel, const wxString& name);
    void AddPDRGraph(const GraphSpec& channel, const wxString& name);
    void OnButtonGPSPlots(wxCommandEvent& event);
    void OnButtonPDRPlots(wxCommandEvent& event);
    void OnCheckShowGPSPlot(wxCommandEvent& event);
    void OnCheckShowPDRPlot(wxCommandEvent& event);
    void OnCheckAutoUpdatePlot(wxCommandEvent& event);
    void OnClearPlots(wxCommandEvent& event);
    void destinationCoordinate(const double& latitude, const double& longitude, const double& east,
                               const double& north, double& outLatitude, double& outLongitude) const;

    // Geometry and visibility.
    void OnSize(wxSizeEvent& event);
    void OnIconize(wxIconizeEvent& event);
    void OnDPIChanged(wxDPIChangedEvent& event);
    void OnClose(wxCloseEvent& event);

    const wxString& GetPageUrl() const { return m_pageUrl; }
    bool IsPageLoaded() const { return m_pageLoaded; }
    std::int64_t GetLastAutoFit() const { return m_lastAutoFit; }
    // The web view's window, or null before the first show.
    wxWindow* GetWebViewWindow() const { return m_webViewWindow; }
    std::size_t GetGnssPointCount(unsigned node) const;
    std::size_t GetStepCount(unsigned node) const;
    const std::shared_ptr<MyPDRListener>& GetPDRListener() const { return m_pdrListener; }
    const std::vector<mpWindow*>& GetGnssPlots() const { return m_gnssPlots; }
    const std::vector<mpWindow*>& GetPdrPlots() const { return m_pdrPlots; }
    const std::vector<std::vector<mpFXYVector*>>& GetGnssLayers() const { return m_gnssLayers; }
    const std::vector<std::vector<mpFXYVector*>>& GetPdrLayers() const { return m_pdrLayers; }
    wxMenu* GetGnssPlotMenu() const { return m_gnssPlotMenu.get(); }
    wxMenu* GetPdrPlotMenu() const { return m_pdrPlotMenu.get(); }
    // Where a plots menu pops up; tests answer it in place of the toolkit.
    using MenuPopUp = std::function<void(wxMenu& menu, const wxPoint& position)>;
    void SetMenuPopUp(MenuPopUp popUp) { m_menuPopUp = std::move(popUp); }

private:
    void BindControls();
    // Whether the page may read the file an address of its scheme names.
    bool IsServed(const wxString& address) const;
    // The plots of GNSS samples and steps take them here.
    void AddGPSSampleToPlot(unsigned node, const tavorin::Sample& sample);
    void AddPDRSampleToPlot(unsigned node, const std::shared_ptr<tavorin::pdr::PDRStep>& step);
    // The number the node's popups show: its node ID on the selected connection.
    unsigned PopupNodeID(unsigned node);
    wxString FixScript(unsigned node, bool valid);
    // A GNSS sample of the selected connection: fix marker, plots and the
    // node's track points; true when a point was kept for the track.
    bool TakeGnssSample(unsigned node, const tavorin::Sample& sample);
    // Shows or hides the plot of the menu item and keeps that in `shown`.
    void ShowPlotOfItem(wxCommandEvent& event, const char* panelName, const char* handler, wxMenu& menu,
                        const std::vector<mpWindow*>& plots, std::uint32_t& shown);
    void PopUpPlotMenu(const char* buttonName, const char* handler, wxMenu& menu, std::uint32_t shown);

    struct GnssPoint {
        tavorin::GPSsample gps;
        bool sent = false;
    };
    struct TrackStep {
        tavorin::pdr::PDRStep step;
        bool sent = false;
    };

    TavorinStudio* m_mainFrame;
    bool m_firstShow = true;
    bool m_iconized = false;
    bool m_fitOnFirstView = true;
    std::unique_ptr<MapWebView> m_webView;
    wxWindow* m_webViewWindow = nullptr;  // owned by its panel
    wxString m_pageUrl;
    bool m_pageLoaded = false;
    std::shared_ptr<MyPDRListener> m_pdrListener;
    std::int64_t m_lastAutoFit = 0;
    bool m_newGnss = false;
    bool m_newSteps = false;
    std::map<unsigned, std::vector<GnssPoint>> m_gnssPoints;
    std::map<unsigned, std::vector<TrackStep>> m_steps;
    std::map<unsigned, bool> m_gnssFix;
    std::map<unsigned, wxColour> m_trackColours;
    bool m_boundsValid = false;
    double m_boundsMinX = 0.0;
    double m_boundsMaxX = 0.0;
    double m_boundsMinY = 0.0;
    double m_boundsMaxY = 0.0;
    std::vector<GraphSpec> m_gnssGraphs;
    std::vector<mpWindow*> m_gnssPlots;  // owned by their panel
    std::vector<std::vector<mpFXYVector*>> m_gnssLayers;  // owned by their plots
    std::unique_ptr<wxMenu> m_gnssPlotMenu;
    std::vector<GraphSpec> m_pdrGraphs;
    std::vector<mpWindow*> m_pdrPlots;
    std::vector<std::vector<mpFXYVector*>> m_pdrLayers;
    std::unique_ptr<wxMenu> m_pdrPlotMenu;
    MenuPopUp m_menuPopUp;
};
