// The program's plot control: a window holding an ordered list of layers
// (axes, data series, information boxes), the map from data coordinates to
// pixels, and the user's navigation (fit, zoom, pan, axis locks, context
// menu). The view arithmetic lives in plot::PlotView and the series drawing
// in plot::ColumnDecimator; this file joins them to the toolkit.
//
// A window never draws straight to the screen: it renders its layers into
// an off-screen bitmap, paced by the paint ticks of mpHandler::Paint, and
// paints that bitmap.
//
// Lock order where locks nest: the window's bitmap lock, then its view
// lock, then its layer lock, then a series' data lock.
#pragma once

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include <wx/bitmap.h>
#include <wx/brush.h>
#include <wx/colour.h>
#include <wx/cursor.h>
#include <wx/font.h>
#include <wx/image.h>
#include <wx/menu.h>
#include <wx/pen.h>
#include <wx/window.h>

#include "wx/controls/PlotBounds.h"
#include "wx/controls/PlotDecimation.h"
#include "wx/controls/PlotPixels.h"
#include "wx/controls/PlotTextSizes.h"
#include "wx/controls/PlotTextStamps.h"
#include "wx/controls/PlotTicks.h"
#include "wx/controls/PlotView.h"

class BitmapThread;
class MinMaxPopup;
class mpWindow;
class wxDC;
class wxDPIChangedEvent;
class wxGraphicsRenderer;
class wxSysColourChangedEvent;

// Colour scheme of the plots and the main window.
enum Appearance : int {
    APPEARANCE_SYSTEM = 0,
    APPEARANCE_LIGHT = 1,
    APPEARANCE_DARK = 2,
};

// Plot renderer choice; 1 to 3 all mean the toolkit's default renderer.
enum GraphicsRenderer : int {
    RENDERER_DISABLED = 0,
    RENDERER_DEFAULT = 1,
    RENDERER_GDIPLUS = 2,
    RENDERER_DIRECT2D = 3,
    RENDERER_CAIRO = 4,
};

// Layer kinds; the window keeps its layers sorted by kind.
enum mpLayerKind : int {
    LAYER_UNDEFINED = 0,
    LAYER_X_AXIS = 1,
    LAYER_Y_AXIS = 2,
    LAYER_SERIES = 3,
    LAYER_INFO = 4,
};

class mpLayer : public wxObject {
public:
    mpLayer();
    ~mpLayer() override = default;

    virtual bool IsInfo() const { return false; }
    virtual void Plot(wxDC& dc, mpWindow& window) = 0;

    wxPen pen;
    wxBrush brush;
    // Series name, axis title or box name.
    wxString name;
    int kind = LAYER_UNDEFINED;
    bool visible = true;
    // Axes: grid lines, lock marker of the minimum, of the maximum.
    // Series: drawn at the last draw, visible Y bounds valid.
    bool flags[3] = {false, false, false};
};

// A movable box in window pixels.
class mpInfoLayer : public mpLayer {
public:
    mpInfoLayer();
    explicit mpInfoLayer(wxRect rect);

    bool IsInfo() const override { return true; }
    void Plot(wxDC& dc, mpWindow& window) override;
    virtual bool Inside(wxPoint& point) const;
    virtual void SetPosition(wxPoint position);

    wxPoint GetPosition() const { return wxPoint(x_, y_); }
    wxSize GetSize() const { return wxSize(width_, height_); }

protected:
    // Keeps the box's corner inside the window.
    void ClampInto(const mpWindow& window);

    int x_ = 0;
    int y_ = 0;
    int width_ = 1;
    int height_ = 1;
};

// Lists the named series, newest on top; its size follows the names.
class mpInfoLegend : public mpInfoLayer {
public:
    using mpInfoLayer::mpInfoLayer;
    void Plot(wxDC& dc, mpWindow& window) override;
};

// A data series. Plot reads the points through the cursor under the
// series' data lock, keeps at most four points per pixel column and draws a
// thin line as one span of rows per pixel column.
class mpFXY : public mpLayer {
public:
    explicit mpFXY(const wxString& name = wxEmptyString);

