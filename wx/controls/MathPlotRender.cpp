// The plot window's rendering: paint ticks, the off-screen bitmap, the
// render thread, renderers, colour themes, the zoom cursor and export; and
// the settings mpHandler applies to every window.
#include <algorithm>
#include <chrono>
#include <cmath>

#include <wx/dcclient.h>
#include <wx/dcgraph.h>
#include <wx/dcmemory.h>
#include <wx/dcsvg.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/graphics.h>
#include <wx/log.h>
#include <wx/settings.h>
#include <wx/toplevel.h>

#include "data/Threads.h"
#include "dll/DebugLog.h"
#include "wx/controls/BitmapThread.h"
#include "wx/controls/MathPlot.h"
#include "wx/frame/TavorinStudio.h"

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

const wxColour kLightGrid(235, 235, 235);
const wxColour kDarkGrid(80, 80, 80);

}  // namespace

// ---------------------------------------------------------------------------
// Settings of every window

void mpHandler::Paint()
{
    for (mpWindow* window : m_windows) {
        // A window destroyed before the call runs takes its queued calls
        // with it.
        window->CallAfter([window] { window->Paint(); });
    }
}

// A window without a series of this name is just refreshed. The whole pen is replaced, so whatever
// width and style the series had become 2 pixels and solid.
void mpHandler::SetColour(const wxString& name, const wxColour& colour)
{
    for (mpWindow* window : m_windows) {
        if (mpLayer* series = window->GetLayerByName(name); series != nullptr) {
            series->pen = wxPen(colour, 2, wxPENSTYLE_SOLID);
        }
        window->RefreshPlot();
    }
}

// A window may lack either axis, so the two are looked up and switched separately.
void mpHandler::EnableGridLines(bool x, bool y)
{
    for (mpWindow* window : m_windows) {
        if (mpScaleX* axis = window->GetLayerXAxis(); axis != nullptr) {
            axis->flags[0] = x;
        }
        if (mpScaleY* axis = window->GetLayerYAxis(); axis != nullptr) {
            axis->flags[0] = y;
        }
        window->RefreshPlot();
    }
}

void mpHandler::SetColourTheme(Appearance theme)
{
    for (mpWindow* window : m_windows) {
        window->SetColourTheme(theme);
        window->RefreshPlot();
    }
}

// This takes effect at once, unlike the queued calls of Paint. The interval is set before the
// mode, so a newly made thread finds it in place.
void mpHandler::SetRendering(unsigned interval, bool threaded)
{
    for (mpWindow* window : m_windows) {
        window->SetRenderInterval(static_cast<int>(interval));
        window->UseThread(threaded);
    }
}

// SetGraphicsRenderer ends with a render, so every window draws its plot again before this
// returns.
void mpHandler::SetHardwareAcceleration(GraphicsRenderer renderer, bool antialias)
{
    for (mpWindow* window : m_windows) {
        window->SetGraphicsRenderer(renderer, antialias);
    }
}

// ---------------------------------------------------------------------------
// Paint ticks and painting

bool mpWindow::IsIconizedNow() const
{
    // The window's own flag answers first; otherwise the enclosing top-level window is asked.
    // Without such a parent the window counts as not iconized.
    if (iconized_) {
        return true;
    }
    const auto* top = dynamic_cast<const wxTopLevelWindow*>(wxGetTopLevelParent(const_cast<mpWindow*>(this)));
    return top != nullptr && top->IsIconized();
}

