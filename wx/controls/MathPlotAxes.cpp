// The X and Y axes: they stroke and write what plot::XTicks and
// plot::YTicks place.
#include <wx/dc.h>

#include "wx/controls/MathPlot.h"

namespace {

void DrawTexts(wxDC& dc, mpWindow& window, const std::vector<plot::AxisText>& texts)
{
    for (const plot::AxisText& text : texts) {
        window.WriteAxisText(dc, wxString::FromUTF8(text.text), text.x, text.y);
    }
}

// A grid line in the grid colour with the axis' pen, which then gets its
// own colour back.
void DrawGridLine(wxDC& dc, mpWindow& window, wxPen& pen, const wxColour& grid, const wxColour& own, wxPoint from,
                  wxPoint to)
{
    pen.SetColour(grid);
    // The dc works with its own copy of the pen, so a colour change reaches it only through
    // another SetPen. Without the second pair of calls the next tick mark would come out in the
    // grid colour.
    dc.SetPen(pen);
    window.DrawAxisLine(dc, pen, from, to);
    pen.SetColour(own);
    dc.SetPen(pen);
}

// Both axes draw in the foreground colour, pen and text alike.
plot::AxisGeometry PrepareAxis(wxDC& dc, wxPen& pen, const mpWindow& window)
{
    // This recolours the layer's own pen, which the caller passes by reference and goes on drawing
    // with. The geometry is asked for with that pen's width, since the axis line takes room beside
    // the plot area.
    pen.SetColour(window.GetPlotForeground());
    dc.SetPen(pen);
    dc.SetTextForeground(window.GetPlotForeground());
    return window.AxisGeometryFor(dc, pen.GetWidth());
}

}  // namespace

mpScaleX::mpScaleX(const wxString& axisName, bool grid)
{
    name = axisName;
    kind = LAYER_X_AXIS;
    flags[0] = grid;
}

void mpScaleX::PrintLabel(const double& value, int decimals, wxString& out) const
{
    out = wxString::FromUTF8(plot::PrintLabel(mode_, value, decimals));
}

void mpScaleX::Plot(wxDC& dc, mpWindow& window)
{
    if (!visible) {
        return;
    }
    const wxColour foreground = window.GetPlotForeground();
    const plot::AxisGeometry geometry = PrepareAxis(dc, pen, window);
    window.DrawAxisLine(dc, pen, wxPoint(0, geometry.bottom), wxPoint(geometry.width, geometry.bottom));
    // The clip starts one column beyond the pen's width left of the plot area, where mpScaleY with
    // an equal pen draws its line: with left 50 and a pen of 1 that is 48. Subtracting it from the
    // width makes the region end at the drawing's right edge.
    const int clipLeft = geometry.left - pen.GetWidth() - 1;
    dc.SetClippingRegion(clipLeft, 0, geometry.width - clipLeft, geometry.height);

    const plot::PlotView& view = window.GetDrawView();
    const plot::AxisTicks ticks = plot::XTicks(view, mode_, geometry, view.locks, name.ToStdString(wxConvUTF8));
    for (const plot::Tick& tick : ticks.ticks) {
        // An unmarked tick gets neither mark nor grid line; labels come in a list of their own and
        // are unaffected.
        if (!tick.marked) {
            continue;
        }
        window.DrawAxisLine(dc, pen, wxPoint(tick.position, geometry.bottom),
                            wxPoint(tick.position, geometry.bottom + tick.markLength));
        if (flags[0] && tick.grid) {
            DrawGridLine(dc, window, pen, window.GetGridColour(), foreground, wxPoint(tick.position, geometry.bottom),
                         wxPoint(tick.position, geometry.top));
        }
    }
    DrawTexts(dc, window, plot::LabelsInside(ticks.labels, clipLeft, 0, geometry.width, geometry.height));
    // Title, end labels and lock markers are written after the clip is gone, so they may stand
    // left of clipLeft.
    dc.DestroyClippingRegion();

    if (ticks.titleShown) {
        window.WriteAxisText(dc, name, ticks.title.x, ticks.title.y);
    }
    DrawTexts(dc, window, ticks.endLabels);
    DrawTexts(dc, window, ticks.lockMarkers);
}

mpScaleY::mpScaleY(const wxString& axisName, bool grid)
{
    name = axisName;
    kind = LAYER_Y_AXIS;
    flags[0] = grid;
}

void mpScaleY::Plot(wxDC& dc, mpWindow& window)
{
    if (!visible) {
        return;
    }
    const wxColour foreground = window.GetPlotForeground();
    const plot::AxisGeometry geometry = PrepareAxis(dc, pen, window);
    const int axisColumn = geometry.left - pen.GetWidth() - 1;
    window.DrawAxisLine(dc, pen, wxPoint(axisColumn, 0), wxPoint(axisColumn, geometry.height));
    // The region ends at the plot area's bottom, so marks, grid lines and labels can't run into
    // the strip below it; the axis line, drawn before, spans the full height.
    dc.SetClippingRegion(0, 0, geometry.width, geometry.bottom);

    const plot::PlotView& view = window.GetDrawView();
    const plot::AxisTicks ticks =
        plot::YTicks(view, mode_, geometry, view.locks, name.ToStdString(wxConvUTF8), integerTicks);
    for (const plot::Tick& tick : ticks.ticks) {
        if (!tick.marked) {
            continue;
        }
        window.DrawAxisLine(dc, pen, wxPoint(axisColumn - tick.markLength, tick.position),
                            wxPoint(axisColumn, tick.position));
        // Grid lines start one column right of the axis line, so they don't paint over it.
        if (flags[0] && tick.grid) {
            DrawGridLine(dc, window, pen, window.GetGridColour(), foreground, wxPoint(axisColumn + 1, tick.position),
                         wxPoint(geometry.right, tick.position));
        }
    }
    DrawTexts(dc, window, plot::LabelsInside(ticks.labels, 0, 0, geometry.width, geometry.bottom));
    dc.DestroyClippingRegion();

    if (ticks.titleShown) {
        window.WriteAxisText(dc, name, ticks.title.x, ticks.title.y, 90);
    }
    DrawTexts(dc, window, ticks.lockMarkers);
}