    void Plot(wxDC& dc, mpWindow& window) override;
    // Puts the cursor on the last point whose X is below x.
    virtual void Rewind(double x) = 0;
    // The point at the cursor while the cursor is below limit.
    virtual bool GetNextXY(double& x, double& y, unsigned long limit, bool advance) = 0;
    virtual unsigned long GetDataSize() const = 0;
    virtual double GetMinResY() const { return 0.1; }
    virtual bool GetDataBounds(double& xMin, double& xMax, double& yMin, double& yMax) const;
    virtual void LockData() const = 0;
    virtual void UnlockData() const = 0;

    // The points as two arrays, for a series that holds them so; read
    // under the data lock. False: only the cursor reaches the points.
    struct PointArrays {
        const double* xs = nullptr;
        const double* ys = nullptr;
        std::size_t count = 0;
        plot::XOrder order = plot::XOrder::Any;
    };
    virtual bool GetPointArrays(PointArrays& arrays) const;

    // Draws the points, cut into runs at gap markers.
    void PlotPoints(wxDC& dc, std::vector<plot::DevicePoint>& points);

    bool IsDrawn() const { return flags[0]; }
    bool VisibleBoundsValid() const { return flags[1]; }
    // The Y range of the points read at the last draw; auto-scaling
    // follows it.
    plot::YBounds GetVisibleBounds() const { return visibleBounds_; }

private:
    // Draws a thin solid line as filled pixel spans; false when the line
    // needs a stroke.
    bool FillLineSpans(wxDC& dc, mpWindow& window, const plot::DeviceArea& area);
    void DrawDot(wxDC& dc, const plot::DevicePoint& point);

    plot::YBounds visibleBounds_;
    // Reused from draw to draw.
    std::vector<plot::ColumnSpan> spans_;
    std::vector<plot::DevicePoint> points_;
    std::vector<wxPoint> line_;
    std::vector<plot::PointRun> runs_;
};

// The series every plot of the program uses: points in two vectors, X
// ascending, bounds kept incrementally. Every change takes the data lock;
// Rewind and GetNextXY expect the caller to hold it, as Plot does.
class mpFXYVector : public mpFXY {
public:
    explicit mpFXYVector(const wxString& name = wxEmptyString);

    void AddData(const double& x, const double& y, bool replaceLast);
    void ReplaceData(const std::vector<double>& xs, const std::vector<double>& ys);
    // Keeps the newest n points.
    void EraseData(unsigned long n);
    void UpdateBounds(bool full);

    double GetX(unsigned long index) const;
    double GetY(unsigned long index) const;
    unsigned long GetDataSize() const override;
    bool GetDataBounds(double& xMin, double& xMax, double& yMin, double& yMax) const override;
    double GetMinResY() const override;
    void Rewind(double x) override;
    bool GetNextXY(double& x, double& y, unsigned long limit, bool advance) override;
    void LockData() const override;
    void UnlockData() const override;
    bool GetPointArrays(PointArrays& arrays) const override;
    // Every X a number and none below the one before: columns are then
    // found by search instead of point by point.
    bool IsXAscending() const;

private:
    // Points drawn and searched: vectors of unequal length (only
    // ReplaceData makes them) are read up to the shorter one.
    std::size_t PointCount() const { return std::min(xs_.size(), ys_.size()); }

    std::vector<double> xs_;
    std::vector<double> ys_;
    mutable std::recursive_mutex dataMutex_;
    unsigned long cursor_ = 0;
    plot::SeriesBounds bounds_;
    bool xAscending_ = true;
};

// Holds a series' data lock for a scope.
class mpFXYDataLocker {
public:
    explicit mpFXYDataLocker(const mpFXY* series);
    ~mpFXYDataLocker();
    mpFXYDataLocker(const mpFXYDataLocker&) = delete;
    mpFXYDataLocker& operator=(const mpFXYDataLocker&) = delete;

    // Unlocks now; the destructor then leaves the lock alone.
    void ForceUnlock();

private:
    const mpFXY* series_;
    bool locked_;
};

