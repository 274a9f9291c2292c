// The plot's off-screen pixels where the display reads them without a copy:
// an image the X server shares with us, made once per size, so that a new
// render reaches the screen without a fresh transfer buffer each time.
#pragma once

#include <memory>

#include <wx/bitmap.h>
#include <wx/gdicmn.h>

class wxDC;
class wxGraphicsContext;
struct _cairo_surface;

class PlotPixels {
public:
    PlotPixels() = default;
    ~PlotPixels();
    PlotPixels(const PlotPixels&) = delete;
    PlotPixels& operator=(const PlotPixels&) = delete;

    // The cairo target of a paint DC, which new pixels are made like; null
    // when the DC draws elsewhere.
    static _cairo_surface* PaintTarget(wxDC& paintDc);

    // Replaces the pixels by new ones of size (32 bits per pixel, no alpha):
    // shared with the display of like when given, plain memory otherwise.
    void Create(const wxSize& size, _cairo_surface* like);
    bool IsOk() const { return surface_ != nullptr; }
    bool SharedWithDisplay() const { return shared_; }
    wxSize GetSize() const { return size_; }

    // A device context drawing into the pixels through the toolkit's cairo
    // renderer; null without one.
    std::unique_ptr<wxDC> CreateDC() const;
    // Copies the pixels to the paint DC at (0, 0), clipped to what it asks for.
    void PaintOn(wxDC& paintDc) const;
    // A 24-bit bitmap with a copy of the pixels.
    wxBitmap ToBitmap() const;

private:
    void Release();

    _cairo_surface* surface_ = nullptr;
    wxSize size_;
    bool shared_ = false;
};
