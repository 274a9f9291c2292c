// The layers of the plot control: the layer base, information boxes, the
// legend and data series.
#include <algorithm>
#include <cmath>

#include <wx/dc.h>
#include <wx/graphics.h>

#include "dll/DebugLog.h"
#include "wx/controls/MathPlot.h"
#include "wx/controls/PlotPixels.h"

namespace {

// The widest solid line the plot fills as pixel columns itself: the widths
// the program gives its series.
constexpr int kWidestSpanLine = 3;

}  // namespace

mpLayer::mpLayer()
    : pen(wxColour(0, 0, 0), 1, wxPENSTYLE_SOLID), brush(wxColour(255, 255, 255), wxBRUSHSTYLE_TRANSPARENT)
{
}

// ---------------------------------------------------------------------------
// Information boxes

mpInfoLayer::mpInfoLayer()
{
    kind = LAYER_INFO;
    // The solid brush replaces the base's transparent one, so the box hides what was drawn beneath
    // it.
    brush = wxBrush(wxColour(255, 255, 255), wxBRUSHSTYLE_SOLID);
}

mpInfoLayer::mpInfoLayer(wxRect rect) : mpInfoLayer()
{
    x_ = rect.x;
    y_ = rect.y;
    width_ = rect.width;
    height_ = rect.height;
}

// The left and top edges count as inside, the right and bottom ones don't: with x_ 10 and width_
// 40, columns 10 to 49 match.
bool mpInfoLayer::Inside(wxPoint& point) const { return wxRect(x_, y_, width_, height_).Contains(point); }

void mpInfoLayer::SetPosition(wxPoint position)
{
    x_ = position.x;
    y_ = position.y;
}

void mpInfoLayer::ClampInto(const mpWindow& window)
{
    const plot::PlotView& view = window.GetDrawView();
    // Only the top left corner is held inside the view, so a box may still hang over the right or
    // bottom edge. The inner max keeps the upper limit from falling below 0, which std::clamp
    // doesn't allow. The moved position is stored, so it stays after the view grows again.
    x_ = std::clamp(x_, 0, std::max(0, view.width));
    y_ = std::clamp(y_, 0, std::max(0, view.height));
}

void mpInfoLayer::Plot(wxDC& dc, mpWindow& window)
{
    if (!visible) {
        return;
    }
    ClampInto(window);
    pen.SetColour(window.GetPlotForeground());
    brush.SetColour(window.GetPlotBackground());
    dc.SetPen(pen);
    dc.SetBrush(brush);
    dc.DrawRectangle(window.WinToDc(x_), window.WinToDc(y_), width_, height_);
}

void mpInfoLegend::Plot(wxDC& dc, mpWindow& window)
{
    if (!visible) {
        return;
    }
    ClampInto(window);
    const int padding = window.DipToDc(5);
    const int lineLength = window.DipToDc(10);

    // The first pass only measures, because the frame has to be drawn at its final size before any
    // row. With a padding of 5 and two names 14 high, the height is 10 + 28 = 38.
    int height = 2 * padding;
    int widest = 0;
    bool anyName = false;
    for (unsigned index = 0; index < window.CountLayers(); ++index) {
        const mpLayer* layer = window.GetLayer(index);
        if (layer->kind != LAYER_SERIES || layer->name.empty()) {
            continue;
        }
        anyName = true;
        const wxSize extent = dc.GetTextExtent(layer->name);
        height += extent.y;
        widest = std::max(widest, extent.x);
    }
    // With no named series nothing is drawn, and the box keeps the size of its last draw.
    if (!anyName) {
        return;
    }
    // Across a row lie padding, sample line, padding, name, padding: 5 + 10 + 5 + 60 + 5 = 85 for
    // a widest name of 60.
    width_ = 3 * padding + lineLength + widest;
    height_ = height;

    pen.SetColour(window.GetPlotForeground());
    brush.SetColour(window.GetPlotBackground());
    const int left = window.WinToDc(x_);
    const int top = window.WinToDc(y_);
    int row = 0;
    // From the last layer backwards: the frame (boxes sort last) comes
    // first, then the newest series on top.
    for (unsigned index = window.CountLayers(); index > 0; --index) {
        // The unsigned index runs from the count down to 1 and is lowered by one here, as counting
        // down to 0 itself would wrap around.
        mpLayer* layer = window.GetLayer(index - 1);
        if ((layer->kind != LAYER_SERIES && layer->kind != LAYER_INFO) || layer->name.empty()) {
            continue;
        }
        const wxSize extent = dc.GetTextExtent(layer->name);
        dc.SetBrush(brush);
        // The filled frame would cover any row already drawn, so this relies on info layers being
        // met before the series. It takes up no row.
        if (layer->kind == LAYER_INFO) {
            dc.SetPen(pen);
            dc.DrawRectangle(left, top, width_, height_);
            continue;
        }
        // Rows are placed by this name's own height, which lines up because the names share one
        // font: with top 100, padding 5 and height 14, the second row starts at 119.
        const int rowTop = top + padding + row * extent.y;
        dc.SetPen(layer->pen);
        dc.DrawLine(left + padding, rowTop + extent.y / 2, left + padding + lineLength, rowTop + extent.y / 2);
        dc.SetTextForeground(layer->pen.GetColour());
        dc.DrawText(layer->name, left + 2 * padding + lineLength, rowTop);
        ++row;
    }
}

