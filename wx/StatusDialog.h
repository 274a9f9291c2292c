// The detailed status view, in its least form: the operations the main window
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

class StatusDialog : public wxDialog {
public:
    explicit StatusDialog(TavorinStudio* mainFrame);
    ~StatusDialog() override;

    void ClearLayers();
    void UpdateShownNodes();
    void AddStatusSample(unsigned node, std::int64_t time, const tavorin::Sample& sample);
    void AddRSSISample(unsigned node, std::int64_t time, double rssi);
    void AddLossSample(unsigned node, std::int64_t time, double lost, double percentage);
    void AddGap(unsigned node, std::int64_t time);
    std::int64_t GetLastSecond(unsigned node) const;
    void FitLayers();
    void AddLayer(unsigned layer, unsigned node);
    void PlotSamples(const std::map<unsigned, std::vector<tavorin::Sample>>& samples);
    void StoreAxisBounds();
    void UpdateAxisLabels();

private:
    TavorinStudio* m_mainFrame;
    std::map<unsigned, std::int64_t> m_lastSeconds;
};
