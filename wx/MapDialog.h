// The map window: the selected connection's GNSS and step tracks on a world
// map or on a user image inside an embedded web page ("leaflet/mapview.html"
// from the resources), with GNSS and step plots beside it, a settings panel
// (view, track switches, step start points, image source and placement) and
// the step-tracking switch of the core (expert mode). Closing hides it; the
// main frame keeps the one instance.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include <wx/dialog.h>

#include "wx/MapWebView.h"

namespace tavorin {
struct Sample;
}  // namespace tavorin

class MyPDRListener;
class TavorinStudio;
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

private:
    void BindControls();
    // Whether the page may read the file an address of its scheme names.
    bool IsServed(const wxString& address) const;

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
};