// ---------------------------------------------------------------------------
// Data series

mpFXY::mpFXY(const wxString& seriesName)
{
    name = seriesName;
    kind = LAYER_SERIES;
}

bool mpFXY::GetDataBounds(double&, double&, double&, double&) const { return false; }

// Returning false sends Plot down the Rewind and GetNextXY path; a series that holds its points in
// plain arrays overrides this to skip the call per point.
bool mpFXY::GetPointArrays(PointArrays&) const { return false; }

void mpFXY::Plot(wxDC& dc, mpWindow& window)
{
    const plot::PlotView& view = window.GetDrawView();
    const double k = window.GetWindowToDevice();
    const bool xMargins = view.XMarginsUsable();
    // Margins are scaled to device pixels and truncated one by one. With a width of 800, k 1.5,
    // margins of 40 and 20 and DipToDc(5) giving 7, the columns run from 60 to 1200 - 30 - 7 =
    // 1163.
    const plot::DeviceColumns columns{
        static_cast<int>(view.UsedMarginLeft() * k),
        static_cast<int>(view.width * k) - static_cast<int>(view.UsedMarginRight() * k) - window.DipToDc(5)};
    const int top = static_cast<int>(view.UsedMarginTop() * k);
    const int areaHeight = static_cast<int>(view.height * k) - top - static_cast<int>(view.UsedMarginBottom() * k);
    if (!visible || columns.left >= columns.right || areaHeight <= 0) {
        flags[0] = false;
        return;
    }

    plot::YBounds readBounds;
    {
        // The lock covers only this block: points are reduced into points_ and the bounds copied
        // out, then drawing goes on without holding up a thread that adds data. The early returns
        // inside release it too.
        mpFXYDataLocker locker(this);
        // Points added while drawing wait for the next draw.
        const unsigned long count = GetDataSize();
        // One point before the left edge, so the line enters the area.
        const double leftX = view.XAtColumn(xMargins ? view.marginLeft - 1 : -1);
        const plot::DeviceTransform transform{view.posX, view.posY, view.scaleX, view.scaleY, k};
        points_.clear();
        // The decimator gets the visible bounds the previous draw left behind, as this draw's are
        // eased only at the end. It appends to points_, hence the clear before it.
        plot::ColumnDecimator decimator(transform, columns, visibleBounds_, points_);
        PointArrays arrays;
        if (GetPointArrays(arrays)) {
            const std::size_t held = std::min<std::size_t>(count, arrays.count);
            const std::size_t first = plot::RewindIndex(arrays.xs, held, leftX, arrays.order);
            // No point from the left edge onwards means nothing to draw; visibleBounds_ stays as
            // the last draw left it.
            if (first >= held) {
                flags[0] = false;
                return;
            }
            if (arrays.order == plot::XOrder::Ascending) {
                decimator.AddAscending(arrays.xs + first, arrays.ys + first, held - first);
            } else {
                // Without ascending order the points go in one at a time, until Add returns false
                // or the held points run out.
                for (std::size_t index = first; index < held && decimator.Add(arrays.xs[index], arrays.ys[index]);
                     ++index) {
                }
            }
        } else {
            Rewind(leftX);
            double x = 0;
            double y = 0;
            // This call peeks without advancing, so the loop below still receives the first point.
            if (!GetNextXY(x, y, count, false)) {
                flags[0] = false;
                return;
            }
            while (GetNextXY(x, y, count, true) && decimator.Add(x, y)) {
            }
        }
        decimator.Finish();
        readBounds = decimator.Bounds();
    }

    // With a fixed Y scale, points can lie above or below the plot area and must be cut off there.
    const bool clip = !view.autoScaleY;
    if (clip) {
        dc.SetClippingRegion(columns.left, top, columns.right - columns.left, areaHeight);
    }
    if (!points_.empty()) {
        const plot::DeviceArea area{0, 0, static_cast<int>(view.width * k), static_cast<int>(view.height * k)};
        if (!FillLineSpans(dc, window, area)) {
            // Spans queued by series drawn earlier must reach the context first, or they would
            // land on top of this line.
            window.GetSpanBatch().Flush();
            PlotPoints(dc, points_);
        }
    }
    if (clip) {
        dc.DestroyClippingRegion();
    }
    flags[0] = !points_.empty();

    // A fitted view triples the resolution handed to the easing: 0.01 becomes 0.03.
    const double resolution = GetMinResY() * (view.fitted ? 3 : 1);
    const plot::EasingSettings easing{window.GetSmoothAutoScale(), window.GetRenderInterval()};
    visibleBounds_ = plot::EaseVisibleBounds(readBounds, visibleBounds_, VisibleBoundsValid(), easing, resolution);
    flags[1] = true;
}

