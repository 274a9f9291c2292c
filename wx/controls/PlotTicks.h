// The tick rules of the plot axes as plain functions: where the ticks of an
// axis stand, which carry labels, what the labels say and where they go.
// No toolkit types; text is measured through a callback, so the rules are
// tested without a display and the axes only stroke and write the result.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "wx/controls/PlotView.h"

// Axis label modes.
enum mpPlotMode : int {
    PLOT_MODE_PLAIN = 0,
    PLOT_MODE_DECIBEL = 1,
    PLOT_MODE_SECONDS = 2,
    PLOT_MODE_MINUTES = 3,
    PLOT_MODE_ELAPSED = 4,
    PLOT_MODE_CLOCK = 5,
};

namespace plot {

// The padlock drawn at a locked axis end, U+1F512 in UTF-8.
extern const char* const kLockMarker;

struct TextSize {
    int width = 0;
    int height = 0;
};
using MeasureText = std::function<TextSize(const std::string&)>;

// Device pixels of the plot area and the window's conversion factors.
struct AxisGeometry {
    int left = 0;    // L
    int top = 0;     // T
    int bottom = 0;  // B, the plot area's bottom row
    int right = 0;   // Rt, the plot area's right column
    int width = 0;   // the window in device pixels
    int height = 0;
    double windowToDevice = 1;  // k
    double dipToDevice = 1;     // D
    double deviceToWindow = 1;  // C
    int penWidth = 1;
    MeasureText measure;

    // int(n x D).
    int Dip(double n) const { return static_cast<int>(n * dipToDevice); }
};

// The geometry of a view drawn with the given factors.
AxisGeometry GeometryOf(const PlotView& view, double windowToDevice, double dipToDevice, double deviceToWindow,
                        int penWidth, MeasureText measure);

struct Tick {
    double value = 0;
    // Device column (X) or row (Y).
    int position = 0;
    bool labelled = false;
    // Inside the plot area: the mark (and the grid line where due) is drawn.
    bool marked = false;
    int markLength = 0;
    bool grid = false;
};

// A text and its top-left corner; the Y title's point is where its upward
// run starts.
struct AxisText {
    std::string text;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

struct AxisTicks {
    double step = 0;
    int decimals = 0;
    // Labels stand on every labelEvery-th tick.
    int labelEvery = 1;
    // The X axis' fine layout of zoomed time axes.
    bool fine = false;
    std::vector<Tick> ticks;
    std::vector<AxisText> labels;
    // Decibel X axes: the end frequencies on the title row.
    std::vector<AxisText> endLabels;
    bool titleShown = false;
    AxisText title;
    std::vector<AxisText> lockMarkers;
};

// The label format of an axis in a mode, for printf with decimals and value.
const char* XLabelFormat(mpPlotMode mode);
const char* YLabelFormat(mpPlotMode mode);

// The text of one X label.
std::string PrintLabel(mpPlotMode mode, double value, int decimals);
// The text of one Y label.
std::string PrintYLabel(mpPlotMode mode, double value, int decimals);

// Step and decimals of a range normalised by powers of ten.
struct StepAndDecimals {
    double step = 0.1;
    int decimals = 1;
};
StepAndDecimals DecimalStep(double range);

// The labels that lie whole inside the columns [left, right) and rows [top,
// bottom): a label cut at the edge reads as another value, so it is left out.
std::vector<AxisText> LabelsInside(const std::vector<AxisText>& labels, int left, int top, int right, int bottom);

AxisTicks XTicks(const PlotView& view, mpPlotMode mode, const AxisGeometry& geometry, const AxisLocks& locks,
                 const std::string& title);
AxisTicks YTicks(const PlotView& view, mpPlotMode mode, const AxisGeometry& geometry, const AxisLocks& locks,
                 const std::string& title, bool integerTicks);

}  // namespace plot