// One paint tick. It draws nothing itself: it passes work to the render thread or applies a new
// size, then asks the toolkit for a paint event, in which OnPaint copies or renders. A tick of a
// hidden or iconized window ends early and leaves sizeChanged_ and redraw_ as they are, so the
// work is still due when the window shows again.
void mpWindow::Paint()
{
    {
        std::lock_guard<std::mutex> guard(statsMutex_);
        ++stats_.ticks;
    }
    if (IsIconizedNow() || !IsShownOnScreen()) {
        return;
    }
    if (threading_ && thread_) {
        // UseThread only creates the thread; the first visible tick runs it. If that fails, the
        // window goes back to rendering in paint events, and since this tick has not cleared
        // sizeChanged_ or redraw_, the next one picks the work up.
        if (!thread_->IsRunning()) {
            wxLogNull quiet;
            const wxThreadError error = thread_->Run();
            if (error != wxTHREAD_NO_ERROR) {
                TAVORIN_LOG(0, L"Unable to run thread: error=" << static_cast<int>(error));
                UseThread(false);
                return;
            }
        }
        if (sizeChanged_ || redraw_) {
            {
                // The size is stored before the request is made, and under the lock with which
                // RenderOnThread reads it, so the thread gets it without asking the window.
                Lock viewGuard(viewMutex_);
                pendingSize_ = GetSize();
                sizeKnown_ = true;
            }
            thread_->ReDraw(sizeChanged_);
        }
    } else if (sizeChanged_) {
        OnSizeChanged();
    }
    const bool changed = sizeChanged_ || redraw_;
    if (changed || extraRefreshes_ > 0) {
        if (NextPaintChangesPixels()) {
            Refresh(false);
        } else {
            // The paint event still counts towards the next render, but the
            // unchanged bitmap is not copied again: only one pixel is asked
            // for.
            RefreshRect(wxRect(0, 0, 1, 1), false);
        }
        // One change leads to three refreshes: this one sets the count to 2, and the next two
        // ticks bring it down to 0. They keep paint events coming for the paint counter and for a
        // bitmap the thread finishes late.
        extraRefreshes_ = changed ? 2 : extraRefreshes_ - 1;
        sizeChanged_ = false;
        std::lock_guard<std::mutex> guard(statsMutex_);
        ++stats_.refreshes;
    }
}

// Predicts whether the next OnPaint has anything new to show. The counter test mirrors OnPaint,
// which adds one before it tests: with 4 paints per render and paintCounter_ at 3, the next paint
// reaches 4 and renders.
bool mpWindow::NextPaintChangesPixels() const
{
    // The zoom rectangle is painted on the window and not into the bitmap, so during a drag a full
    // copy is needed to wipe the old one.
    if (leftDrag_ || bitmapVersion_ != copiedVersion_) {
        return true;
    }
    // The render thread's next bitmap is caught by its number at a later
    // tick.
    return !threading_ && redraw_ && (paintCounter_ + 1) % plot::PaintsPerRender(renderInterval_) == 0;
}

// A partial copy leaves old pixels around it, so copiedVersion_ moves on only with a whole one. If
// the bitmap is newer than that, a full paint is requested; this is how a render done during a
// one-pixel paint reaches the screen.
void mpWindow::NotePaintCopied(bool whole)
{
    if (whole) {
        copiedVersion_ = bitmapVersion_;
        std::lock_guard<std::mutex> guard(statsMutex_);
        ++stats_.fullCopies;
    } else if (copiedVersion_ != bitmapVersion_) {
        Refresh(false);
    }
}

void mpWindow::OnPaint(wxPaintEvent&)
{
    // A paint handler has to create this even when it copies nothing, or the toolkit may go on
    // sending paint events for the same area.
    wxPaintDC dc(this);
    {
        std::lock_guard<std::mutex> guard(statsMutex_);
        ++stats_.paints;
    }
    // The toolkit clips the copy to what it asks for: exposed parts and the
    // pixel of a tick that changed nothing.
    const bool whole = GetUpdateRegion().Contains(wxRect(GetClientSize())) == wxInRegion;
    if (threading_) {
        // The lock keeps the render thread from changing displayBitmap_ or bitmapVersion_ between
        // the copy and the note of its version.
        Lock guard(bitmapMutex_);
        if (displayBitmap_.IsOk()) {
            dc.DrawBitmap(displayBitmap_, 0, 0);
            NotePaintCopied(whole);
        }
    } else {
        // Without a thread, paint events set the pace: each one counts, even for a single pixel,
        // and when PaintsPerRender of them have come the plot is rendered if redraw_ asks for it.
        ++paintCounter_;
        if (paintCounter_ % plot::PaintsPerRender(renderInterval_) == 0) {
            paintCounter_ = 0;
            if (redraw_) {
                // The target belongs to this paint, so it is cleared again right after the render.
                // Renders outside a paint see null and cannot start sharing pixels with the
                // display.
                paintTarget_ = PlotPixels::PaintTarget(dc);
                CreatePlotBitmap();
                paintTarget_ = nullptr;
            }
        }
        // pixels_ may still hold an older picture after a render into the toolkit's bitmap;
        // pixelsCurrent_ tells which of the two was filled last.
        if (pixelsCurrent_) {
            pixels_.PaintOn(dc);
            NotePaintCopied(whole);
        } else if (plotBitmap_.IsOk()) {
            dc.DrawBitmap(plotBitmap_, 0, 0);
            NotePaintCopied(whole);
        }
    }
    PaintZoomFeedback(dc);
}