void mpFXY::PlotPoints(wxDC& dc, std::vector<plot::DevicePoint>& points)
{
    // Round joins cost the graphics library most of a line's time and
    // show nowhere on lines of a pixel or two.
    wxPen linePen = pen;
    linePen.SetJoin(wxJOIN_BEVEL);
    dc.SetPen(linePen);
    wxGraphicsContext* context = dc.GetGraphicsContext();
    plot::CutIntoRuns(points, runs_);
    for (const plot::PointRun& run : runs_) {
        // A line needs two points, so a point standing alone between gaps would vanish if it
        // weren't drawn as a dot.
        if (run.end - run.begin == 1) {
            DrawDot(dc, points[run.begin]);
            continue;
        }
        line_.clear();
        for (std::size_t index = run.begin; index < run.end; ++index) {
            line_.emplace_back(points[index].x, points[index].y);
        }
        // The dc's own DrawLines takes over when there is no graphics context or StrokeLines
        // returns false.
        if (context == nullptr || !PlotPixels::StrokeLines(*context, linePen, line_.data(), line_.size())) {
            dc.DrawLines(static_cast<int>(line_.size()), line_.data());
        }
    }
}

bool mpFXY::FillLineSpans(wxDC& dc, mpWindow& window, const plot::DeviceArea& area)
{
    wxGraphicsContext* context = dc.GetGraphicsContext();
    // Wider, patterned or smoothed lines need the graphics library's stroke.
    const int width = pen.GetWidth();
    // Returning false here happens before anything is drawn or queued, so the caller can stroke
    // the whole series through PlotPoints. True means lines and dots are both dealt with.
    if (context == nullptr || window.GetAntialiasing() || width < 1 || width > kWidestSpanLine ||
        pen.GetStyle() != wxPENSTYLE_SOLID) {
        return false;
    }
    // Stroking a line through every column's extremes costs the graphics
    // library far more than filling one rectangle per column, and filled
    // pixel columns show what the stroke lights.
    if (width == 1) {
        plot::LineSpans(points_, area, spans_);
    } else {
        plot::WideLineSpans(points_, width, area, spans_);
    }
    PlotSpanBatch& batch = window.GetSpanBatch();
    // When the batch doesn't take the spans they are filled at once, after a flush that keeps the
    // series in drawing order.
    if (!spans_.empty() && !batch.Add(*context, spans_, pen.GetColour())) {
        batch.Flush();
        wxGraphicsPath path = context->CreatePath();
        for (const plot::ColumnSpan& span : spans_) {
            // Top and bottom are both lit pixels, hence the + 1: a span from 10 to 14 is 5 high.
            path.AddRectangle(span.column, span.top, 1, span.bottom - span.top + 1);
        }
        // Without a pen no half-pixel offset moves the rectangles off the
        // pixel grid.
        context->SetPen(wxNullGraphicsPen);
        context->SetBrush(context->CreateBrush(wxBrush(pen.GetColour(), wxBRUSHSTYLE_SOLID)));
        context->FillPath(path);
        // The context was changed behind the dc's back, so it gets the dc's current pen and brush
        // again for whatever is drawn next.
        context->SetPen(dc.GetPen());
        context->SetBrush(dc.GetBrush());
    }
    // Runs of one point are dots, drawn as before.
    plot::CutIntoRuns(points_, runs_);
    for (const plot::PointRun& run : runs_) {
        if (run.end - run.begin == 1) {
            batch.Flush();
            DrawDot(dc, points_[run.begin]);
        }
    }
    return true;
}