// The X axis: line, ticks, grid, labels in its label mode, title and the
// lock markers (plot::XTicks places them).
class mpScaleX : public mpLayer {
public:
    explicit mpScaleX(const wxString& name = wxEmptyString, bool grid = false);
    void Plot(wxDC& dc, mpWindow& window) override;
    void SetPlotMode(mpPlotMode mode) { mode_ = mode; }
    mpPlotMode GetPlotMode() const { return mode_; }
    wxString GetLabelFormat() const { return plot::XLabelFormat(mode_); }
    void PrintLabel(const double& value, int decimals, wxString& out) const;
    bool HasMinLockMarker() const { return flags[1]; }
    bool HasMaxLockMarker() const { return flags[2]; }

private:
    mpPlotMode mode_ = PLOT_MODE_MINUTES;
};

// The Y axis, as the X axis (plot::YTicks).
class mpScaleY : public mpLayer {
public:
    explicit mpScaleY(const wxString& name = wxEmptyString, bool grid = false);
    void Plot(wxDC& dc, mpWindow& window) override;
    void SetPlotMode(mpPlotMode mode) { mode_ = mode; }
    mpPlotMode GetPlotMode() const { return mode_; }
    wxString GetLabelFormat() const { return plot::YLabelFormat(mode_); }
    bool HasMinLockMarker() const { return flags[1]; }
    bool HasMaxLockMarker() const { return flags[2]; }

    // Ticks on whole numbers only.
    bool integerTicks = false;

private:
    mpPlotMode mode_ = PLOT_MODE_PLAIN;
};

// Every live plot window, in creation order, and the settings applied to
// all of them at once. GUI thread only.
class mpHandler {
public:
    static void Add(mpWindow* window);
    static void Remove(mpWindow* window);
    // Queues one deferred paint tick per window.
    static void Paint();
    // The series of that name in every window gets a solid pen of width 2.
    static void SetColour(const wxString& name, const wxColour& colour);
    static void EnableGridLines(bool x, bool y);
    static void SetColourTheme(Appearance theme);
    static void SetRendering(unsigned interval, bool threaded);
    static void SetHardwareAcceleration(GraphicsRenderer renderer, bool antialias);

    static std::vector<mpWindow*> m_windows;
};

class mpWindow : public wxWindow {
public:
    mpWindow(wxWindow* parent, int id, const wxString& name = wxEmptyString);
    ~mpWindow() override;

    // Layers; each operation holds the layer lock. Pointers handed out are
    // used after the lock is released: layers change on the GUI thread only.
    bool AddLayer(mpLayer* layer);
    bool DelLayer(mpLayer* layer, bool alsoDeleteObject);
    void DelAllLayers(bool alsoDeleteObjects);
    unsigned CountLayers() const;
    mpLayer* GetLayer(unsigned index) const;
    // Data series only, whatever the names of axes and boxes.
    mpLayer* GetLayerByName(const wxString& name) const;
    mpScaleX* GetLayerXAxis() const;
    mpScaleY* GetLayerYAxis() const;
    mpInfoLayer* IsInsideInfoLayer(wxPoint& point) const;
    bool HasInfoLayer() const { return infoLayerPresent_; }

    // Fits the view to all data (replaces the toolkit's sizing Fit).
    void Fit() override;
    void FitX(const double& xMin, const double& xMax);
    void FitY(const double& yMin, const double& yMax);
    // Refit one axis to what it shows now, re-applying its locks.
    void FitX();
    void FitY();
    bool GetBoundingBox(double& xMin, double& xMax, double& yMin, double& yMax);
    void UpdateViewBounds(bool x, bool y);
    void UpdateSize();
    void OnSizeChanged();
    void SetPosX(const double& x);
    void SetZoomX(const double& width);
    void SetPanX(const double& fraction);
    void ZoomIn(const wxPoint& point = wxDefaultPosition);
    void ZoomOut(const wxPoint& point = wxDefaultPosition);
    void ZoomRect(wxPoint first, wxPoint second);
    // The lock value is written by the caller (Locks()) before the call.
    void LockXAspectMin(bool lock);
    void LockXAspectMax(bool lock);
    void LockYAspectMin(bool lock);
    void LockYAspectMax(bool lock);
    void SetAutoScaleY(bool autoScale);
    bool GetAutoScaleY() const { return view_.autoScaleY; }
    void SetSmoothAutoScale(bool smooth) { smoothAutoScale_ = smooth; }
    bool GetSmoothAutoScale() const { return smoothAutoScale_; }
    void SetIconized(bool iconized) { iconized_ = iconized; }
    bool GetIconized() const { return iconized_; }
    void RefreshPlot() { redraw_ = true; }
    bool NeedsRedraw() const { return redraw_; }

