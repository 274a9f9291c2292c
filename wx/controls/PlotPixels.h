// The plot's off-screen pixels where the display reads them without a copy:
// an image the X server shares with us, made once per size, so that a new
// render reaches the screen without a fresh transfer buffer each time.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include <wx/bitmap.h>
#include <wx/gdicmn.h>

#include "wx/controls/PlotSpanLayers.h"

class wxColour;
class wxDC;
class wxPen;
class wxGraphicsContext;
struct _cairo;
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

    // Sets the pixels of each span (rows top to bottom of one column, in
    // the context's units) to an opaque colour, straight in the memory of
    // the context's image, within its clip; what filling the spans as
    // rectangles would give. False, with nothing drawn, where that memory
    // cannot be reached or the result could differ (a scale, a clip that
    // is no set of whole pixels, a colour that is not opaque).
    static bool FillSpans(wxGraphicsContext& context, const std::vector<plot::ColumnSpan>& spans,
                          const wxColour& colour);
    // Strokes the line through count points (at least two) with the pen
    // the context was last given, straight on cairo: what the context's
    // StrokeLines draws, without the two copies of the path it makes on the
    // way. False, with nothing drawn, without a cairo context, or for a pen
    // that is not solid or of odd width (the toolkit moves those by half a
    // pixel itself).
    static bool StrokeLines(wxGraphicsContext& context, const wxPen& pen, const wxPoint* points, std::size_t count);

private:
    void Release();

    _cairo_surface* surface_ = nullptr;
    wxSize size_;
    bool shared_ = false;
};

// The image a cairo context draws on, where it draws there at whole-pixel
// offsets without turning or scaling: the image (not owned), the shift from
// the context's units to the image's pixels and the clip in the image's
// pixels, each box within the image.
struct PixelTarget {
    _cairo_surface* image = nullptr;
    int shiftX = 0;
    int shiftY = 0;
    std::vector<wxRect> clip;
};
// False where the context draws on something else than an RGB image of 32
// bits per pixel, or through a matrix or clip that is not of whole pixels.
bool FindPixelTarget(wxGraphicsContext& context, PixelTarget& found);

// A toolkit graphics context drawing through cr, whose reference it takes
// over, with lines of odd width on pixel centres as on a device context;
// null, with cr released, without the toolkit's cairo renderer.
wxGraphicsContext* WrapCairoContext(_cairo* cr);

// Keeps the memory freed at the top of the heap for the next draw, once at
// the start of a program that plots: each stroke's temporary buffers would
// otherwise go back to the system and fault in again on the next stroke.
void KeepHeapBetweenStrokes();

// Thin lines of consecutive series held for one write into the image a
// context draws on, each pixel stored once (see plot::SpanLayers). Anything
// else drawn on that image must wait for Flush, or it would be overwritten.
class PlotSpanBatch {
public:
    PlotSpanBatch() = default;
    // What is still held is dropped.
    ~PlotSpanBatch();
    PlotSpanBatch(const PlotSpanBatch&) = delete;
    PlotSpanBatch& operator=(const PlotSpanBatch&) = delete;

    // As FillSpans, but held until Flush; false, with nothing added, where
    // FillSpans would draw nothing. Spans for another image write the held
    // ones first.
    bool Add(wxGraphicsContext& context, const std::vector<plot::ColumnSpan>& spans, const wxColour& colour);
    // Writes what is held.
    void Flush();

private:
    void Release();

    _cairo_surface* target_ = nullptr;
    plot::SpanLayers layers_;
};
