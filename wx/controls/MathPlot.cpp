// The plot window: layer list, view, navigation, mouse and context menu.
#include "wx/controls/MathPlot.h"

#include <algorithm>
#include <cstdlib>

#include <wx/dcclient.h>
#include <wx/event.h>

#include "wx/layouts/MinMaxPopup.h"

// Keeps the plot window's layers, view and user input in step. Mouse and menu handlers turn
// gestures into calls such as Fit, ZoomRect or SetAxisLock, which change view_ under the view
// lock, while the layer methods change layers_ under the layer lock. Nothing here renders: a
// change ends in RefreshPlot, which merely sets an atomic flag for a later paint tick, so it may
// be called with either lock held. Both locks are recursive because the locked methods call one
// another, as Fit does with FitX and FitY. Code that needs both takes the view lock first, as
// GetBoundingBox does.
std::vector<mpWindow*> mpHandler::m_windows;

void mpHandler::Add(mpWindow* window) { m_windows.push_back(window); }

// Holds plain pointers and owns no window, so a window has to leave the list before it is gone.
// Removing one that isn't listed does nothing.
void mpHandler::Remove(mpWindow* window)
{
    const auto found = std::find(m_windows.begin(), m_windows.end(), window);
    if (found != m_windows.end()) {
        m_windows.erase(found);
    }
}

namespace {

// A left press and release closer than this in both directions is a click.
constexpr int kClickTolerance = 2;

using LayerLock = std::lock_guard<std::recursive_mutex>;
using ViewLock = std::lock_guard<std::recursive_mutex>;

}  // namespace

mpWindow::mpWindow(wxWindow* parent, int id, const wxString& name)
{
    // The window paints all of its area itself.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Create(parent, id, wxDefaultPosition, wxDefaultSize, wxHSCROLL | wxVSCROLL | wxSIMPLE_BORDER, name);
    // A range of zero hides the scrollbars that the window style asks for.
    SetScrollbar(wxHORIZONTAL, 0, 0, 0);
    SetScrollbar(wxVERTICAL, 0, 0, 0);
    mpHandler::Add(this);
    SetColourTheme(theme_);
    dpiScale_ = GetDPIScaleFactor();
    BindEvents();
    BuildMenu();
    RefreshPlot();
}

mpWindow::~mpWindow()
{
    // The render thread draws from the layers, so it has to end before they are deleted.
    StopRenderThread();
    // The window owns the layers still attached to it at this point; one that must outlive it has
    // to be detached first with DelLayer(layer, false).
    DelAllLayers(true);
    mpHandler::Remove(this);
    // The popup is a child of this window: it must go before the toolkit
    // destroys the children, and through Destroy, as a top-level window.
    popup_.reset();
}

void mpWindow::BindEvents()
{
    Bind(wxEVT_PAINT, &mpWindow::OnPaint, this);
    Bind(wxEVT_SIZE, &mpWindow::OnSize, this);
    Bind(wxEVT_DPI_CHANGED, &mpWindow::OnDPIChange, this);
    Bind(wxEVT_SYS_COLOUR_CHANGED, &mpWindow::OnSysColourChanged, this);
    Bind(wxEVT_LEFT_DOWN, &mpWindow::OnMouseLeftDown, this);
    Bind(wxEVT_LEFT_UP, &mpWindow::OnMouseLeftRelease, this);
    Bind(wxEVT_RIGHT_DOWN, &mpWindow::OnMouseRightDown, this);
    Bind(wxEVT_RIGHT_UP, &mpWindow::OnMouseRightRelease, this);
    Bind(wxEVT_MOTION, &mpWindow::OnMouseMove, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &mpWindow::OnMouseCapureLost, this);
}

