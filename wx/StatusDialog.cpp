/*
 * Builds a dialog below the main window and remembers, per node, the time of the latest usable
 * loss sample. AddLossSample writes that map and GetLastSecond reads it.
 */
#include "wx/StatusDialog.h"

#include <cmath>

#include "wx/TavorinStudio.h"

StatusDialog::StatusDialog(TavorinStudio* mainFrame)
    : wxDialog(mainFrame, wxID_ANY, "StatusDialog"), m_mainFrame(mainFrame)
{
}

StatusDialog::~StatusDialog() = default;

void StatusDialog::ClearLayers() {}

void StatusDialog::UpdateShownNodes() {}

void StatusDialog::AddStatusSample(unsigned, std::int64_t, const tavorin::Sample&) {}

void StatusDialog::AddRSSISample(unsigned, std::int64_t, double) {}

void StatusDialog::AddLossSample(unsigned node, std::int64_t time, double, double percentage)
{
    // A NaN percentage leaves the stored time as it was; otherwise the newest call wins, even with
    // an earlier time.
    if (!std::isnan(percentage)) {
        m_lastSeconds[node] = time;
    }
}

void StatusDialog::AddGap(unsigned, std::int64_t) {}

std::int64_t StatusDialog::GetLastSecond(unsigned node) const
{
    // Uses find so that asking about an unknown node adds no entry; such a node yields 0.
    const auto found = m_lastSeconds.find(node);
    return found == m_lastSeconds.end() ? 0 : found->second;
}

void StatusDialog::FitLayers() {}

void StatusDialog::AddLayer(unsigned, unsigned) {}

void StatusDialog::PlotSamples(const std::map<unsigned, std::vector<tavorin::Sample>>&) {}

void StatusDialog::StoreAxisBounds() {}

void StatusDialog::UpdateAxisLabels() {}
