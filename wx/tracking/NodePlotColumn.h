// A column of time plots with one series per node, as the map window and
// the detailed status view show them: plot i holds channel i, and a node's
// series sits at its layer index in every plot. The axis bounds of a
// channel are kept in the settings and come back with a new plot.
#pragma once

#include <vector>

#include <wx/string.h>

#include "wx/tracking/GraphSpec.h"

class mpFXYVector;
class mpWindow;
class TavorinStudio;
class TavorinStudioConfig;
class wxWindow;

namespace studio::plots {

using NodeSeries = std::vector<std::vector<mpFXYVector*>>;

// A plot named `name` in the panel's sizer (proportion 1, expanded, a top
// border of topBorderDip), with a local clock-time X axis and a Y axis
// named by the channel's label.
mpWindow* AddTimePlot(wxWindow* panel, const wxString& name, const wxString& yLabel, bool xGrid, bool yGrid,
                      int topBorderDip);

// The stored bound of each axis end the settings hold for the channel,
// locked as the stored flag says (unlocked when none is stored).
void RestoreAxisBounds(mpWindow& plot, const TavorinStudioConfig& settings, const GraphSpec& channel);

// Bounds and locks of plot i into the settings under channel i.
void StoreAxisBounds(const std::vector<mpWindow*>& plots, const std::vector<GraphSpec>& channels,
                     TavorinStudioConfig& settings);

// Renames each plot's Y axis from its channel's label and restores its
// bounds; a plot without Y axis logs `missingText` and is skipped.
void UpdateAxisLabels(TavorinStudio& mainFrame, const std::vector<mpWindow*>& plots,
                      const std::vector<GraphSpec>& channels, const wxString& missingText);

// Every plot gets series up to layerIndex, named after the node.
void AddNodeSeries(const std::vector<mpWindow*>& plots, NodeSeries& layers, unsigned layerIndex, unsigned node,
                   bool shown);

// Removes and deletes every node series.
void DeleteNodeSeries(const std::vector<mpWindow*>& plots, NodeSeries& layers);

// Empties every series, keeping the series.
void ErasePoints(const NodeSeries& layers);

// Fits the X axes of all plots to the joined X range of their data (or
// each plot to its own data when none has any), while autoUpdate is set.
void FitTogether(const std::vector<mpWindow*>& plots, bool autoUpdate);

}  // namespace studio::plots