// Called after the bitmap copy, so that the rectangle lies on top of the plot.
void mpWindow::PaintZoomFeedback(wxDC& dc)
{
    if (!leftDrag_) {
        return;
    }
    if (movingInfo_ != nullptr) {
        // The box moves with the next render.
        RefreshPlot();
        return;
    }
    const wxPoint pointer = ScreenToClient(wxGetMousePosition());
    if (!InsideWindow(pointer)) {
        SetPlotCursor(wxCURSOR_NO_ENTRY);
        return;
    }
    SetPlotCursor(wxCURSOR_MAGNIFIER);
    dc.SetPen(wxPen(foreground_, 2, wxPENSTYLE_LONG_DASH));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    // A wxRect made from two points accepts them in either order, so dragging up or to the left
    // works too.
    dc.DrawRectangle(wxRect(dragStart_, pointer));
}

// Returns a copy made under the lock, since the render thread changes the counters as well.
mpWindow::RenderStats mpWindow::GetRenderStats() const
{
    std::lock_guard<std::mutex> guard(statsMutex_);
    return stats_;
}

// ---------------------------------------------------------------------------
// Rendering

void mpWindow::CreatePlotBitmap()
{
    // This runs on the GUI thread or on the render thread. viewMutex_ is released before
    // bitmapMutex_ is taken, because Draw takes viewMutex_ while bitmapMutex_ is held; nesting
    // them the other way round here could deadlock with an export.
    wxSize size;
    {
        Lock viewGuard(viewMutex_);
        if (view_.autoScaleY) {
            // Fits to the range the previous draw collected.
            FitY(view_.viewY.min, view_.viewY.max);
        }
        // A window without any area still gets a bitmap of 1 by 1.
        size = wxSize(std::max(1, view_.width), std::max(1, view_.height));
    }
    Lock guard(bitmapMutex_);
    if (UseSharedPixels() && RenderToPixels(size)) {
        return;
    }
    pixelsCurrent_ = false;
    if (threading_ && displayBitmap_.IsOk() && displayBitmap_.IsSameAs(plotBitmap_)) {
        // The display copy shares the bitmap: draw into one of its own.
        plotBitmap_ = wxBitmap();
    }
    const double scale = dpiScale_;
    // At an unchanged scale the bitmap only grows: 800x600 held and 700x650 wanted give 800x650,
    // so going back and forth between sizes soon stops allocating. A new scale starts from the
    // wanted size, as does a bitmap that was reset above.
    if (!plotBitmap_.IsOk() || plotBitmap_.GetDIPSize().x < size.x || plotBitmap_.GetDIPSize().y < size.y ||
        plotBitmap_.GetScaleFactor() != scale) {
        if (plotBitmap_.IsOk() && plotBitmap_.GetScaleFactor() == scale) {
            size.IncTo(plotBitmap_.GetDIPSize());
        }
        plotBitmap_ = wxBitmap();
        plotBitmap_.CreateWithDIPSize(size, scale, 24);
        std::lock_guard<std::mutex> statsGuard(statsMutex_);
        ++stats_.bitmapAllocations;
    }
    {
        // The block ends the DCs before the bitmap is shared or copied, so that drawing is
        // complete and the bitmap is no longer selected.
        wxMemoryDC memory(plotBitmap_);
        memory.SetFont(GetFont());
        wxGraphicsContext* context = renderer_ != nullptr ? renderer_->CreateContext(memory) : nullptr;
        if (context != nullptr) {
            context->SetAntialiasMode(antialias_ ? wxANTIALIAS_DEFAULT : wxANTIALIAS_NONE);
            // The wxGCDC owns the context from here on and deletes it.
            wxGCDC graphics(context);
            graphics.SetFont(GetFont());
            Draw(graphics);
        } else {
            // Plain drawing here still goes through the toolkit's own
            // graphics context: it follows the anti-aliasing flag too.
            if (wxGraphicsContext* plain = memory.GetGraphicsContext(); plain != nullptr) {
                plain->SetAntialiasMode(antialias_ ? wxANTIALIAS_DEFAULT : wxANTIALIAS_NONE);
            }
            Draw(memory);
        }
    }
    if (threading_) {
        // This shares the pixel data instead of copying it, which is why the next render on the
        // thread starts with a new bitmap.
        displayBitmap_ = plotBitmap_;
    }
    // The new number is what tells Paint that a full copy is due.
    ++bitmapVersion_;
    std::lock_guard<std::mutex> statsGuard(statsMutex_);
    ++stats_.renders;
}

