// The loop of a plot's render thread, apart from the thread: it renders when
// asked and otherwise sleeps out the render interval in short slices, so a
// stop request is answered within one slice. The thread hands it calls that
// render, sleep and report a stop request; tests hand it counting ones.
#pragma once

#include <functional>
#include <mutex>

namespace plot {

// Sleeps are cut into slices of this many milliseconds.
constexpr int kRenderSliceMs = 5;

// The render requests of the GUI thread, taken by the render thread.
class RenderRequests {
public:
    // Asks for a render; a changed size is remembered until the render.
    void ReDraw(bool sizeChanged);
    // The pending request, cleared: true when a render is due.
    bool Take(bool& sizeChanged);

private:
    std::mutex mutex_;
    bool sizeChanged_ = false;
    bool redraw_ = false;
};

struct RenderLoopCalls {
    // The render interval in milliseconds.
    std::function<int()> interval;
    // Renders; answers the milliseconds it took.
    std::function<int(bool sizeChanged)> render;
    std::function<bool()> stopRequested;
    // Sleeps one slice.
    std::function<void()> sleepSlice;
};

// Runs until a stop is requested.
void RunRenderLoop(RenderRequests& requests, const RenderLoopCalls& calls);

// Paint events between two renders of a plot rendering on the GUI thread:
// one per 25 ms of the interval, at least 1.
int PaintsPerRender(int renderIntervalMs);

}  // namespace plot
