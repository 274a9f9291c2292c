/*
 * Holds a plot's pixels in an off-screen Cairo image, which is drawn on through a DC and then
 * copied to a paint DC. Create must succeed before CreateDC or PaintOn has anything to work with.
 * Opaque spans can bypass Cairo: FindPixelTarget checks that user coordinates fall exactly on
 * image pixels, Add clips and queues the spans, and Flush writes them straight to memory. Because
 * queued spans reach the image late, they must be flushed before anything else draws on it or
 * reads it. The drawing functions that return false have drawn and queued nothing, so the caller
 * can still draw another way.
 */
#include "wx/controls/PlotPixels.h"

#include <cairo.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include <wx/dc.h>
#include <wx/dcgraph.h>
#include <wx/graphics.h>
#include <wx/image.h>
#include <wx/pen.h>

#include "wx/controls/PlotDecimation.h"

namespace {

// A graphics-context DC that knows the size of what it draws on: the
// toolkit's own clips to that size when a clipping region goes, and a
// context made from a native one has none.
class SizedGraphicsDCImpl : public wxGCDCImpl {
public:
    SizedGraphicsDCImpl(wxDC* owner, wxGraphicsContext* context, const wxSize& size)
        : wxGCDCImpl(owner, context), size_(size)
    {
    }

    void DoGetSize(int* width, int* height) const override
    {
        if (width != nullptr) {
            *width = size_.x;
        }
        if (height != nullptr) {
            *height = size_.y;
        }
    }

private:
    wxSize size_;
};

// The base class owns the implementation and deletes it, and with it goes the graphics context
// passed in here.
class SizedGraphicsDC : public wxDC {
public:
    SizedGraphicsDC(wxGraphicsContext* context, const wxSize& size)
        : wxDC(new SizedGraphicsDCImpl(this, context, size))
    {
    }
};

// NaN compares unequal to itself, so it counts as not whole.
bool whole(double value)
{
    return value == std::floor(value);
}

// The result is borrowed from the DC's context and must not be destroyed. The cast holds only for
// contexts of the Cairo renderer.
cairo_t* NativeContext(wxDC& dc)
{
    wxGraphicsContext* context = dc.GetGraphicsContext();
    return context != nullptr ? static_cast<cairo_t*>(context->GetNativeContext()) : nullptr;
}

}  // namespace

PlotPixels::~PlotPixels() { Release(); }

void PlotPixels::Release()
{
    if (surface_ != nullptr) {
        cairo_surface_destroy(surface_);
        surface_ = nullptr;
    }
    size_ = wxSize();
    shared_ = false;
}

// cairo_get_target adds no reference, so the surface is valid only as long as the paint DC's
// context.
cairo_surface_t* PlotPixels::PaintTarget(wxDC& paintDc)
{
    cairo_t* cr = NativeContext(paintDc);
    return cr != nullptr ? cairo_get_target(cr) : nullptr;
}

// Releasing first means a failure leaves the object empty, not holding the old picture. Sizes are
// raised to at least one pixel, so 0 by 5 becomes 1 by 5.
void PlotPixels::Create(const wxSize& size, cairo_surface_t* like)
{
    Release();
    const int width = std::max(1, size.x);
    const int height = std::max(1, size.y);
    cairo_surface_t* surface = nullptr;
    if (like != nullptr) {
        // On an X display this is memory the server reads directly.
        surface = cairo_surface_create_similar_image(like, CAIRO_FORMAT_RGB24, width, height);
        // Cairo reports failure through an error surface, not a null pointer, so the status
        // decides whether to fall back to a plain image.
        if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(surface);
            surface = nullptr;
        }
    }
    shared_ = surface != nullptr;
    if (surface == nullptr) {
        surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    }
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        shared_ = false;
        return;
    }
    surface_ = surface;
    size_ = wxSize(width, height);
}

// Takes over the caller's reference to cr, whether or not it succeeds.
wxGraphicsContext* WrapCairoContext(cairo_t* cr)
{
    wxGraphicsRenderer* cairo = wxGraphicsRenderer::GetCairoRenderer();
    wxGraphicsContext* context = cairo != nullptr ? cairo->CreateContextFromNativeContext(cr) : nullptr;
    // The context keeps its own reference where it takes one; ours goes.
    if (context == nullptr || cairo_get_reference_count(cr) > 1) {
        // A count of 2 means the context added its own reference, so ours is dropped. A count of 1
        // means it adopted ours, and destroying that would leave it with a dead cr.
        cairo_destroy(cr);
    }
    if (context != nullptr) {
        context->EnableOffset(true);
    }
    return context;
}

std::unique_ptr<wxDC> PlotPixels::CreateDC() const
{
    if (surface_ == nullptr) {
        return nullptr;
    }
    // The cairo_t holds a reference to the surface, so a DC that outlives a later Create goes on
    // drawing into the old image.
    wxGraphicsContext* context = WrapCairoContext(cairo_create(surface_));
    if (context == nullptr) {
        return nullptr;
    }
    return std::make_unique<SizedGraphicsDC>(context, size_);
}