bool mpWindow::UseSharedPixels() const
{
    // The render thread and other scales keep the toolkit's bitmap.
    return !threading_ && dpiScale_ == 1 && wxGraphicsRenderer::GetCairoRenderer() != nullptr &&
           (pixels_.IsOk() || paintTarget_ != nullptr);
}

// Called with bitmapMutex_ held. When it returns false, CreatePlotBitmap goes on to draw into the
// toolkit's bitmap.
bool mpWindow::RenderToPixels(wxSize size)
{
    const wxSize held = pixels_.GetSize();
    // Pixels that had to grow outside a paint had no target to share with. The next render inside
    // a paint creates them again for its display, unless sharing has already failed once.
    const bool shareNow = !pixels_.SharedWithDisplay() && paintTarget_ != nullptr && !sharingUnavailable_;
    if (!pixels_.IsOk() || shareNow || held.x < size.x || held.y < size.y) {
        if (pixels_.IsOk()) {
            size.IncTo(held);
        }
        pixels_.Create(size, sharingUnavailable_ ? nullptr : paintTarget_);
        // A display that shares nothing is not asked again.
        sharingUnavailable_ = sharingUnavailable_ || (paintTarget_ != nullptr && !pixels_.SharedWithDisplay());
        // The toolkit's bitmap is not painted again.
        plotBitmap_ = wxBitmap();
        std::lock_guard<std::mutex> statsGuard(statsMutex_);
        ++stats_.bitmapAllocations;
    }
    {
        // Plain drawing on this toolkit is the same cairo context as the
        // renderer's: both draw alike here.
        const std::unique_ptr<wxDC> graphics = pixels_.CreateDC();
        if (!graphics) {
            // No memory for the pixels: the toolkit's bitmap takes over.
            pixelsCurrent_ = false;
            return false;
        }
        graphics->GetGraphicsContext()->SetAntialiasMode(antialias_ ? wxANTIALIAS_DEFAULT : wxANTIALIAS_NONE);
        graphics->SetFont(GetFont());
        // Every render here measures text alike: the axes' label sizes are
        // kept between renders.
        drawingOwnPixels_ = true;
        // The flag covers just this draw, because WriteAxisText, DrawAxisLine and AxisGeometryFor
        // choose their shortcuts by it. If it stayed set, an export could get label sizes measured
        // on another DC.
        Draw(*graphics);
        drawingOwnPixels_ = false;
    }
    pixelsCurrent_ = true;
    ++bitmapVersion_;
    std::lock_guard<std::mutex> statsGuard(statsMutex_);
    ++stats_.renders;
    return true;
}

wxBitmap mpWindow::GetPlotBitmap() const
{
    Lock guard(bitmapMutex_);
    return pixelsCurrent_ ? pixels_.ToBitmap() : plotBitmap_;
}

