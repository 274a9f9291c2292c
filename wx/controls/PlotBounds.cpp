/*
 * Tracks the Y range of a series and derives the range a plot shows. FoldYBounds keeps its
 * progress in the caller's SeriesBounds; the other functions hold no state and return new values.
 * EaseVisibleBounds eases both ends separately and widens last, because eased ends may lie closer
 * together than the resolution.
 */
#include "wx/controls/PlotBounds.h"

#include <algorithm>
#include <cmath>

namespace plot {

void FoldYBounds(SeriesBounds& bounds, const double* ys, std::size_t count)
{
    for (std::size_t index = bounds.scanned; index < count; ++index) {
        const double y = ys[index];
        if (!bounds.yValid) {
            if (!std::isnan(y)) {
                bounds.y.min = y;
                bounds.y.max = y;
                bounds.yValid = true;
            }
        } else if (y < bounds.y.min) {
            bounds.y.min = y;
        } else if (y > bounds.y.max) {
            bounds.y.max = y;
        }
        if (index > 0) {
            const double step = std::fabs(ys[index - 1] - y);
            // Equal neighbours give 0 and a NaN compares false, so neither counts as a step.
            if (step > 0 && (!bounds.resolutionValid || step < bounds.minResolution)) {
                bounds.minResolution = step;
                bounds.resolutionValid = true;
            }
        }
    }
    bounds.scanned = count;
}

double ReportedResolution(double minResolution)
{
    // Written as a negation so that a NaN also gets the default.
    if (!(minResolution > 0)) {
        return 0.1;
    }
    return std::max(minResolution, 0.00001);
}

YBounds WidenToResolution(YBounds bounds, double resolution)
{
    if (resolution > bounds.max - bounds.min) {
        const double centre = (bounds.min + bounds.max) / 2;
        bounds.min = centre - resolution / 2;
        bounds.max = centre + resolution / 2;
    }
    return bounds;
}

namespace {

double EaseEnd(double next, double previous, double factor, double minStep)
{
    // From 0 towards 10 at factor 0.4 the draws give 4, then 6.4; once the move is no larger than
    // minStep, the end jumps to its target.
    if (std::fabs(next - previous) * factor > minStep) {
        return previous + (next - previous) * factor;
    }
    return next;
}

}  // namespace

YBounds EaseVisibleBounds(YBounds next, YBounds previous, bool previousValid, const EasingSettings& settings,
                          double resolution)
{
    if (settings.smooth && previousValid) {
        const double factor = settings.renderIntervalMs > 199 ? 0.7 : 0.4;
        const double minStep = std::max(0.01, resolution);
        next.min = EaseEnd(next.min, previous.min, factor, minStep);
        next.max = EaseEnd(next.max, previous.max, factor, minStep);
    }
    return WidenToResolution(next, resolution);
}

}  // namespace plot
