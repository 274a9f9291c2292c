// Y bounds of plot series: the incremental fold over a series' points, and
// the easing of the visible bounds from one draw to the next. No toolkit
// types, so they are measured and tested without a display.
#pragma once

#include <cstddef>

namespace plot {

struct YBounds {
    double min = -1;
    double max = 1;
};

// What a series knows of its points. The Y bounds and the resolution only
// ever widen or fall while points come and go; Reset starts them again.
struct SeriesBounds {
    double xMin = -1;
    double xMax = 1;
    YBounds y;
    bool yValid = false;
    bool resolutionValid = false;
    // Smallest positive step between neighbouring Y values.
    double minResolution = 0.1;
    // Points already folded into the Y bounds.
    std::size_t scanned = 0;

    void Reset() { *this = SeriesBounds(); }
};

// Folds points scanned .. count - 1 into the Y bounds and the resolution;
// a NaN never widens and gives no step. scanned becomes count.
void FoldYBounds(SeriesBounds& bounds, const double* ys, std::size_t count);

// The resolution a series reports: at least 0.00001, 0.1 when none is known.
double ReportedResolution(double minResolution);

// Bounds whose extent is below r become their centre +- r / 2.
YBounds WidenToResolution(YBounds bounds, double resolution);

// How the visible bounds of a draw follow the previous ones.
struct EasingSettings {
    bool smooth = true;
    int renderIntervalMs = 200;
};

// Eases each end of next towards it from previous (a large jump settles over
// a few draws), then widens to the resolution.
YBounds EaseVisibleBounds(YBounds next, YBounds previous, bool previousValid, const EasingSettings& settings,
                          double resolution);

}  // namespace plot