// Plots the layers from one snapshot of the view and, when autoscaling, gathers the Y range of the
// drawn series. This draw still shows the old range: a new one goes into view_.viewY, and
// CreatePlotBitmap fits to it before the next draw, so a changed range needs at least two renders
// to settle. Callers hold bitmapMutex_, since drawView_ and the span batch are shared by all
// draws.
void mpWindow::Draw(wxDC& dc)
{
    UpdateDipConv(dc);
    dc.SetBackground(wxBrush(background_, wxBRUSHSTYLE_SOLID));
    dc.Clear();

    plot::ValueRange remembered;
    {
        Lock viewGuard(viewMutex_);
        remembered = view_.viewY;
        view_.minResY = 0.1;
        // With a copy, viewMutex_ need not be held while the layers draw, and a change made
        // meanwhile cannot split one picture between two views.
        drawView_ = view_;
    }
    const bool autoScale = drawView_.autoScaleY;
    bool collectedAny = false;
    // Starting from the old range means that nothing counts as changed when autoscaling is off or
    // no series has valid bounds.
    plot::ValueRange collected = remembered;
    double minResolution = 0.1;
    drawing_ = true;
    {
        Lock layerGuard(layerMutex_);
        for (mpLayer* layer : layers_) {
            // Held lines go in before anything else draws over them.
            if (!holdThinLines_ || dynamic_cast<mpFXY*>(layer) == nullptr) {
                spanBatch_.Flush();
            }
            layer->Plot(dc, *this);
            const auto* series = autoScale && layer->kind == LAYER_SERIES ? dynamic_cast<const mpFXY*>(layer) : nullptr;
            if (series == nullptr || !series->IsDrawn() || !series->VisibleBoundsValid()) {
                continue;
            }
            const double resolution = series->GetMinResY() * (drawView_.fitted ? 3 : 1);
            // Keeps the stored resolution above zero even if a series reports 0.
            const double usable = std::max(resolution, 0.00001);
            const plot::YBounds bounds = series->GetVisibleBounds();
            // The first series replaces the old range, so the plot can shrink as well as grow.
            // Later ones widen it: -5 to 10 and 2 to 30 give -5 to 30.
            if (!collectedAny) {
                collected = {bounds.min, bounds.max};
                minResolution = usable;
                collectedAny = true;
                continue;
            }
            collected.min = std::min(collected.min, bounds.min);
            collected.max = std::max(collected.max, bounds.max);
            if (resolution < minResolution) {
                minResolution = usable;
            }
        }
        // Lines held by the last series have no later layer to push them out, so they must be
        // drawn here while the DC still exists.
        spanBatch_.Flush();
    }
    drawing_ = false;

    Lock viewGuard(viewMutex_);
    view_.minResY = minResolution;
    constexpr double kSettled = 0.00001;
    // Without the tolerance, tiny rounding differences could keep redraw_ set and the plot
    // rendering over and over.
    if (std::fabs(collected.min - remembered.min) > kSettled || std::fabs(collected.max - remembered.max) > kSettled) {
        // The next render fits to it.
        view_.viewY = collected;
        redraw_ = true;
    } else {
        redraw_ = false;
    }
}

// The factors are measured once and kept until dipConversionStale_ is raised again.
void mpWindow::UpdateDipConv(wxDC& dc)
{
    if (!dipConversionStale_) {
        return;
    }
    // ToDIP and FromDIP return whole numbers, so a long length is converted to get a fine ratio:
    // one pixel of rounding is 1/6912, about 0.00014, and mostly vanishes in three decimals. At a
    // scale of 1.5 the length becomes 4608 and 10368, which gives 0.667 and 1.5.
    constexpr int kLength = 6912;
    const auto threeDecimals = [](int converted) {
        return std::round(static_cast<double>(converted) / kLength * 1000) / 1000;
    };
    deviceToWindow_ = threeDecimals(dc.ToDIP(kLength));
    windowToDevice_ = threeDecimals(dc.FromDIP(kLength));
    dipToDevice_ = windowToDevice_;
    int width = 0;
    int height = 0;
    GetTextExtent("m.dpbq", &width, &height);
    {
        Lock viewGuard(viewMutex_);
        // For a sample text 50 wide and 16 high, the bottom margin is 41 (41.6 cut off) and the
        // left one 50 + 22 = 72.
        view_.marginBottom = static_cast<int>(2.6 * height);
        view_.marginLeft = width + static_cast<int>(1.4 * height);
    }
    dipConversionStale_ = false;
}

// Stamps serve only the window's own pixels; any other DC, such as that of an export, gets its
// text from the toolkit.
void mpWindow::WriteAxisText(wxDC& dc, const wxString& text, int x, int y, double angle)
{
    if (!drawingOwnPixels_) {
        PlotTextStamps::DrawThroughToolkit(dc, text, x, y, angle);
        return;
    }
    if (textStamps_.Write(dc, text, x, y, angle, background_)) {
        std::lock_guard<std::mutex> guard(statsMutex_);
        ++stats_.stampedTexts;
    }
}

void mpWindow::DrawAxisLine(wxDC& dc, const wxPen& pen, wxPoint from, wxPoint to)
{
    // Unsmoothed, a one-pixel solid line with round ends lights exactly the
    // pixels between its ends: the line runs through their centres.
    const bool straight = drawingOwnPixels_ && !antialias_ && pen.IsOk() && pen.GetWidth() == 1 &&
                          pen.GetStyle() == wxPENSTYLE_SOLID && pen.GetCap() == wxCAP_ROUND &&
                          (from.x == to.x || from.y == to.y) && dc.GetGraphicsContext() != nullptr;
    if (straight) {
        std::vector<plot::ColumnSpan> spans;
        // Spans include both ends. A line from (5, 2) to (5, 9) is one span, and one from (3, 10)
        // to (7, 10) is five spans of a single pixel, one for each column from 3 to 7.
        if (from.x == to.x) {
            spans.push_back({from.x, std::min(from.y, to.y), std::max(from.y, to.y)});
        } else {
            for (int column = std::min(from.x, to.x); column <= std::max(from.x, to.x); ++column) {
                spans.push_back({column, from.y, from.y});
            }
        }
        if (PlotPixels::FillSpans(*dc.GetGraphicsContext(), spans, pen.GetColour())) {
            std::lock_guard<std::mutex> guard(statsMutex_);
            ++stats_.axisLinesSet;
            return;
        }
    }
    // Also reached when FillSpans did not set the pixels, so the line is drawn either way.
    dc.DrawLine(from, to);
}