void mpWindow::BuildMenu()
{
    // The toolkit picks the ids. Those of the entries whose mark or state changes later are kept
    // in members, the others are needed just for the binding below.
    const int fitId = menu_.Append(wxID_ANY, "Fit", "Set plot view to show all items")->GetId();
    const int zoomInId = menu_.Append(wxID_ANY, "Zoom In", "Zoom in plot view.")->GetId();
    const int zoomOutId = menu_.Append(wxID_ANY, "Zoom Out", "Zoom out plot view.")->GetId();
    lockXMenuId_ = menu_.AppendCheckItem(wxID_ANY, "Lock X-axis...", "Lock the X-axis to provided values.")->GetId();
    // Stays disabled until a right click finds an X axis whose label mode allows locking, see
    // OnMouseRightRelease.
    menu_.Enable(lockXMenuId_, false);
    lockYMenuId_ = menu_.AppendCheckItem(wxID_ANY, "Lock Y-axis...", "Lock the Y-axis to provided values.")->GetId();
    autoScaleMenuId_ =
        menu_.AppendCheckItem(wxID_ANY, "Auto-Scale Y-axis", "Automatically scale the Y-axis to show all data.")
            ->GetId();
    const int saveId = menu_.Append(wxID_ANY, "Save as SVG...", "Save plot as SVG.")->GetId();

    Bind(wxEVT_MENU, &mpWindow::OnFit, this, fitId);
    Bind(wxEVT_MENU, &mpWindow::OnZoomIn, this, zoomInId);
    Bind(wxEVT_MENU, &mpWindow::OnZoomOut, this, zoomOutId);
    Bind(wxEVT_MENU, &mpWindow::OnLockXAspect, this, lockXMenuId_);
    Bind(wxEVT_MENU, &mpWindow::OnLockYAspect, this, lockYMenuId_);
    Bind(wxEVT_MENU, &mpWindow::OnAutoScale, this, autoScaleMenuId_);
    Bind(wxEVT_MENU, &mpWindow::OnSaveSVG, this, saveId);
}

// ---------------------------------------------------------------------------
// Layers

bool mpWindow::AddLayer(mpLayer* layer)
{
    if (layer == nullptr) {
        return false;
    }
    LayerLock guard(layerMutex_);
    const auto before = std::find_if(layers_.begin(), layers_.end(),
                                     [layer](const mpLayer* existing) { return existing->kind > layer->kind; });
    layers_.insert(before, layer);
    if (layer->kind == LAYER_INFO) {
        infoLayerPresent_ = true;
    }
    RefreshPlot();
    return true;
}

// A layer that isn't in the list is left untouched, even when deletion was asked for, and the
// answer is false.
bool mpWindow::DelLayer(mpLayer* layer, bool alsoDeleteObject)
{
    LayerLock guard(layerMutex_);
    const auto found = std::find(layers_.begin(), layers_.end(), layer);
    if (found == layers_.end()) {
        return false;
    }
    layers_.erase(found);
    // A box can be removed in the middle of a drag; the next mouse move would otherwise use a
    // dangling pointer.
    if (movingInfo_ == layer) {
        movingInfo_ = nullptr;
    }
    if (alsoDeleteObject) {
        delete layer;
    }
    // Searched anew, since another box may remain after this one is gone.
    infoLayerPresent_ = std::any_of(layers_.begin(), layers_.end(),
                                    [](const mpLayer* remaining) { return remaining->kind == LAYER_INFO; });
    RefreshPlot();
    return true;
}

void mpWindow::DelAllLayers(bool alsoDeleteObjects)
{
    LayerLock guard(layerMutex_);
    while (!layers_.empty()) {
        mpLayer* layer = layers_.front();
        layers_.pop_front();
        if (alsoDeleteObjects) {
            delete layer;
        }
    }
    movingInfo_ = nullptr;
    infoLayerPresent_ = false;
    RefreshPlot();
}

unsigned mpWindow::CountLayers() const
{
    LayerLock guard(layerMutex_);
    return static_cast<unsigned>(layers_.size());
}

// An index past the end, and so any index into an empty list, gives null.
mpLayer* mpWindow::GetLayer(unsigned index) const
{
    LayerLock guard(layerMutex_);
    return index < layers_.size() ? layers_[index] : nullptr;
}

mpLayer* mpWindow::GetLayerByName(const wxString& name) const
{
    LayerLock guard(layerMutex_);
    for (mpLayer* layer : layers_) {
        if (layer->kind == LAYER_SERIES && layer->name == name) {
            return layer;
        }
    }
    return nullptr;
}