void mpFXY::DrawDot(wxDC& dc, const plot::DevicePoint& point)
{
    const plot::DotSquare dot = plot::DotFor(point, pen.GetWidth());
    const wxBrush previous = dc.GetBrush();
    dc.SetBrush(wxBrush(pen.GetColour(), wxBRUSHSTYLE_SOLID));
    dc.DrawEllipse(dot.left, dot.top, dot.size, dot.size);
    dc.SetBrush(previous);
}

mpFXYVector::mpFXYVector(const wxString& seriesName) : mpFXY(seriesName) {}

void mpFXYVector::AddData(const double& x, const double& y, bool replaceLast)
{
    std::lock_guard<std::recursive_mutex> guard(dataMutex_);
    if (replaceLast && !xs_.empty() && !ys_.empty()) {
        xs_.back() = x;
        ys_.back() = y;
        // A replaced point is compared with the one before it: in 1, 2, 5 the last may become 3
        // and the order holds, while 1.5 breaks it. Once lost, the flag comes back only through
        // ReplaceData or EraseData.
        xAscending_ = xAscending_ && !std::isnan(x) && (xs_.size() < 2 || x >= xs_[xs_.size() - 2]);
        // Counting the last point as unscanned again makes UpdateBounds fold in its new value;
        // otherwise it would return early.
        if (bounds_.scanned > 0) {
            --bounds_.scanned;
        }
    } else if (!(std::isnan(y) && !ys_.empty() && std::isnan(ys_.back()))) {
        // One NaN marks a gap; more add nothing.
        xAscending_ = xAscending_ && !std::isnan(x) && (xs_.empty() || x >= xs_.back());
        xs_.push_back(x);
        ys_.push_back(y);
    }
    // The first point needs a full pass, which also sets xMin; later ones only extend the bounds.
    UpdateBounds(xs_.size() == 1);
}

void mpFXYVector::ReplaceData(const std::vector<double>& xs, const std::vector<double>& ys)
{
    std::lock_guard<std::recursive_mutex> guard(dataMutex_);
    xs_ = xs;
    ys_ = ys;
    xAscending_ = plot::IsAscending(xs_.data(), xs_.size());
    UpdateBounds(true);
}

void mpFXYVector::EraseData(unsigned long n)
{
    std::lock_guard<std::recursive_mutex> guard(dataMutex_);
    // n is the number of points to keep, not to drop: with 1000 points and n 200, the last 200
    // remain. Fewer points than n are left alone.
    if (xs_.size() < n) {
        return;
    }
    // Copying the kept tail into vectors of their own size releases the
    // spare capacity in the same step.
    const auto keepFrom = [n](const std::vector<double>& values) {
        const std::size_t kept = std::min<std::size_t>(n, values.size());
        return std::vector<double>(values.end() - static_cast<std::ptrdiff_t>(kept), values.end());
    };
    xs_ = keepFrom(xs_);
    ys_ = keepFrom(ys_);
    // The tail of an ascending series is ascending too, so a new check is needed only when the
    // flag was off; the points out of order may have been among those dropped.
    if (!xAscending_) {
        xAscending_ = plot::IsAscending(xs_.data(), xs_.size());
    }
    // The old cursor counted from a front that no longer exists.
    cursor_ = 0;
    UpdateBounds(true);
}

