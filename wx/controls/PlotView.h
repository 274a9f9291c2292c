// The view arithmetic of a plot window: how data coordinates map to window
// pixels, which margins count, and how fitting, zooming and scrolling move
// the map. No toolkit types: the plot window keeps one of these and adds
// layers, events and redraws around it.
#pragma once

namespace plot {

// The bound each axis end is held at while its flag is set.
struct AxisLocks {
    double xMinValue = 0;
    double xMaxValue = 10;
    double yMinValue = -2;
    double yMaxValue = 2;
    bool xMin = false;
    bool xMax = false;
    bool yMin = false;
    bool yMax = false;
};

struct ValueRange {
    double min = 0;
    double max = 0;
};

// A pixel point of the window.
struct PixelPoint {
    int x = 0;
    int y = 0;
};

class PlotView {
public:
    // Pixel column p shows x = posX + p / scaleX; pixel row q shows
    // y = posY - q / scaleY (rows grow downwards).
    double scaleX = 1;
    double scaleY = 1;
    double posX = 0;
    double posY = 0;
    int width = 64;
    int height = 64;
    // Raw margins as set; the Used* getters apply the usable-margin rule.
    int marginTop = 0;
    int marginRight = 0;
    int marginBottom = 0;
    int marginLeft = 0;
    ValueRange viewX;
    ValueRange viewY;
    // Smallest Y range a fit may show.
    double minResY = 0.1;
    // The view shows the whole data; cleared by every zoom.
    bool fitted = true;
    bool autoScaleY = true;
    AxisLocks locks;

    // Margins count only while they leave room: at most half the plot
    // area's width for X, 0.8 of its height for Y.
    bool XMarginsUsable() const;
    bool YMarginsUsable() const;
    int UsedMarginTop() const;
    int UsedMarginBottom() const;
    int UsedMarginLeft() const;
    int UsedMarginRight() const;
    int PlotAreaWidth() const;
    int PlotAreaHeight() const;
    // The pixel column of the right end of the plot area.
    int PlotAreaRight() const;

    double XAtColumn(double column) const { return posX + column / scaleX; }
    double YAtRow(double row) const { return posY - row / scaleY; }

    // The data range the plot area shows now.
    ValueRange ShownX() const;
    ValueRange ShownY() const;
    void UpdateViewBounds(bool x, bool y);

    // Fit one axis to a range, honouring its locks; FitY answers whether
    // the scale or position changed.
    void FitX(double xMin, double xMax);
    bool FitY(double yMin, double yMax);

    // Scroll so that x lies at the window's right edge; true when it moved.
    bool SetPosX(double x);
    // Show width data units across the plot area, its right end fixed.
    void SetZoomX(double width);
    // Pan to a fraction (0 to 1) of the data's X extent xMin to xMax.
    void SetPanX(double fraction, double dataXMin, double dataXMax);
    // Zoom by 1.5 in or out about a pixel point; the data point under it
    // stays there.
    void Zoom(PixelPoint point, bool zoomIn);
    // The centre of the plot area, where a zoom without a point aims.
    PixelPoint PlotAreaCentre() const;
    // Move the view by a drag of dx, dy pixels (dx = start - current,
    // dy = current - start), the stored view ranges with it.
    void Pan(int dx, int dy);
};

}  // namespace plot