void PlotPixels::PaintOn(wxDC& paintDc) const
{
    if (surface_ == nullptr) {
        return;
    }
    cairo_t* cr = NativeContext(paintDc);
    if (cr == nullptr) {
        paintDc.DrawBitmap(ToBitmap(), 0, 0);
        return;
    }
    cairo_save(cr);
    cairo_set_source_surface(cr, surface_, 0, 0);
    cairo_rectangle(cr, 0, 0, size_.x, size_.y);
    cairo_fill(cr);
    cairo_restore(cr);
}

wxBitmap PlotPixels::ToBitmap() const
{
    if (surface_ == nullptr) {
        return wxBitmap();
    }
    // The mapped image is valid only until the unmap below, so every read of its pixels has to
    // come before that.
    cairo_surface_t* image = cairo_surface_map_to_image(surface_, nullptr);
    const int width = cairo_image_surface_get_width(image);
    const int height = cairo_image_surface_get_height(image);
    const int stride = cairo_image_surface_get_stride(image);
    const unsigned char* data = cairo_image_surface_get_data(image);
    wxImage copy(width, height, false);
    unsigned char* rgb = copy.GetData();
    for (int row = 0; row < height; ++row) {
        // Rows are found by stride, since Cairo may pad them beyond four bytes per pixel.
        const auto* pixel = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(row) * stride);
        for (int column = 0; column < width; ++column, rgb += 3) {
            // An RGB24 pixel is one native-endian 32-bit word with red in bits 16 to 23:
            // 0x00102030 gives 16, 32, 48.
            rgb[0] = static_cast<unsigned char>(pixel[column] >> 16);
            rgb[1] = static_cast<unsigned char>(pixel[column] >> 8);
            rgb[2] = static_cast<unsigned char>(pixel[column]);
        }
    }
    cairo_surface_unmap_image(surface_, image);
    return wxBitmap(copy, 24);
}

bool PlotPixels::FillSpans(wxGraphicsContext& context, const std::vector<plot::ColumnSpan>& spans,
                           const wxColour& colour)
{
    PlotSpanBatch batch;
    if (!batch.Add(context, spans, colour)) {
        return false;
    }
    batch.Flush();
    return true;
}

// Takes only even widths, whose edges fall on pixel boundaries when centred on whole coordinates,
// so no half-pixel offset is needed.
bool PlotPixels::StrokeLines(wxGraphicsContext& context, const wxPen& pen, const wxPoint* points, std::size_t count)
{
    auto* cr = static_cast<cairo_t*>(context.GetNativeContext());
    if (cr == nullptr || count < 2 || !pen.IsOk() || pen.GetStyle() != wxPENSTYLE_SOLID || pen.GetWidth() <= 0 ||
        pen.GetWidth() % 2 != 0) {
        return false;
    }
    // Stroking an empty path leaves the pen in cairo's state exactly as the
    // context sets it for its own lines.
    context.StrokePath(context.CreatePath());
    if (cairo_get_line_width(cr) != pen.GetWidth()) {
        return false;
    }
    cairo_new_path(cr);
    cairo_move_to(cr, points[0].x, points[0].y);
    for (std::size_t index = 1; index < count; ++index) {
        // All points go into one path so that Cairo draws joins between segments; separate strokes
        // would put end caps there.
        cairo_line_to(cr, points[index].x, points[index].y);
    }
    cairo_stroke(cr);
    return true;
}

void KeepHeapBetweenStrokes()
{
#if defined(__GLIBC__)
    // Fixed thresholds also stop glibc from moving them with each large
    // block freed. A stroke's buffers stay well below the mmap threshold;
    // at most the trim threshold of free memory is kept.
    constexpr int kMegabyte = 1 << 20;
    // These settings hold for the whole process. Blocks under 4 MB normally come from the heap,
    // and each heap growth asks for 1 MB extra, so repeated strokes make fewer system calls.
    mallopt(M_MMAP_THRESHOLD, 4 * kMegabyte);
    mallopt(M_TRIM_THRESHOLD, 16 * kMegabyte);
    mallopt(M_TOP_PAD, kMegabyte);
#endif
}

// Spans still queued are dropped, not drawn: Flush has to be called first.
PlotSpanBatch::~PlotSpanBatch() { Release(); }

void PlotSpanBatch::Release()
{
    layers_.Clear();
    if (target_ != nullptr) {
        cairo_surface_destroy(target_);
        target_ = nullptr;
    }
}