    // One paint tick: refresh after a change and twice more; renders at most
    // once per render interval, on the GUI thread or the render thread.
    void Paint();
    // Renders all layers into the plot bitmap, which only ever grows.
    void CreatePlotBitmap();
    // Draws all layers on dc and collects the Y range auto-scaling fits to
    // at the next render.
    void Draw(wxDC& dc);
    // Recomputes the conversion factors and the font-derived bottom and
    // left margins, while flagged.
    void UpdateDipConv(wxDC& dc);
    void UseThread(bool threaded);
    bool IsThreaded() const { return threading_; }
    static bool IsThreadRenderingSupported();
    void SetRenderInterval(int milliseconds) { renderInterval_ = milliseconds; }
    void SetGraphicsRenderer(GraphicsRenderer renderer, bool antialias);
    wxGraphicsRenderer* GetGraphicsRenderer() const { return renderer_; }
    bool GetAntialiasing() const { return antialias_; }
    static std::vector<GraphicsRenderer> GetGraphicsRenderers();
    static GraphicsRenderer GetRendererEnumFromString(const wxString& name);
    static wxString GetRendererStringFromEmum(GraphicsRenderer renderer);

    void SetColourTheme(Appearance theme);
    Appearance GetColourTheme() const { return theme_; }
    const wxColour& GetPlotBackground() const { return background_; }
    const wxColour& GetPlotForeground() const { return foreground_; }
    const wxColour& GetGridColour() const { return gridColour_; }
    void OnSysColourChanged(wxSysColourChangedEvent& event);
    // The magnifier in the foreground colour, from the icon "zoom_cursor".
    void CreateZoomCursor();
    const wxImage& GetZoomCursorImage() const { return zoomCursorImage_; }
    const wxCursor& GetZoomCursor() const { return zoomCursor_; }

    // Export: the file name proposed for a Y axis name, and the writing of
    // an SVG file (by extension, in any case) or an image file.
    static wxString ExportFileName(const wxString& axisName);
    void SaveAs(const wxString& path);

    // A copy of the last render's pixels.
    wxBitmap GetPlotBitmap() const;
    // Whether the last render went to pixels the display shares.
    bool RendersToSharedPixels() const { return pixelsCurrent_; }
    // Thin lines of consecutive series are written together, each pixel
    // once (the default); off, each series' lines are written before the
    // next layer draws. Both show the same pixels.
    void SetHoldThinLines(bool hold) { holdThinLines_ = hold; }
    // Where the series of the current draw hold their thin lines.
    PlotSpanBatch& GetSpanBatch() { return spanBatch_; }
    bool IsDipConversionStale() const { return dipConversionStale_; }
    double GetDeviceToWindow() const { return deviceToWindow_; }
    double GetDipToDevice() const { return dipToDevice_; }
    // The device pixels of the plot area as the axes use them at the last
    // draw, text measured on dc.
    plot::AxisGeometry AxisGeometryFor(wxDC& dc, int penWidth) const;
    // Writes an axis text as dc.DrawRotatedText would; renders into the
    // window's own pixels copy it from a stamp where they can.
    void WriteAxisText(wxDC& dc, const wxString& text, int x, int y, double angle = 0);
    // Draws an axis line with the DC's pen, pen; renders into the window's
    // own pixels set the pixels of a thin, level or upright one straight.
    void DrawAxisLine(wxDC& dc, const wxPen& pen, wxPoint from, wxPoint to);
    // The view the layers draw from: during a draw the copy taken at its
    // start, otherwise the view itself.
    const plot::PlotView& GetDrawView() const { return drawing_ ? drawView_ : view_; }
    std::recursive_mutex& ViewMutex() const { return viewMutex_; }

