/*
 * Builds time plots with one series per node and carries their axis bounds to and from the
 * settings. The same index links a plot, its channel and its list of series, and the loops over
 * such pairs stop at the shorter one. A series is known both to its plot, as a layer, and to the
 * NodeSeries table, so it has to be added to and removed from both together. Callers fill the
 * series themselves and then use FitTogether to bring the plots to a common time range.
 */
#include "wx/tracking/NodePlotColumn.h"

#include <algorithm>

#include <wx/sizer.h>

#include "wx/controls/MathPlot.h"
#include "wx/frame/TavorinStudio.h"
#include "wx/settings/TavorinStudioConfig.h"

namespace studio::plots {
namespace {

// The value stored for the channel, if any.
template <typename Value>
const Value* ColumnStored(const std::map<GraphSpec, Value>& memory, const GraphSpec& channel)
{
    // Returns a pointer rather than a value so that a stored 0.0 can be told from no entry. It
    // points into the map and is valid while that entry exists.
    const auto found = memory.find(channel);
    return found == memory.end() ? nullptr : &found->second;
}

bool ColumnLocked(const std::map<GraphSpec, bool>& memory, const GraphSpec& channel)
{
    const bool* locked = ColumnStored(memory, channel);
    return locked != nullptr && *locked;
}

}  // namespace

mpWindow* AddTimePlot(wxWindow* panel, const wxString& name, const wxString& yLabel, bool xGrid, bool yGrid,
                      int topBorderDip)
{
    // The panel is the plot's parent and destroys it; the layers added below are handed to the
    // plot.
    auto* plot = new mpWindow(panel, wxID_ANY, name);
    auto* xAxis = new mpScaleX("Time (h:m:s)", xGrid);
    xAxis->SetPlotMode(PLOT_MODE_CLOCK);
    plot->AddLayer(xAxis);
    plot->AddLayer(new mpScaleY(yLabel, yGrid));
    // Without a sizer the plot is still created and returned, but nothing lays it out.
    if (wxSizer* sizer = panel->GetSizer()) {
        const int border = TavorinStudio::myFromDIP(panel, topBorderDip);
        sizer->Add(plot, 1, wxEXPAND | (topBorderDip > 0 ? wxTOP : 0), border);
    }
    return plot;
}

void RestoreAxisBounds(mpWindow& plot, const TavorinStudioConfig& settings, const GraphSpec& channel)
{
    plot::AxisLocks& locks = plot.Locks();
    // Each end is handled on its own, and one without a stored value keeps the plot's present
    // bound and lock. The value is written before the lock call, so the lock is not applied while
    // the former bound is still in place.
    if (const double* value = ColumnStored(settings.xMin, channel)) {
        locks.xMinValue = *value;
        plot.LockXAspectMin(ColumnLocked(settings.xMinLocked, channel));
    }
    if (const double* value = ColumnStored(settings.xMax, channel)) {
        locks.xMaxValue = *value;
        plot.LockXAspectMax(ColumnLocked(settings.xMaxLocked, channel));
    }
    if (const double* value = ColumnStored(settings.yMin, channel)) {
        locks.yMinValue = *value;
        plot.LockYAspectMin(ColumnLocked(settings.yMinLocked, channel));
    }
    if (const double* value = ColumnStored(settings.yMax, channel)) {
        locks.yMaxValue = *value;
        plot.LockYAspectMax(ColumnLocked(settings.yMaxLocked, channel));
    }
}

void StoreAxisBounds(const std::vector<mpWindow*>& plots, const std::vector<GraphSpec>& channels,
                     TavorinStudioConfig& settings)
{
    for (std::size_t index = 0; index < plots.size() && index < channels.size(); ++index) {
        const GraphSpec& channel = channels[index];
        const plot::AxisLocks& locks = plots[index]->Locks();
        // Bounds are stored whether locked or not. Indexing creates missing entries, so a later
        // RestoreAxisBounds finds all four ends of this channel.
        settings.xMin[channel] = locks.xMinValue;
        settings.xMax[channel] = locks.xMaxValue;
        settings.xMinLocked[channel] = locks.xMin;
        settings.xMaxLocked[channel] = locks.xMax;
        settings.yMin[channel] = locks.yMinValue;
        settings.yMax[channel] = locks.yMaxValue;
        settings.yMinLocked[channel] = locks.yMin;
        settings.yMaxLocked[channel] = locks.yMax;
    }
}

void UpdateAxisLabels(TavorinStudio& mainFrame, const std::vector<mpWindow*>& plots,
                      const std::vector<GraphSpec>& channels, const wxString& missingText)
{
    TavorinStudioConfig& settings = mainFrame.GetConfig();
    for (std::size_t index = 0; index < plots.size() && index < channels.size(); ++index) {
        mpScaleY* yAxis = plots[index]->GetLayerYAxis();
        if (yAxis == nullptr) {
            mainFrame.AddLog(LOGLEVEL_DEBUG, missingText);
            continue;
        }
        yAxis->name = settings.GetLabel(channels[index], false);
        TavorinStudio::SetIntegerScaling(yAxis, channels[index]);
        // Stored bounds replace those in the plot, so changes made there since the last
        // StoreAxisBounds are lost unless they are stored first.
        RestoreAxisBounds(*plots[index], settings, channels[index]);
        plots[index]->RefreshPlot();
    }
}

void AddNodeSeries(const std::vector<mpWindow*>& plots, NodeSeries& layers, unsigned layerIndex, unsigned node,
                   bool shown)
{
    const wxString name = wxString::Format("%u", node);
    for (std::size_t index = 0; index < plots.size() && index < layers.size(); ++index) {
        std::vector<mpFXYVector*>& series = layers[index];
        // Fills up to and including layerIndex: with one series present and layerIndex 3, three
        // are added, all named after this node. Layers should therefore be added in ascending
        // order, one per node, for the names to fit. If the index already exists, nothing changes.
        while (series.size() <= layerIndex) {
            auto* line = new mpFXYVector(name);
            line->visible = shown;
            plots[index]->AddLayer(line);
            series.push_back(line);
        }
    }
}

void DeleteNodeSeries(const std::vector<mpWindow*>& plots, NodeSeries& layers)
{
    for (std::size_t index = 0; index < plots.size() && index < layers.size(); ++index) {
        for (mpFXYVector* line : layers[index]) {
            // The flag makes the plot delete the line too, so the pointers in the list are dead
            // until it is cleared below. The outer table keeps its size, so later series still
            // find their channel.
            plots[index]->DelLayer(line, true);
        }
        layers[index].clear();
    }
}

void ErasePoints(const NodeSeries& layers)
{
    for (const std::vector<mpFXYVector*>& series : layers) {
        for (mpFXYVector* line : series) {
            // Keeps the line's data locked while its points are removed; the lock is released
            // before the next line is taken.
            const mpFXYDataLocker lock(line);
            line->EraseData(0);
        }
    }
}

void FitTogether(const std::vector<mpWindow*>& plots, bool autoUpdate)
{
    bool found = false;
    double joinedMin = 0.0;
    double joinedMax = 0.0;
    for (mpWindow* plot : plots) {
        double xMin = 0.0;
        double xMax = 0.0;
        double yMin = 0.0;
        double yMax = 0.0;
        // A plot without data reports no box and is left out of the joined range, though it is
        // still fitted to that range below.
        if (!plot->GetBoundingBox(xMin, xMax, yMin, yMax)) {
            continue;
        }
        // The first box sets the range, because starting from 0.0 would stretch it back to time
        // zero. Boxes of 100 to 200 and 150 to 300 join to 100 to 300.
        joinedMin = found ? std::min(joinedMin, xMin) : xMin;
        joinedMax = found ? std::max(joinedMax, xMax) : xMax;
        found = true;
    }
    if (!autoUpdate) {
        return;
    }
    for (mpWindow* plot : plots) {
        if (found) {
            plot->FitX(joinedMin, joinedMax);
        } else {
            plot->Fit();
        }
    }
}

}  // namespace studio::plots