void mpFXYVector::UpdateBounds(bool full)
{
    // Callers such as AddData already hold this mutex; being recursive, it can be taken again by
    // the same thread.
    std::lock_guard<std::recursive_mutex> guard(dataMutex_);
    const bool unequal = xs_.size() != ys_.size();
    if (unequal) {
        TAVORIN_LOG(0, L"wxMathPlot error: X and Y vector are not of the same length! x=" << xs_.size()
                                                                                          << L" y=" << ys_.size());
    }
    if (unequal || xs_.empty()) {
        bounds_.Reset();
        Rewind(0);
        return;
    }
    if (full) {
        bounds_.scanned = 0;
        bounds_.xMin = xs_.front();
        bounds_.xMax = xs_.back();
    } else {
        bounds_.xMax = xs_.back();
        // Nothing is left to fold, as after AddData has skipped a repeated NaN.
        if (bounds_.scanned >= ys_.size()) {
            return;
        }
    }
    plot::FoldYBounds(bounds_, ys_.data(), ys_.size());
}

double mpFXYVector::GetX(unsigned long index) const
{
    std::lock_guard<std::recursive_mutex> guard(dataMutex_);
    // An index past the end yields 0, which a caller can't tell from a stored 0.
    return index < xs_.size() ? xs_[index] : 0;
}

double mpFXYVector::GetY(unsigned long index) const
{
    std::lock_guard<std::recursive_mutex> guard(dataMutex_);
    return index < ys_.size() ? ys_[index] : 0;
}

unsigned long mpFXYVector::GetDataSize() const
{
    std::lock_guard<std::recursive_mutex> guard(dataMutex_);
    return PointCount();
}

bool mpFXYVector::GetDataBounds(double& xMin, double& xMax, double& yMin, double& yMax) const
{
    std::lock_guard<std::recursive_mutex> guard(dataMutex_);
    xMin = bounds_.xMin;
    xMax = bounds_.xMax;
    yMin = bounds_.y.min;
    yMax = bounds_.y.max;
    // The four outputs are written either way; they count as bounds only when this returns true.
    return bounds_.yValid;
}

double mpFXYVector::GetMinResY() const
{
    std::lock_guard<std::recursive_mutex> guard(dataMutex_);
    return plot::ReportedResolution(bounds_.minResolution);
}

void mpFXYVector::Rewind(double x)
{
    // Neither this nor GetNextXY and GetPointArrays takes the lock, so the caller must hold it
    // throughout, as mpFXY::Plot does with its mpFXYDataLocker.
    cursor_ = plot::RewindIndex(xs_.data(), PointCount(), x, xAscending_ ? plot::XOrder::Ascending : plot::XOrder::Any);
}

bool mpFXYVector::GetNextXY(double& x, double& y, unsigned long limit, bool advance)
{
    // The limit lets a caller stop at the count it read at the start, even if the series has more
    // points.
    if (cursor_ >= limit || cursor_ >= PointCount()) {
        return false;
    }
    x = xs_[cursor_];
    y = ys_[cursor_];
    if (advance) {
        ++cursor_;
    }
    return true;
}

bool mpFXYVector::GetPointArrays(PointArrays& arrays) const
{
    // These point straight into the vectors, so they hold only until the data changes and must not
    // be used after the lock is released.
    arrays.xs = xs_.data();
    arrays.ys = ys_.data();
    arrays.count = PointCount();
    arrays.order = xAscending_ ? plot::XOrder::Ascending : plot::XOrder::Any;
    return true;
}

bool mpFXYVector::IsXAscending() const
{
    std::lock_guard<std::recursive_mutex> guard(dataMutex_);
    return xAscending_;
}

// Each call needs a matching UnlockData on the same thread. Because the mutex is recursive, Plot
// can still call GetDataSize while holding it.
void mpFXYVector::LockData() const { dataMutex_.lock(); }

void mpFXYVector::UnlockData() const { dataMutex_.unlock(); }

// A null series gives a locker that does nothing. Otherwise the series must outlive the locker,
// which keeps only the pointer.
mpFXYDataLocker::mpFXYDataLocker(const mpFXY* series) : series_(series), locked_(series != nullptr)
{
    if (locked_) {
        series_->LockData();
    }
}

mpFXYDataLocker::~mpFXYDataLocker() { ForceUnlock(); }

void mpFXYDataLocker::ForceUnlock()
{
    if (locked_) {
        // Clearing the flag lets ForceUnlock be called early and again by the destructor, with the
        // mutex released just once.
        locked_ = false;
        series_->UnlockData();
    }
}
