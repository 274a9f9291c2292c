// Waits on the event loop until a 3-D view has painted once more than
// `before`; the time limit only guards against a view that never paints.
#pragma once

#include <chrono>

#include <wx/evtloop.h>

#include "wx/controls/GlPane.h"

namespace tavorin::bench {

inline bool WaitForPaint(BasicGLPane& pane, unsigned before)
{
    wxEventLoop loop;
    wxEventLoopActivator active(&loop);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (pane.GetPaintCount() == before && std::chrono::steady_clock::now() < deadline) {
        loop.DispatchTimeout(1);
    }
    return pane.GetPaintCount() != before;
}

}  // namespace tavorin::bench