// Leaves found untouched when it returns false. An empty clip list with a true result means that
// no pixel can show.
bool FindPixelTarget(wxGraphicsContext& context, PixelTarget& found)
{
    auto* cr = static_cast<cairo_t*>(context.GetNativeContext());
    if (cr == nullptr) {
        return false;
    }
    cairo_surface_t* target = cairo_get_target(cr);
    if (cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE) {
        return false;
    }
    const cairo_format_t format = cairo_image_surface_get_format(target);
    if (format != CAIRO_FORMAT_RGB24 && format != CAIRO_FORMAT_ARGB32) {
        return false;
    }
    cairo_matrix_t matrix;
    cairo_get_matrix(cr, &matrix);
    double offsetX = 0;
    double offsetY = 0;
    cairo_surface_get_device_offset(target, &offsetX, &offsetY);
    if (matrix.xx != 1 || matrix.yy != 1 || matrix.xy != 0 || matrix.yx != 0 || !whole(matrix.x0) ||
        !whole(matrix.y0) || !whole(offsetX) || !whole(offsetY)) {
        return false;
    }
    // Cairo gives the rectangles in user space, and an error status when the clip is not made of
    // rectangles. The list must be destroyed on either path.
    cairo_rectangle_list_t* clip = cairo_copy_clip_rectangle_list(cr);
    bool wholePixels = clip->status == CAIRO_STATUS_SUCCESS;
    for (int k = 0; wholePixels && k < clip->num_rectangles; ++k) {
        const cairo_rectangle_t& box = clip->rectangles[k];
        wholePixels = whole(box.x) && whole(box.y) && whole(box.width) && whole(box.height);
    }
    if (!wholePixels) {
        cairo_rectangle_list_destroy(clip);
        return false;
    }
    found.image = target;
    // Added to a user coordinate, the shift gives an image pixel: with x0 = 10 and an offset of 2,
    // column 5 lands on 17.
    found.shiftX = static_cast<int>(matrix.x0 + offsetX);
    found.shiftY = static_cast<int>(matrix.y0 + offsetY);
    const wxRect image(0, 0, cairo_image_surface_get_width(target), cairo_image_surface_get_height(target));
    found.clip.clear();
    for (int k = 0; k < clip->num_rectangles; ++k) {
        const cairo_rectangle_t& box = clip->rectangles[k];
        const wxRect inImage = wxRect(static_cast<int>(box.x) + found.shiftX, static_cast<int>(box.y) + found.shiftY,
                                      static_cast<int>(box.width), static_cast<int>(box.height))
                                   .Intersect(image);
        if (!inImage.IsEmpty()) {
            found.clip.push_back(inImage);
        }
    }
    cairo_rectangle_list_destroy(clip);
    return true;
}

bool PlotSpanBatch::Add(wxGraphicsContext& context, const std::vector<plot::ColumnSpan>& spans,
                        const wxColour& colour)
{
    PixelTarget found;
    if (!colour.IsOk() || colour.Alpha() != wxALPHA_OPAQUE || !FindPixelTarget(context, found)) {
        return false;
    }
    // For an opaque colour both operators simply replace the pixel, which is what writing to
    // memory does.
    const cairo_operator_t mode = cairo_get_operator(static_cast<cairo_t*>(context.GetNativeContext()));
    if (mode != CAIRO_OPERATOR_OVER && mode != CAIRO_OPERATOR_SOURCE) {
        return false;
    }
    if (found.image != target_) {
        // Flush has to come before Release, which clears the queued layers along with the old
        // target.
        Flush();
        Release();
        target_ = cairo_surface_reference(found.image);
    }
    // The top byte is full alpha in ARGB32 and unused in RGB24, so one value serves both; pure red
    // is 0xFFFF0000.
    const std::uint32_t pixel = 0xFF000000U | (std::uint32_t{colour.Red()} << 16) |
                                (std::uint32_t{colour.Green()} << 8) | std::uint32_t{colour.Blue()};
    layers_.BeginLayer(pixel);
    for (const wxRect& box : found.clip) {
        for (const plot::ColumnSpan& span : spans) {
            const int x = span.column + found.shiftX;
            if (x >= box.GetLeft() && x <= box.GetRight()) {
                // Both ends are inclusive. With box rows 10 to 19, a span of 5 to 30 becomes 10 to
                // 19, while 2 to 5 becomes 10 to 5, so AddSpan also receives empty spans.
                layers_.AddSpan(plot::ColumnSpan{x, std::max(box.GetTop(), span.top + found.shiftY),
                                                 std::min(box.GetBottom() + 1, span.bottom + found.shiftY + 1) - 1});
            }
        }
    }
    return true;
}

void PlotSpanBatch::Flush()
{
    if (target_ == nullptr || layers_.Empty()) {
        layers_.Clear();
        return;
    }
    // Cairo must finish its pending drawing before the memory is touched directly, and be told
    // afterwards that the pixels changed.
    cairo_surface_flush(target_);
    unsigned char* data = cairo_image_surface_get_data(target_);
    if (data == nullptr) {
        layers_.Clear();
        return;
    }
    layers_.WriteTo(data, cairo_image_surface_get_stride(target_));
    cairo_surface_mark_dirty(target_);
}
