// The render thread of one plot window: renders into the window's plot
// bitmap when asked and sleeps out the render interval in 5 ms slices.
#pragma once

#include <wx/thread.h>

#include "wx/controls/PlotRenderLoop.h"

class mpWindow;

class BitmapThread : public wxThread {
public:
    explicit BitmapThread(mpWindow* window);
    ~BitmapThread() override = default;

    // Asks for a render; a changed size makes it refit first.
    void ReDraw(bool sizeChanged) { requests_.ReDraw(sizeChanged); }

protected:
    ExitCode Entry() override;

private:
    mpWindow* window_;
    plot::RenderRequests requests_;
};
