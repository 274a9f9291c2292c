// The map view, in its least form: the operations the main window
// calls, answering from plain members that tests may change. Its own
// item completes it in place.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include <wx/dialog.h>

namespace tavorin {
struct Sample;
}  // namespace tavorin

class TavorinStudio;

class MapDialog : public wxDialog {
public:
    explicit MapDialog(TavorinStudio* mainFrame);
    ~MapDialog() override;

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

private:
    TavorinStudio* m_mainFrame;
};
