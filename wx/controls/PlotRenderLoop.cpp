/*
 * Merges render requests under a mutex until the loop takes them, and paces renders by the
 * interval, checking for a stop before each slice of sleep.
 */
#include "wx/controls/PlotRenderLoop.h"

#include <algorithm>

namespace plot {

void RenderRequests::ReDraw(bool sizeChanged)
{
    std::lock_guard<std::mutex> guard(mutex_);
    // Ored in, so that a later request without a size change cannot erase an earlier one still
    // waiting.
    sizeChanged_ = sizeChanged_ || sizeChanged;
    redraw_ = true;
}

bool RenderRequests::Take(bool& sizeChanged)
{
    std::lock_guard<std::mutex> guard(mutex_);
    sizeChanged = sizeChanged_;
    if (!redraw_) {
        return false;
    }
    redraw_ = false;
    sizeChanged_ = false;
    return true;
}

void RunRenderLoop(RenderRequests& requests, const RenderLoopCalls& calls)
{
    while (!calls.stopRequested()) {
        int remaining = calls.interval();
        bool sizeChanged = false;
        if (requests.Take(sizeChanged)) {
            remaining -= calls.render(sizeChanged);
        }
        if (remaining < kRenderSliceMs) {
            continue;
        }
        // With an interval of 40 and a render of 13, 27 ms remain: five slices, the last 2 ms
        // dropped.
        for (int slice = 0; slice < remaining / kRenderSliceMs; ++slice) {
            if (calls.stopRequested()) {
                return;
            }
            calls.sleepSlice();
        }
    }
}

// A paint tick comes every 25 ms by default; an interval below that renders
// on every paint.
int PaintsPerRender(int renderIntervalMs) { return std::max(1, renderIntervalMs / 25); }

}  // namespace plot