    // What the pacing did; the tests and the benchmark read it.
    struct RenderStats {
        unsigned long ticks = 0;
        unsigned long refreshes = 0;
        unsigned long paints = 0;
        // Paints that copied the whole bitmap to the screen; the others
        // copied only what the toolkit asked for.
        unsigned long fullCopies = 0;
        unsigned long renders = 0;
        unsigned long bitmapAllocations = 0;
        // Axis texts copied from their stamps.
        unsigned long stampedTexts = 0;
        // Axis lines whose pixels were set straight.
        unsigned long axisLinesSet = 0;
    };
    RenderStats GetRenderStats() const;

    // Test seam: the render thread runs even where the toolkit cannot
    // render off the GUI thread, with this call in place of the render and
    // slices that do not sleep. The view passed is the copy the render
    // would draw.
    using ThreadRenderCall = std::function<void(bool sizeChanged, const plot::PlotView& view)>;
    void SetRenderThreadTestCall(ThreadRenderCall call) { threadTestCall_ = std::move(call); }
    BitmapThread* GetRenderThread() const { return thread_.get(); }
    // Runs on the render thread: refit after a resize, copy the view,
    // render; answers the milliseconds taken.
    int RenderOnThread(bool sizeChanged);
    bool HasRenderThreadTestCall() const { return static_cast<bool>(threadTestCall_); }

    void SetMargins(int top, int right, int bottom, int left);
    void GetMargins(int& top, int& right, int& bottom, int& left) const;
    // Margins as used: 0 for an axis whose margins leave no room.
    int GetMarginTop() const { return view_.UsedMarginTop(); }
    int GetMarginBottom() const { return view_.UsedMarginBottom(); }
    int GetMarginLeft() const { return view_.UsedMarginLeft(); }
    int GetMarginRight() const { return view_.UsedMarginRight(); }

    int DcToWin(int value) const { return static_cast<int>(value * deviceToWindow_); }
    int WinToDc(int value) const { return static_cast<int>(value * windowToDevice_); }
    int DipToDc(int value) const { return static_cast<int>(value * dipToDevice_); }
    double GetWindowToDevice() const { return windowToDevice_; }

    // The lock flags and lock values of the four axis ends.
    plot::AxisLocks& Locks() { return view_.locks; }
    const plot::AxisLocks& Locks() const { return view_.locks; }
    const plot::PlotView& GetView() const { return view_; }
    bool IsFitted() const { return view_.fitted; }
    int GetRenderInterval() const { return renderInterval_; }

    wxMenu& GetContextMenu() { return menu_; }
    int GetLockXMenuId() const { return lockXMenuId_; }
    int GetLockYMenuId() const { return lockYMenuId_; }
    int GetAutoScaleMenuId() const { return autoScaleMenuId_; }
    const std::shared_ptr<MinMaxPopup>& GetMinMaxPopup() const { return popup_; }

    void SetPlotCursor(wxStockCursor cursor);
    wxStockCursor GetPlotCursor() const { return currentCursor_; }

    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnDPIChange(wxDPIChangedEvent& event);
    void OnMouseLeftDown(wxMouseEvent& event);
    void OnMouseLeftRelease(wxMouseEvent& event);
    void OnMouseRightDown(wxMouseEvent& event);
    void OnMouseRightRelease(wxMouseEvent& event);
    void OnMouseMove(wxMouseEvent& event);
    void OnMouseCapureLost(wxMouseCaptureLostEvent& event);
    void OnFit(wxCommandEvent& event);
    void OnZoomIn(wxCommandEvent& event);
    void OnZoomOut(wxCommandEvent& event);
    void OnLockXAspect(wxCommandEvent& event);
    void OnLockYAspect(wxCommandEvent& event);
    void OnAutoScale(wxCommandEvent& event);
    void OnSaveSVG(wxCommandEvent& event);

private:
    void BuildMenu();
    void BindEvents();
    bool IsIconizedNow() const;
    void StopRenderThread();
    // Whether the next paint must copy the whole bitmap: a new one to show,
    // or the zoom rectangle to move.
    bool NextPaintChangesPixels() const;
    // Notes what a paint copied; a new bitmap copied in part is shown whole
    // at another paint.
    void NotePaintCopied(bool whole);
    void PaintZoomFeedback(wxDC& dc);
    // Whether the next render goes to the pixels the display shares.
    bool UseSharedPixels() const;
    // Renders into the shared pixels; they only grow, like the bitmap.
    // False when they cannot be made.
    bool RenderToPixels(wxSize size);
    void DrawWithExportFont(wxDC& dc);
    void UpdateLockMarks(bool xAxis);
    mpLayer* FirstLayerOf(mpLayerKind kind) const;
    // Sets one end's lock of the axis, then marks and fits that axis.
    void SetAxisLock(bool plot::AxisLocks::*end, bool lock, bool xAxis);
    void ZoomAt(const wxPoint& point, bool zoomIn);
    void UnlockAll();
    void ShowMinMaxPopup(bool xAxis);
    bool InsideWindow(const wxPoint& point) const;