// Sizes are kept by text alone, so they hold for one font and are dropped when the DC comes with
// another. Draws into other DCs measure every time and leave the cache untouched.
plot::AxisGeometry mpWindow::AxisGeometryFor(wxDC& dc, int penWidth) const
{
    const bool cached = drawingOwnPixels_;
    if (cached && !(dc.GetFont() == textExtentsFont_)) {
        textExtents_.Clear();
        textExtentsFont_ = dc.GetFont();
    }
    return plot::GeometryOf(GetDrawView(), windowToDevice_, dipToDevice_, deviceToWindow_, penWidth,
                            [this, &dc, cached](const std::string& text) {
                                if (cached) {
                                    if (const std::optional<plot::TextSize> known = textExtents_.Find(text)) {
                                        return *known;
                                    }
                                }
                                wxCoord width = 0;
                                wxCoord height = 0;
                                dc.GetTextExtent(wxString::FromUTF8(text), &width, &height);
                                const plot::TextSize size{width, height};
                                if (cached) {
                                    textExtents_.Add(text, size);
                                }
                                return size;
                            });
}

// ---------------------------------------------------------------------------
// Renderers

void mpWindow::SetGraphicsRenderer(GraphicsRenderer renderer, bool antialias)
{
    antialias_ = antialias;
    // GDI+ and Direct2D are not told apart here: both get the toolkit's default renderer. A null
    // renderer_ makes CreatePlotBitmap draw straight on the memory DC.
    switch (renderer) {
    case RENDERER_DEFAULT:
    case RENDERER_GDIPLUS:
    case RENDERER_DIRECT2D:
        renderer_ = wxGraphicsRenderer::GetDefaultRenderer();
        break;
    case RENDERER_CAIRO:
        renderer_ = wxGraphicsRenderer::GetCairoRenderer();
        break;
    default:
        renderer_ = nullptr;
        break;
    }
    // Rendering now means the choice does not wait for redraw_; the raised bitmap version then
    // brings it to the window at a later tick.
    CreatePlotBitmap();
}

// Where Cairo is itself the default renderer, it is listed once. Plain drawing is always on offer.
std::vector<GraphicsRenderer> mpWindow::GetGraphicsRenderers()
{
    std::vector<GraphicsRenderer> renderers{RENDERER_DISABLED};
    wxGraphicsRenderer* cairo = wxGraphicsRenderer::GetCairoRenderer();
    if (cairo != nullptr) {
        renderers.push_back(RENDERER_CAIRO);
    }
    if (wxGraphicsRenderer::GetDefaultRenderer() != cairo) {
        renderers.push_back(RENDERER_DEFAULT);
    }
    return renderers;
}

// An unknown name selects plain drawing instead of failing.
GraphicsRenderer mpWindow::GetRendererEnumFromString(const wxString& name)
{
    if (name == "Cairo") {
        return RENDERER_CAIRO;
    }
    if (name == "GDI+") {
        return RENDERER_GDIPLUS;
    }
    if (name == "Direct2D") {
        return RENDERER_DIRECT2D;
    }
    if (name == "Core Graphics" || name == "Default") {
        return RENDERER_DEFAULT;
    }
    return RENDERER_DISABLED;
}

// Where the default renderer is Cairo, RENDERER_DEFAULT is named "Cairo", which
// GetRendererEnumFromString reads back as RENDERER_CAIRO: another value, but the same renderer.
wxString mpWindow::GetRendererStringFromEmum(GraphicsRenderer renderer)
{
    switch (renderer) {
    case RENDERER_DEFAULT:
        return wxGraphicsRenderer::GetDefaultRenderer() == wxGraphicsRenderer::GetCairoRenderer() ? "Cairo"
                                                                                                  : "Default";
    case RENDERER_GDIPLUS:
        return "GDI+";
    case RENDERER_DIRECT2D:
        return "Direct2D";
    case RENDERER_CAIRO:
        return "Cairo";
    default:
        return "Disabled";
    }
}

