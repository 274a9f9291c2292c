// The detailed status view: one plot per status channel (battery,
// temperatures, external input, RSSI, sample loss, lost samples, power and
// charge current), one line per node of the selected connection over
// whole seconds, at most one point per second and line. It also asks all
// nodes for their status. Closing hides it; the main frame keeps the one
// instance and feeds it.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include <wx/dialog.h>
#include <wx/menu.h>

#include "wx/tracking/GraphSpec.h"

namespace tavorin {
struct Sample;
}  // namespace tavorin

class TavorinStudio;
class mpFXYVector;
class mpWindow;
class wxButton;
class wxCheckBox;
class wxIconizeEvent;
class wxPanel;

class StatusDialog : public wxDialog {
public:
    explicit StatusDialog(TavorinStudio* mainFrame);
    ~StatusDialog() override;

    void ClearLayers();
    void UpdateShownNodes();
    void AddStatusSample(unsigned node, std::int64_t second, const tavorin::Sample& sample);
    void AddRSSISample(unsigned node, std::int64_t second, double rssi);
    void AddLossSample(unsigned node, std::int64_t second, double lost, double percent);
    void AddGap(unsigned node, std::int64_t second);
    // The last second with a loss percentage; an unknown node gets an entry of 0.
    std::int64_t GetLastSecond(unsigned node);
    void FitLayers();
    void AddLayer(unsigned layerIndex, unsigned node);
    void PlotSamples(const std::map<unsigned, std::vector<tavorin::Sample>>& samples);
    void StoreAxisBounds();
    void UpdateAxisLabels();
    // One point on the node line at layerIndex of the channel's plot. A line
    // fed live keeps the newest kLiveSeconds points (trimmed in batches); a
    // replay's batch is kept whole.
    void AddSample(unsigned channel, unsigned layerIndex, std::int64_t second, double value, bool live = true);

    // Five minutes of seconds: the program's memory levels off once every
    // live line holds them.
    static constexpr unsigned long kLiveSeconds = 300;
    // Points a live line may hold beyond kLiveSeconds before it is trimmed.
    static constexpr unsigned long kLiveSlack = 60;

    const std::vector<mpWindow*>& GetPlots() const { return m_statusPlots; }
    const std::vector<std::vector<mpFXYVector*>>& GetLayers() const { return m_statusLayers; }
    wxMenu* GetPlotMenu() const { return m_plotMenu.get(); }
    // Where the plots menu pops up; tests answer it in place of the toolkit.
    using MenuPopUp = std::function<void(wxMenu& menu, const wxPoint& position)>;
    void SetMenuPopUp(MenuPopUp popUp) { m_menuPopUp = std::move(popUp); }

private:
    void AddGraph(unsigned channel);
    void OnRequest(wxCommandEvent& event);
    void OnPlots(wxCommandEvent& event);
    void OnCheckShowPlot(wxCommandEvent& event);
    void OnClear(wxCommandEvent& event);
    void OnClose(wxCommandEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnIconize(wxIconizeEvent& event);
    // The line of the channel at layerIndex, or null.
    mpFXYVector* Line(unsigned channel, unsigned layerIndex) const;
    void AddStatusValues(unsigned node, std::int64_t second, const tavorin::Sample& sample, bool live);

    TavorinStudio* m_mainFrame;
    wxCheckBox* m_autoUpdate = nullptr;
    wxCheckBox* m_showRaw = nullptr;
    wxButton* m_plotsButton = nullptr;
    wxPanel* m_plotPanel = nullptr;
    std::shared_ptr<wxMenu> m_plotMenu;
    bool m_iconized = false;
    std::vector<GraphSpec> m_statusGraphs;
    std::vector<mpWindow*> m_statusPlots;  // owned by the plot panel
    std::vector<std::vector<mpFXYVector*>> m_statusLayers;  // owned by their plots
    std::map<unsigned, std::int64_t> m_lastLossSecond;
    MenuPopUp m_menuPopUp;
};