    std::deque<mpLayer*> layers_;
    bool infoLayerPresent_ = false;
    mutable std::recursive_mutex layerMutex_;

    // Guards the view against the render thread; held briefly, never for
    // a whole render.
    mutable std::recursive_mutex viewMutex_;
    plot::PlotView view_;
    plot::PlotView drawView_;
    std::atomic<bool> drawing_{false};
    bool smoothAutoScale_ = true;

    double deviceToWindow_ = 1;
    double windowToDevice_ = 1;
    double dipToDevice_ = 1;
    // Recompute the factors and font margins at the next draw.
    std::atomic<bool> dipConversionStale_{true};

    bool leftDrag_ = false;
    bool rightPanned_ = false;
    wxPoint dragStart_;
    wxPoint lastRightPoint_;
    mpInfoLayer* movingInfo_ = nullptr;
    wxPoint movingInfoStart_;
    wxStockCursor currentCursor_ = wxCURSOR_ARROW;

    wxMenu menu_;
    int lockXMenuId_ = wxID_NONE;
    int lockYMenuId_ = wxID_NONE;
    int autoScaleMenuId_ = wxID_NONE;
    std::shared_ptr<MinMaxPopup> popup_;

    std::atomic<bool> sizeChanged_{false};
    std::atomic<bool> redraw_{true};
    bool sizeKnown_ = false;
    bool iconized_ = false;
    std::atomic<int> renderInterval_{200};
    int paintCounter_ = 0;
    int extraRefreshes_ = 0;
    // The size the render thread applies after a resize, read on the GUI
    // thread (guarded by the view lock).
    wxSize pendingSize_;
    double dpiScale_ = 1;

    bool antialias_ = false;
    wxGraphicsRenderer* renderer_ = nullptr;
    Appearance theme_ = APPEARANCE_SYSTEM;
    wxColour background_{255, 255, 255};
    wxColour foreground_{0, 0, 0};
    wxColour gridColour_{235, 235, 235};
    wxCursor zoomCursor_;
    wxImage zoomCursorImage_;

    std::atomic<bool> threading_{false};
    std::shared_ptr<BitmapThread> thread_;
    ThreadRenderCall threadTestCall_;
    // Guards the plot bitmap and the display copy.
    mutable std::recursive_mutex bitmapMutex_;
    wxBitmap plotBitmap_;
    wxBitmap displayBitmap_;
    // Where the window paints without a render thread at scale 1: the last
    // render is there when pixelsCurrent_ is set.
    PlotPixels pixels_;
    bool pixelsCurrent_ = false;
    // Guarded by bitmapMutex_ like the draws that fill it.
    PlotSpanBatch spanBatch_;
    bool holdThinLines_ = true;
    bool sharingUnavailable_ = false;
    // Set while rendering to the shared pixels (GUI thread only): text
    // sizes measured by the axes are kept, for the font they were measured
    // in, and the axes' texts are stamped.
    bool drawingOwnPixels_ = false;
    PlotTextStamps textStamps_;
    mutable PlotTextSizes textExtents_;
    mutable wxFont textExtentsFont_;
    // During a paint: the surface the paint draws on, which new pixels are
    // made like.
    _cairo_surface* paintTarget_ = nullptr;
    // Counts the bitmaps rendered for the screen; the paint that copies one
    // whole notes its number (GUI thread).
    std::atomic<unsigned long> bitmapVersion_{0};
    unsigned long copiedVersion_ = ~0UL;
    mutable std::mutex statsMutex_;
    RenderStats stats_;
};