// ---------------------------------------------------------------------------
// The render thread

bool mpWindow::IsThreadRenderingSupported()
{
    wxGraphicsRenderer* renderer = wxGraphicsRenderer::GetDefaultRenderer();
    if (renderer == nullptr) {
        return false;
    }
    // Only a renderer that reports micro version -1 draws off the GUI thread.
    int major = 0;
    int minor = 0;
    int micro = 0;
    renderer->GetVersion(&major, &minor, &micro);
    return micro == -1;
}

// The wait lasts until a render in progress has ended. That render needs viewMutex_ and
// bitmapMutex_, so the caller must hold neither.
void mpWindow::StopRenderThread()
{
    if (thread_) {
        // Asks the loop to stop and waits for it.
        thread_->Delete();
        thread_.reset();
    }
}

// The old thread is stopped first, so two threads cannot render for one window. If Create fails,
// threading_ goes back to false and paint events do the rendering.
void mpWindow::UseThread(bool threaded)
{
    if ((!IsThreadRenderingSupported() && !threadTestCall_) || threaded == threading_) {
        return;
    }
    StopRenderThread();
    threading_ = threaded;
    if (!threaded) {
        return;
    }
    auto thread = std::make_shared<BitmapThread>(this);
    wxLogNull quiet;
    const wxThreadError error = thread->Create();
    if (error != wxTHREAD_NO_ERROR) {
        threading_ = false;
        TAVORIN_LOG(0, L"Unable to create thread: error=" << static_cast<int>(error));
        return;
    }
    thread->SetPriority(wxPRIORITY_MIN);
    tavorin::utils::setThreadName(thread->GetId(), GetName().ToStdWstring());
    // The next paint tick starts it.
    thread_ = std::move(thread);
}

// Called from the render loop; returns the milliseconds spent. A new size is applied here, just
// before the render that needs it, and fitting the unchanged ranges again adapts the view to the
// new width and height.
int mpWindow::RenderOnThread(bool sizeChanged)
{
    const auto start = std::chrono::steady_clock::now();
    plot::PlotView copy;
    {
        Lock viewGuard(viewMutex_);
        if (sizeChanged) {
            view_.width = pendingSize_.x;
            view_.height = pendingSize_.y;
            view_.FitX(view_.viewX.min, view_.viewX.max);
            view_.FitY(view_.viewY.min, view_.viewY.max);
        }
        copy = view_;
    }
    if (threadTestCall_) {
        threadTestCall_(sizeChanged, copy);
    } else {
        CreatePlotBitmap();
    }
    return static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
}

// A joinable thread does not delete itself: the window's shared pointer owns it, and
// StopRenderThread waits for its end.
BitmapThread::BitmapThread(mpWindow* window) : wxThread(wxTHREAD_JOINABLE), window_(window) {}

wxThread::ExitCode BitmapThread::Entry()
{
    plot::RenderLoopCalls calls;
    calls.interval = [this] { return window_->GetRenderInterval(); };
    calls.render = [this](bool sizeChanged) { return window_->RenderOnThread(sizeChanged); };
    // This is how Delete() reaches the loop. If the loop did not ask, StopRenderThread would wait
    // forever.
    calls.stopRequested = [this] { return TestDestroy(); };
    if (window_->HasRenderThreadTestCall()) {
        // With a test call in place the loop runs through without really sleeping.
        calls.sleepSlice = [] {};
    } else {
        calls.sleepSlice = [] { wxThread::Sleep(plot::kRenderSliceMs); };
    }
    plot::RunRenderLoop(requests_, calls);
    return nullptr;
}

// ---------------------------------------------------------------------------
// Colour themes and the zoom cursor

void mpWindow::SetColourTheme(Appearance theme)
{
    // Kept so that OnSysColourChanged can apply the theme again, which for the system theme reads
    // the new colours.
    theme_ = theme;
    switch (theme) {
    case APPEARANCE_SYSTEM:
        background_ = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW);
        foreground_ = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT);
        gridColour_ = TavorinStudio::IsUsingDarkBackground() ? kDarkGrid : kLightGrid;
        break;
    case APPEARANCE_LIGHT:
        background_ = *wxWHITE;
        foreground_ = *wxBLACK;
        gridColour_ = kLightGrid;
        break;
    default:
        background_ = *wxBLACK;
        foreground_ = *wxWHITE;
        gridColour_ = kDarkGrid;
        break;
    }
    // Rebuilt in the new foreground colour when next shown.
    zoomCursor_ = wxCursor();
    zoomCursorImage_ = wxImage();
    SetBackgroundColour(background_);
    SetForegroundColour(foreground_);
}