// Gives null both without an X axis and when the first layer of that kind is of another class.
mpScaleX* mpWindow::GetLayerXAxis() const { return dynamic_cast<mpScaleX*>(FirstLayerOf(LAYER_X_AXIS)); }

mpScaleY* mpWindow::GetLayerYAxis() const { return dynamic_cast<mpScaleY*>(FirstLayerOf(LAYER_Y_AXIS)); }

mpLayer* mpWindow::FirstLayerOf(mpLayerKind kind) const
{
    LayerLock guard(layerMutex_);
    for (mpLayer* layer : layers_) {
        if (layer->kind == kind) {
            return layer;
        }
    }
    return nullptr;
}

// Answers the first box in list order that contains the point, so of two overlapping boxes the one
// added earlier is picked.
mpInfoLayer* mpWindow::IsInsideInfoLayer(wxPoint& point) const
{
    LayerLock guard(layerMutex_);
    for (mpLayer* layer : layers_) {
        if (!layer->IsInfo()) {
            continue;
        }
        auto* box = dynamic_cast<mpInfoLayer*>(layer);
        if (box != nullptr && box->Inside(point)) {
            return box;
        }
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// View

void mpWindow::UpdateSize()
{
    ViewLock viewGuard(viewMutex_);
    // A hidden or minimised window keeps its last size, and sizeKnown_ stays as it was, so that a
    // first measurement is tried again at the next fit.
    if (iconized_ || !IsShownOnScreen()) {
        return;
    }
    const wxSize size = GetSize();
    if (size.x != view_.width || size.y != view_.height) {
        view_.width = size.x;
        view_.height = size.y;
        sizeChanged_ = true;
    }
    sizeKnown_ = true;
}

// Fits the new pixel size to the data range the view already has, so a resize changes the scale
// and not the range asked for.
void mpWindow::OnSizeChanged()
{
    ViewLock viewGuard(viewMutex_);
    UpdateSize();
    FitX(view_.viewX.min, view_.viewX.max);
    FitY(view_.viewY.min, view_.viewY.max);
}

void mpWindow::UpdateViewBounds(bool x, bool y)
{
    ViewLock viewGuard(viewMutex_);
    view_.UpdateViewBounds(x, y);
}

// Measures the window first if that never succeeded, as the scale depends on its size. Unlike
// FitY, it asks for a redraw whether or not the view changed.
void mpWindow::FitX(const double& xMin, const double& xMax)
{
    ViewLock viewGuard(viewMutex_);
    if (!sizeKnown_) {
        UpdateSize();
    }
    // By value: the arguments may be the view's own range.
    view_.FitX(double(xMin), double(xMax));
    RefreshPlot();
}

void mpWindow::FitY(const double& yMin, const double& yMax)
{
    ViewLock viewGuard(viewMutex_);
    if (!sizeKnown_) {
        UpdateSize();
    }
    if (view_.FitY(double(yMin), double(yMax))) {
        RefreshPlot();
    }
}

void mpWindow::FitX()
{
    ViewLock viewGuard(viewMutex_);
    const plot::ValueRange shown = view_.ShownX();
    FitX(shown.min, shown.max);
}

void mpWindow::FitY()
{
    ViewLock viewGuard(viewMutex_);
    const plot::ValueRange shown = view_.ShownY();
    FitY(shown.min, shown.max);
}

// Joins the bounds of the series that have data and then puts locked ends in their place. Without
// any data the answer is false and the outputs keep the caller's values, except at locked ends. As
// a side effect it sets the view's smallest Y resolution, which is why it needs the view lock and
// isn't const.
bool mpWindow::GetBoundingBox(double& xMin, double& xMax, double& yMin, double& yMax)
{
    ViewLock viewGuard(viewMutex_);
    view_.minResY = 0.1;
    bool found = false;
    {
        LayerLock guard(layerMutex_);
        for (const mpLayer* layer : layers_) {
            const auto* series = layer->kind == LAYER_SERIES ? dynamic_cast<const mpFXY*>(layer) : nullptr;
            double seriesXMin = 0;
            double seriesXMax = 0;
            plot::YBounds seriesY;
            if (series == nullptr || !series->GetDataBounds(seriesXMin, seriesXMax, seriesY.min, seriesY.max)) {
                continue;
            }
            // A fitted view triples the resolution, so a series with 0.1 is widened against 0.3.
            // This keeps a nearly flat series from filling the whole height with its noise.
            const double resolution = series->GetMinResY() * (view_.fitted ? 3 : 1);
            seriesY = plot::WidenToResolution(seriesY, resolution);
            // The first series with data sets the box outright; merging it with the caller's
            // starting values would drag zeros into the range.
            if (!found) {
                xMin = seriesXMin;
                xMax = seriesXMax;
                yMin = seriesY.min;
                yMax = seriesY.max;
                // Replaces the default of 0.1, which could otherwise undercut a coarser series in
                // the minimum taken below.
                view_.minResY = resolution;
                found = true;
                continue;
            }
            xMin = std::min(xMin, seriesXMin);
            xMax = std::max(xMax, seriesXMax);
            yMin = std::min(yMin, seriesY.min);
            yMax = std::max(yMax, seriesY.max);
            view_.minResY = std::min(view_.minResY, resolution);
        }
    }
    const plot::AxisLocks& locks = view_.locks;
    if (locks.xMin) {
        xMin = locks.xMinValue;
    }
    if (locks.xMax) {
        xMax = locks.xMaxValue;
    }
    if (locks.yMin) {
        yMin = locks.yMinValue;
    }
    if (locks.yMax) {
        yMax = locks.yMaxValue;
    }
    return found;
}

void mpWindow::Fit()
{
    ViewLock viewGuard(viewMutex_);
    double xMin = 0;
    double xMax = 0;
    double yMin = 0;
    double yMax = 0;
    // Runs before fitted is set, so the resolution factor follows the state the view had before
    // this call. The zeros above are what gets fitted when there is no data and no lock.
    GetBoundingBox(xMin, xMax, yMin, yMax);
    view_.fitted = true;
    FitX(xMin, xMax);
    FitY(yMin, yMax);
    RefreshPlot();
}

void mpWindow::SetPosX(const double& x)
{
    ViewLock viewGuard(viewMutex_);
    if (view_.SetPosX(x)) {
        RefreshPlot();
    }
}

void mpWindow::SetZoomX(const double& width)
{
    ViewLock viewGuard(viewMutex_);
    // No room for the plot usually means the window was not measured yet, and the zoom needs a
    // width to work with.
    if (view_.PlotAreaWidth() <= 0) {
        UpdateSize();
    }
    view_.SetZoomX(width);
    RefreshPlot();
}

void mpWindow::SetPanX(const double& fraction)
{
    ViewLock viewGuard(viewMutex_);
    double xMin = 0;
    double xMax = 0;
    double yMin = 0;
    double yMax = 0;
    // The full data range, with locked ends in place, is what the fraction is applied to.
    GetBoundingBox(xMin, xMax, yMin, yMax);
    view_.SetPanX(fraction, xMin, xMax);
    RefreshPlot();
}

// wxDefaultPosition stands for no point and zooms about the centre of the plot area. Zooming by
// hand ends the fitted state and releases the axis locks.
void mpWindow::ZoomAt(const wxPoint& point, bool zoomIn)
{
    ViewLock viewGuard(viewMutex_);
    const plot::PixelPoint pixel =
        point == wxDefaultPosition ? view_.PlotAreaCentre() : plot::PixelPoint{point.x, point.y};
    view_.Zoom(pixel, zoomIn);
    view_.fitted = false;
    UnlockAll();
    RefreshPlot();
}

void mpWindow::ZoomIn(const wxPoint& point) { ZoomAt(point, true); }

void mpWindow::ZoomOut(const wxPoint& point) { ZoomAt(point, false); }

// Takes two opposite corners in window pixels. They are turned into data values before UnlockAll,
// because each unlock refits its axis and may move the view. The fits come after it, so that old
// lock values can't override the chosen rectangle.
void mpWindow::ZoomRect(wxPoint first, wxPoint second)
{
    ViewLock viewGuard(viewMutex_);
    const double x1 = view_.XAtColumn(first.x);
    const double x2 = view_.XAtColumn(second.x);
    const double y1 = view_.YAtRow(first.y);
    const double y2 = view_.YAtRow(second.y);
    view_.fitted = false;
    UnlockAll();
    // A drag may run in any direction, so each pair is put in order: from column 300 back to 100,
    // x2 becomes the minimum.
    FitX(std::min(x1, x2), std::max(x1, x2));
    FitY(std::min(y1, y2), std::max(y1, y2));
}

void mpWindow::UnlockAll()
{
    LockXAspectMin(false);
    LockXAspectMax(false);
    LockYAspectMin(false);
    LockYAspectMax(false);
}

// One menu mark stands for both ends of the axis, while the axis layer gets a marker flag for each
// end. Without an axis layer just the menu is updated.
void mpWindow::UpdateLockMarks(bool xAxis)
{
    const plot::AxisLocks& locks = view_.locks;
    const bool minLocked = xAxis ? locks.xMin : locks.yMin;
    const bool maxLocked = xAxis ? locks.xMax : locks.yMax;
    menu_.Check(xAxis ? lockXMenuId_ : lockYMenuId_, minLocked || maxLocked);
    mpLayer* axis = xAxis ? static_cast<mpLayer*>(GetLayerXAxis()) : static_cast<mpLayer*>(GetLayerYAxis());
    if (axis != nullptr) {
        axis->flags[1] = minLocked;
        axis->flags[2] = maxLocked;
    }
}

void mpWindow::LockXAspectMin(bool lock) { SetAxisLock(&plot::AxisLocks::xMin, lock, true); }

void mpWindow::LockXAspectMax(bool lock) { SetAxisLock(&plot::AxisLocks::xMax, lock, true); }

void mpWindow::LockYAspectMin(bool lock) { SetAxisLock(&plot::AxisLocks::yMin, lock, false); }

void mpWindow::LockYAspectMax(bool lock) { SetAxisLock(&plot::AxisLocks::yMax, lock, false); }

// The member pointer picks which of the four lock flags to set. The refit at the end makes the
// lock take effect at once, so its value has to be in place before the call.
void mpWindow::SetAxisLock(bool plot::AxisLocks::*end, bool lock, bool xAxis)
{
    ViewLock viewGuard(viewMutex_);
    view_.locks.*end = lock;
    UpdateLockMarks(xAxis);
    if (xAxis) {
        FitX();
    } else {
        FitY();
    }
}

void mpWindow::SetAutoScaleY(bool autoScale)
{
    ViewLock viewGuard(viewMutex_);
    view_.autoScaleY = autoScale;
    // Needed for calls from code; a click on the entry has already changed the mark.
    menu_.Check(autoScaleMenuId_, autoScale);
    RefreshPlot();
}

// Asks for no redraw, so new margins show up with whatever redraw comes next.
void mpWindow::SetMargins(int top, int right, int bottom, int left)
{
    ViewLock viewGuard(viewMutex_);
    view_.marginTop = top;
    view_.marginRight = right;
    view_.marginBottom = bottom;
    view_.marginLeft = left;
}

void mpWindow::GetMargins(int& top, int& right, int& bottom, int& left) const
{
    ViewLock viewGuard(viewMutex_);
    top = view_.marginTop;
    right = view_.marginRight;
    bottom = view_.marginBottom;
    left = view_.marginLeft;
}

// ---------------------------------------------------------------------------
// Events

void mpWindow::OnSize(wxSizeEvent&)
{
    // The refit waits for the next paint tick.
    sizeChanged_ = true;
    redraw_ = true;
}

void mpWindow::OnDPIChange(wxDPIChangedEvent& event)
{
    // Makes the next draw recompute the conversion factors and the margins derived from the font.
    dipConversionStale_ = true;
    dpiScale_ = GetDPIScaleFactor();
    // Dropped so that SetPlotCursor builds the magnifier anew the next time it is needed.
    zoomCursor_ = wxCursor();
    event.Skip();
}

bool mpWindow::InsideWindow(const wxPoint& point) const { return HitTest(point) == wxHT_WINDOW_INSIDE; }

void mpWindow::SetPlotCursor(wxStockCursor cursor)
{
    // Mouse moves call this constantly; an unchanged cursor costs nothing.
    if (cursor == currentCursor_) {
        return;
    }
    if (cursor == wxCURSOR_MAGNIFIER) {
        if (!zoomCursor_.IsOk()) {
            CreateZoomCursor();
        }
        // Falls back to the toolkit's own magnifier when the drawn one could not be made.
        SetCursor(zoomCursor_.IsOk() ? zoomCursor_ : wxCursor(cursor));
    } else {
        SetCursor(wxCursor(cursor));
    }
    currentCursor_ = cursor;
}

void mpWindow::OnMouseLeftDown(wxMouseEvent& event)
{
    // The right button may already hold the capture. Capturing lets a release outside the window
    // still arrive here.
    if (!HasCapture()) {
        CaptureMouse();
    }
    leftDrag_ = true;
    dragStart_ = event.GetPosition();
    // Decides what the drag will do: a press on a box moves that box, one anywhere else spans a
    // zoom rectangle.
    movingInfo_ = IsInsideInfoLayer(dragStart_);
    if (movingInfo_ != nullptr) {
        movingInfoStart_ = movingInfo_->GetPosition();
        SetPlotCursor(wxCURSOR_SIZING);
    } else {
        SetPlotCursor(wxCURSOR_MAGNIFIER);
    }
    event.Skip();
}

// With both buttons down the right one wins and the view pans. The hover cursor is looked up just
// when no button is down and some box exists, which spares the search in plots without boxes.
void mpWindow::OnMouseMove(wxMouseEvent& event)
{
    const wxPoint position = event.GetPosition();
    if (event.RightIsDown()) {
        if (!rightPanned_) {
            SetPlotCursor(wxCURSOR_SIZING);
            // Tells the release that this was a pan, so no menu opens. There is no tolerance here:
            // a single move event is enough.
            rightPanned_ = true;
        }
        {
            ViewLock viewGuard(viewMutex_);
            // The step since the last event, with X reversed: moving 10 pixels right passes -10,
            // moving 10 down passes 10.
            view_.Pan(lastRightPoint_.x - position.x, position.y - lastRightPoint_.y);
        }
        lastRightPoint_ = position;
        RefreshPlot();
    } else if (event.LeftIsDown()) {
        if (movingInfo_ != nullptr) {
            if (InsideWindow(position)) {
                SetPlotCursor(wxCURSOR_SIZING);
                // Counted from where the drag began and not from the last event, so nothing adds
                // up. A box at (50, 20) dragged from (60, 30) to (75, 34) lands at (65, 24).
                movingInfo_->SetPosition(movingInfoStart_ + (position - dragStart_));
            } else {
                SetPlotCursor(wxCURSOR_NO_ENTRY);
                // Outside the window the box jumps back to its start, so letting go there cancels
                // the move.
                movingInfo_->SetPosition(movingInfoStart_);
            }
        }
        RefreshPlot();
    } else if (infoLayerPresent_) {
        // A copy, because IsInsideInfoLayer takes a reference it could write to.
        wxPoint hovered = position;
        SetPlotCursor(IsInsideInfoLayer(hovered) != nullptr ? wxCURSOR_HAND : wxCURSOR_ARROW);
    }
    event.Skip();
}

void mpWindow::OnMouseLeftRelease(wxMouseEvent& event)
{
    if (HasCapture()) {
        ReleaseMouse();
    }
    SetPlotCursor(wxCURSOR_ARROW);
    const wxPoint release = event.GetPosition();
    // leftDrag_ is false if the capture was lost since the press; such a release changes nothing.
    if (leftDrag_ && InsideWindow(release)) {
        if (movingInfo_ != nullptr) {
            movingInfo_->SetPosition(movingInfoStart_ + (release - dragStart_));
            // A box follows even the smallest move. The click tolerance applies to zooming alone:
            // a release exactly 2 pixels off in both directions is still a click, 3 pixels in
            // either one zooms.
            movingInfo_ = nullptr;
        } else if (std::abs(release.x - dragStart_.x) > kClickTolerance ||
                   std::abs(release.y - dragStart_.y) > kClickTolerance) {
            ZoomRect(dragStart_, release);
        }
    }
    leftDrag_ = false;
    event.Skip();
}

void mpWindow::OnMouseRightDown(wxMouseEvent& event)
{
    if (!HasCapture()) {
        CaptureMouse();
    }
    // Start of a possible pan, and also the point the menu's zoom entries work around.
    lastRightPoint_ = event.GetPosition();
    event.Skip();
}

void mpWindow::OnMouseRightRelease(wxMouseEvent& event)
{
    if (HasCapture()) {
        ReleaseMouse();
    }
    SetPlotCursor(wxCURSOR_ARROW);
    // The menu opens on release and not on press, since just then is it known that the user did
    // not pan.
    if (!rightPanned_) {
        const mpScaleX* xAxis = GetLayerXAxis();
        const bool xLockable = xAxis != nullptr && (xAxis->GetPlotMode() == PLOT_MODE_PLAIN ||
                                                    xAxis->GetPlotMode() == PLOT_MODE_DECIBEL);
        const plot::AxisLocks& locks = view_.locks;
        // The X axis can be locked in the plain and decibel label modes; without an X axis the
        // entry is disabled.
        menu_.Enable(lockXMenuId_, xLockable);
        // Marks are read afresh at each opening. A click on an entry toggles its mark by itself,
        // even if the popup is then closed without setting a lock, and callers can change Locks()
        // directly.
        menu_.Check(lockXMenuId_, locks.xMin || locks.xMax);
        menu_.Check(lockYMenuId_, locks.yMin || locks.yMax);
        menu_.Check(autoScaleMenuId_, view_.autoScaleY);
        PopupMenu(&menu_, event.GetPosition());
    }
    // Cleared on each release so that the next right click can open the menu again.
    rightPanned_ = false;
    event.Skip();
}

// Ends any drag as if no button had been pressed. The release that follows then neither zooms nor
// moves a box.
void mpWindow::OnMouseCapureLost(wxMouseCaptureLostEvent& event)
{
    movingInfo_ = nullptr;
    leftDrag_ = false;
    rightPanned_ = false;
    SetPlotCursor(wxCURSOR_ARROW);
    // Not skipped: the toolkit insists that the capturing window handles it.
    (void)event;
}

void mpWindow::OnFit(wxCommandEvent&) { Fit(); }

// Zooms around the spot where the right button went down to open the menu, not where the entry was
// clicked.
void mpWindow::OnZoomIn(wxCommandEvent&) { ZoomIn(lastRightPoint_); }

void mpWindow::OnZoomOut(wxCommandEvent&) { ZoomOut(lastRightPoint_); }

// The popup is made and centred on first use and then kept for both axes. It is filled with the
// current locks and values each time, so nothing from the other axis remains in it.
void mpWindow::ShowMinMaxPopup(bool xAxis)
{
    if (!popup_) {
        // A top-level window ends through Destroy, never delete.
        popup_ = std::shared_ptr<MinMaxPopup>(new MinMaxPopup(this), [](MinMaxPopup* popup) { popup->Destroy(); });
        popup_->CentreOnParent(wxBOTH);
    }
    const plot::AxisLocks& locks = view_.locks;
    if (xAxis) {
        popup_->SetMinMax(locks.xMin, locks.xMinValue, locks.xMax, locks.xMaxValue, true, "X-Axis Range");
    } else {
        popup_->SetMinMax(locks.yMin, locks.yMinValue, locks.yMax, locks.yMaxValue, false, "Y-Axis Range");
    }
    popup_->Show();
    popup_->SetFocus();
}

void mpWindow::OnLockXAspect(wxCommandEvent&) { ShowMinMaxPopup(true); }

void mpWindow::OnLockYAspect(wxCommandEvent&) { ShowMinMaxPopup(false); }

// The event carries the mark after the click, which is the wanted state.
void mpWindow::OnAutoScale(wxCommandEvent& event) { SetAutoScaleY(event.IsChecked()); }