void mpWindow::OnSysColourChanged(wxSysColourChangedEvent& event)
{
    SetColourTheme(theme_);
    RefreshPlot();
    // Lets the toolkit's own handling of the colour change run as well.
    event.Skip();
}

void mpWindow::CreateZoomCursor()
{
    const wxBitmap icon = TavorinStudio::GetBitmap("zoom_cursor", wxSize(128, 128));
    if (!icon.IsOk()) {
        return;
    }
    wxImage image = icon.ConvertToImage();
    // The loop below overwrites every RGB value, the mask's key colour included, so the shape has
    // to move into the alpha channel first.
    if (image.HasMask() && !image.HasAlpha()) {
        image.InitAlpha();
    }
    const int size = TavorinStudio::myFromDIP(this, 32);
    image.Rescale(size, size, wxIMAGE_QUALITY_HIGH);
    // The hotspot lies a quarter in from the top left, at (8, 8) for a size of 32. It has to be
    // set before the cursor is made from the image.
    image.SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_X, size / 4);
    image.SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_Y, size / 4);
    unsigned char* rgb = image.GetData();
    const long pixels = static_cast<long>(image.GetWidth()) * image.GetHeight();
    for (long pixel = 0; pixel < pixels; ++pixel) {
        rgb[3 * pixel] = foreground_.Red();
        rgb[3 * pixel + 1] = foreground_.Green();
        rgb[3 * pixel + 2] = foreground_.Blue();
    }
    zoomCursorImage_ = image;
    zoomCursor_ = wxCursor(image);
}

// ---------------------------------------------------------------------------
// Export

wxString mpWindow::ExportFileName(const wxString& axisName)
{
    // For example, "km/h" becomes "km_h"; with the separator left in, the name would point into
    // another folder.
    const wxString replaced = wxFileName::GetForbiddenChars() + wxFileName::GetPathSeparators();
    wxString name = axisName;
    for (auto character = name.begin(); character != name.end(); ++character) {
        if (replaced.Find(*character) != wxNOT_FOUND) {
            *character = '_';
        }
    }
    return name;
}

void mpWindow::OnSaveSVG(wxCommandEvent&)
{
    const mpScaleY* yAxis = GetLayerYAxis();
    wxFileDialog dialog(this, "Save as...", wxEmptyString, ExportFileName(yAxis != nullptr ? yAxis->name : ""),
                        "SVG Image (*.svg)|*.svg;*.SVG|PNG Image (*.png)|*.png;*.PNG",
                        wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (dialog.ShowModal() == wxID_CANCEL) {
        return;
    }
    // The extension of the path decides the format there, not the type chosen in the dialog.
    SaveAs(dialog.GetPath());
}

void mpWindow::DrawWithExportFont(wxDC& dc)
{
    dc.SetFont(wxFont(wxFontInfo(GetFont().GetPointSize()).FaceName("Helvetica")));
    // One draw at a time: the render thread may be drawing too.
    Lock guard(bitmapMutex_);
    Draw(dc);
}

void mpWindow::SaveAs(const wxString& path)
{
    wxSize size;
    {
        Lock viewGuard(viewMutex_);
        size = wxSize(view_.width, view_.height);
    }
    size = TavorinStudio::myToDIP(this, size);
    if (wxFileName(path).GetExt().Lower() == "svg") {
        const mpScaleY* yAxis = GetLayerYAxis();
        const double dpi = size.x * 2.54 / 25;
        wxSVGFileDC dc(path, size.x, size.y, dpi, yAxis != nullptr ? yAxis->name : wxString());
        // The SVG DC may convert lengths differently from the screen, so Draw has to measure the
        // factors afresh.
        dipConversionStale_ = true;
        DrawWithExportFont(dc);
        // The screen's own factors come back at the next draw.
        dipConversionStale_ = true;
        return;
    }
    wxBitmap bitmap;
    bitmap.CreateWithDIPSize(wxSize(std::max(1, size.x), std::max(1, size.y)), GetDPIScaleFactor(), 24);
    {
        // The DC must let go of the bitmap before the pixels are read back for saving.
        wxMemoryDC dc(bitmap);
        DrawWithExportFont(dc);
    }
    // The image handlers pick the type from the extension.
    bitmap.ConvertToImage().SaveFile(path);
}
