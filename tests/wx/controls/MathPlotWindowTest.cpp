// The plot window under a display: layers, fits, zoom, pan, locks, the
// mouse and the context menu. No pixels are looked at.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include <wx/timer.h>
#include <wx/uiaction.h>

#include "PlotPopupFixture.h"

namespace {

using tavorin::test::PlotPopupTest;
using tavorin::test::PlotWindowTest;
using tavorin::test::PumpEvents;

// Drives a plot window the way a program and a user would, by direct calls, made-up mouse events
// and menu commands, then reads the outcome back from its view, locks, markers, cursor and menu.
// Two kinds of state meet in most cases: the view, which maps columns and rows to data values, and
// the locks, which pin single ends of an axis against a refit. GetView() and Locks() hand out live
// references, so a value needed for a later comparison has to be copied before the action.
// Commands go through ProcessEvent and take effect before it returns, while menus, focus and late
// destruction need PumpEvents.
constexpr double kWindowTolerance = 1e-9;

// The two lists pair up by index and must have the same length. The caller gets a bare pointer and
// passes it straight to AddLayer.
mpFXYVector* SeriesOf(const wxString& name, const std::vector<double>& xs, const std::vector<double>& ys)
{
    auto* series = new mpFXYVector(name);
    series->ReplaceData(xs, ys);
    return series;
}

// Watches the context menu: counts its openings and closes each with
// Escape, pressed as a user would once the menu holds the keyboard.
class MenuCloser : public wxTimer {
public:
    // The plot must outlive this object, because the destructor unbinds from it. As a local of a
    // test body it goes before the fixture tears the plot down.
    explicit MenuCloser(mpWindow* plot) : plot_(plot)
    {
        plot_->Bind(wxEVT_MENU_OPEN, &MenuCloser::OnOpen, this);
        plot_->Bind(wxEVT_MENU_CLOSE, &MenuCloser::OnClose, this);
    }
    // The bound handlers point at this object, so one left behind would let a later menu event
    // call into a destroyed timer. Unbind finds them only with the same event, method and object
    // as in Bind.
    ~MenuCloser() override
    {
        Stop();
        plot_->Unbind(wxEVT_MENU_OPEN, &MenuCloser::OnOpen, this);
        plot_->Unbind(wxEVT_MENU_CLOSE, &MenuCloser::OnClose, this);
    }

    // Read after PumpEvents, so that a menu that opens late is counted too.
    int openings = 0;

private:
    void OnOpen(wxMenuEvent& event)
    {
        ++openings;
        open_ = true;
        // Escape again now and then until the menu is gone: a first key
        // may come before the menu took the keyboard.
        Start(100);
        // Bind puts these handlers ahead of the plot's own event table; without Skip the plot
        // would never hear of its menu.
        event.Skip();
    }
    void OnClose(wxMenuEvent& event)
    {
        open_ = false;
        // An Escape sent after this point would land in whichever window has the keyboard next.
        Stop();
        event.Skip();
    }
    void Notify() override
    {
        // Guards against a tick that arrives when no menu is up. The simulator presses a real key,
        // which goes to whatever holds the focus and not to the plot in particular.
        if (open_) {
            wxUIActionSimulator().Char(WXK_ESCAPE);
        }
    }

    mpWindow* plot_;
    bool open_ = false;
};

// Layers go in mixed, as series, box, series, X axis and two Y axes, and must come out as axes,
// then series, then boxes. Names repeat across the kinds on purpose, so that a lookup by name
// which ignored the kind would find the wrong layer.
TEST_F(PlotWindowTest, LayersSortByKindAndKeepTheirOrderWithinOne)
{
    // A null layer is refused and takes no slot; the count further down is still 6.
    EXPECT_FALSE(plot->AddLayer(nullptr));
    auto* first = new mpFXYVector("first");
    auto* second = new mpFXYVector("second");
    auto* xAxis = new mpScaleX("first");
    auto* yAxis = new mpScaleY("second");
    auto* secondYAxis = new mpScaleY("y2");
    auto* box = new mpInfoLayer(wxRect(1, 1, 10, 10));
    box->name = "first";
    ASSERT_TRUE(plot->AddLayer(first));
    ASSERT_TRUE(plot->AddLayer(box));
    ASSERT_TRUE(plot->AddLayer(second));
    ASSERT_TRUE(plot->AddLayer(xAxis));
    ASSERT_TRUE(plot->AddLayer(yAxis));
    ASSERT_TRUE(plot->AddLayer(secondYAxis));

    const std::vector<mpLayer*> expected{xAxis, yAxis, secondYAxis, first, second, box};
    ASSERT_EQ(plot->CountLayers(), expected.size());
    for (unsigned index = 0; index < expected.size(); ++index) {
        EXPECT_EQ(plot->GetLayer(index), expected[index]) << index;
    }
    // The valid indices are 0 to 5, so 6 is the first one past the end and gives null instead of
    // reading beyond the list.
    EXPECT_EQ(plot->GetLayer(6), nullptr);
    EXPECT_EQ(plot->GetLayerXAxis(), xAxis);
    // With two Y axes in the plot, the one that comes first in the layer order is the answer.
    EXPECT_EQ(plot->GetLayerYAxis(), yAxis);

    // Series only, whatever axes and boxes are called.
    EXPECT_EQ(plot->GetLayerByName("first"), first);
    EXPECT_EQ(plot->GetLayerByName("second"), second);
    EXPECT_EQ(plot->GetLayerByName("y2"), nullptr);
    EXPECT_TRUE(plot->HasInfoLayer());
}

// The flag depends on what remains, not on what was removed: a legend counts as a box, so taking
// out the plain box leaves the flag set until the legend goes as well.
TEST_F(PlotWindowTest, RemovingTheLastBoxClearsTheInfoFlag)
{
    auto* box = new mpInfoLayer(wxRect(1, 1, 10, 10));
    auto* legend = new mpInfoLegend(wxRect(50, 50, 10, 10));
    auto* series = new mpFXYVector("s");
    plot->AddLayer(box);
    plot->AddLayer(legend);
    plot->AddLayer(series);
    EXPECT_TRUE(plot->HasInfoLayer());
    EXPECT_TRUE(plot->DelLayer(box, true));
    EXPECT_TRUE(plot->HasInfoLayer());
    EXPECT_TRUE(plot->DelLayer(legend, true));
    EXPECT_FALSE(plot->HasInfoLayer());
    // A layer that is no longer in the plot is reported with false, and the count stays at the one
    // series left.
    EXPECT_FALSE(plot->DelLayer(legend, false));
    EXPECT_EQ(plot->CountLayers(), 1u);
    plot->DelAllLayers(true);
    EXPECT_EQ(plot->CountLayers(), 0u);
}

TEST_F(PlotWindowTest, FitWithoutSeriesShowsTheSmallestRanges)
{
    // The order is top, right, bottom, left. The data area therefore runs from column 40 to kWidth
    // - 20 and from row 10 to kHeight - 30, and the four checks below read the values at exactly
    // these edges.
    plot->SetMargins(10, 20, 30, 40);
    plot->Fit();
    const plot::PlotView& view = plot->GetView();
    EXPECT_NEAR(view.XAtColumn(40), 0, kWindowTolerance);
    EXPECT_NEAR(view.XAtColumn(kWidth - 20), 0.01, kWindowTolerance);
    // Rows grow downwards, so the top row holds the largest value. With no data the Y range is 0.1
    // wide around 0, while X starts at 0 and is 0.01 wide.
    EXPECT_NEAR(view.YAtRow(10), 0.05, kWindowTolerance);
    EXPECT_NEAR(view.YAtRow(kHeight - 30), -0.05, kWindowTolerance);
    EXPECT_EQ(plot->GetMarginLeft(), 40);
    EXPECT_EQ(plot->GetMarginBottom(), 30);
}

// Each axis is judged by itself. Top and bottom ask for 150 + 150 = 300 pixels, which leaves no
// height for data, so both getters give 0; left and right need only 130 and keep their values.
// GetMargins still returns what was set, hence a top of 150.
TEST_F(PlotWindowTest, MarginGettersAreZeroForAnAxisWithoutRoom)
{
    plot->SetMargins(150, 60, 150, 70);
    EXPECT_EQ(plot->GetMarginLeft(), 70);
    EXPECT_EQ(plot->GetMarginRight(), 60);
    EXPECT_EQ(plot->GetMarginTop(), 0);
    EXPECT_EQ(plot->GetMarginBottom(), 0);
    int top = 0;
    int right = 0;
    int bottom = 0;
    int left = 0;
    plot->GetMargins(top, right, bottom, left);
    EXPECT_EQ(top, 150);
    EXPECT_EQ(left, 70);
}

TEST_F(PlotWindowTest, BoundingBoxTriplesTheResolutionWhileFitted)
{
    // Equal Y values have no spread of their own, so the smallest resolution of 0.1 is used.
    // Fitted, it counts three times: 0.3 around 5 gives 4.85 to 5.15.
    plot->AddLayer(SeriesOf("flat", {0, 1, 2}, {5, 5, 5}));
    plot->Fit();
    EXPECT_NEAR(plot->GetView().ShownY().min, 4.85, kWindowTolerance);
    EXPECT_NEAR(plot->GetView().ShownY().max, 5.15, kWindowTolerance);
    EXPECT_NEAR(plot->GetView().ShownX().max, 2, kWindowTolerance);

    // Zooming ends the fitted state. The resolution then counts once, and 0.1 around 5 gives 4.95
    // to 5.05 for the same data.
    plot->ZoomIn();
    double xMin = 0;
    double xMax = 0;
    double yMin = 0;
    double yMax = 0;
    EXPECT_TRUE(plot->GetBoundingBox(xMin, xMax, yMin, yMax));
    EXPECT_NEAR(yMin, 4.95, kWindowTolerance);
    EXPECT_NEAR(yMax, 5.05, kWindowTolerance);
    EXPECT_NEAR(plot->GetView().minResY, 0.1, kWindowTolerance);
}

TEST_F(PlotWindowTest, BoundingBoxWidensOverSeriesAndAppliesLocks)
{
    plot->AddLayer(SeriesOf("a", {0, 1, 2}, {0, 1, 2}));
    plot->AddLayer(SeriesOf("b", {-3, 1}, {10, 20}));
    // A series without points must add nothing to the box; counted in as a point at 0, it would go
    // unnoticed in X but still has no resolution to offer.
    plot->AddLayer(new mpFXYVector("empty"));
    double xMin = 0;
    double xMax = 0;
    double yMin = 0;
    double yMax = 0;
    EXPECT_TRUE(plot->GetBoundingBox(xMin, xMax, yMin, yMax));
    EXPECT_EQ(xMin, -3);
    EXPECT_EQ(xMax, 2);
    // Fitted, each series' resolution counts three times: 3 around 1 for
    // the first, 30 around 15 for the second.
    EXPECT_EQ(yMin, -0.5);
    // The first series covers -0.5 to 2.5 and the second 0 to 30; the box takes the lowest and the
    // highest of these ends.
    EXPECT_EQ(yMax, 30);
    // The smaller of the two tripled resolutions, 3 against 30, is the one kept.
    EXPECT_EQ(plot->GetView().minResY, 3);

    // Written straight into the locks, without LockYAspectMax and its refit, so the change shows
    // only when the box is next computed: 7 then replaces the 30 that the data gives.
    plot->Locks().yMaxValue = 7;
    plot->Locks().yMax = true;
    EXPECT_TRUE(plot->GetBoundingBox(xMin, xMax, yMin, yMax));
    EXPECT_EQ(yMax, 7);

    plot->DelAllLayers(true);
    // A marker value: -3 is still in xMin from the call before, and only a fresh number shows that
    // a failed call leaves its outputs alone. The 7 in yMax is left over in the same way.
    xMin = 42;
    EXPECT_FALSE(plot->GetBoundingBox(xMin, xMax, yMin, yMax));
    EXPECT_EQ(xMin, 42);
    EXPECT_EQ(yMax, 7);
}

TEST_F(PlotWindowTest, ScrollZoomAndPanFollowTheData)
{
    plot->SetMargins(10, 20, 30, 40);
    plot->AddLayer(SeriesOf("s", {0, 50, 100}, {0, 1, 2}));
    plot->Fit();

    const double rightEnd = plot->GetView().XAtColumn(kWidth - 20);
    // The right edge of the data area is the fixed point of this zoom, not its centre, so the
    // newest data stays in sight when X grows along a scroll.
    plot->SetZoomX(10);
    EXPECT_NEAR(plot->GetView().XAtColumn(kWidth - 20), rightEnd, kWindowTolerance);

    // The position refers to the right edge of the whole window, at column kWidth, and not to the
    // edge of the data area 20 pixels before it.
    plot->SetPosX(70);
    EXPECT_NEAR(plot->GetView().XAtColumn(kWidth), 70, kWindowTolerance);

    // The pan value places the view along the data, which runs from 0 to 100: 0 puts its start at
    // the left edge of the data area and 1 puts its end at the right edge.
    plot->SetPanX(0);
    EXPECT_NEAR(plot->GetView().XAtColumn(40), 0, kWindowTolerance);
    plot->SetPanX(1);
    EXPECT_NEAR(plot->GetView().XAtColumn(kWidth - 20), 100, kWindowTolerance);
}

TEST_F(PlotWindowTest, ZoomInKeepsTheCentre)
{
    plot->SetMargins(10, 20, 30, 40);
    plot->FitX(0, 10);
    plot->FitY(0, 10);

    const plot::PlotView& view = plot->GetView();
    // The centre is that of the data area, not of the window: 60 is the left and right margin
    // together, 40 the top and bottom one. wxDefaultPosition makes the zoom use this point.
    const int centreX = 40 + (kWidth - 60) / 2;
    const int centreY = 10 + (kHeight - 40) / 2;
    const double x = view.XAtColumn(centreX);
    const double y = view.YAtRow(centreY);
    plot->ZoomIn(wxDefaultPosition);

    EXPECT_NEAR(view.XAtColumn(centreX), x, kWindowTolerance);
    EXPECT_NEAR(view.YAtRow(centreY), y, kWindowTolerance);
    EXPECT_NEAR(view.ShownX().max - view.ShownX().min, 10 / 1.5, kWindowTolerance);
    EXPECT_NEAR(view.ShownY().max - view.ShownY().min, 10 / 1.5, kWindowTolerance);
    EXPECT_FALSE(plot->IsFitted());

    // One step is a factor of 1.5. The first zoom out undoes the zoom in and returns to a width of
    // 10, the second widens it to 15.
    plot->ZoomOut(wxDefaultPosition);
    plot->ZoomOut(wxDefaultPosition);
    EXPECT_NEAR(view.ShownX().max - view.ShownX().min, 10 * 1.5, kWindowTolerance);
    EXPECT_NEAR(view.ShownY().max - view.ShownY().min, 10 * 1.5, kWindowTolerance);
    EXPECT_NEAR(view.XAtColumn(centreX), x, kWindowTolerance);
    EXPECT_NEAR(view.YAtRow(centreY), y, kWindowTolerance);
}

TEST_F(PlotWindowTest, ZoomUnlocksTheEndsOneAfterTheOther)
{
    auto* xAxis = new mpScaleX("x");
    auto* yAxis = new mpScaleY("y");
    plot->AddLayer(xAxis);
    plot->AddLayer(yAxis);
    plot::AxisLocks& locks = plot->Locks();
    // The values go in before the ends are locked, because each lock call refits at once and would
    // otherwise use whatever value stood there.
    locks.xMinValue = 0;
    locks.xMaxValue = 10;
    locks.yMinValue = 0;
    locks.yMaxValue = 10;
    plot->LockXAspectMin(true);
    plot->LockXAspectMax(true);
    plot->LockYAspectMin(true);
    plot->LockYAspectMax(true);
    EXPECT_TRUE(xAxis->HasMinLockMarker() && xAxis->HasMaxLockMarker());
    EXPECT_TRUE(yAxis->HasMinLockMarker() && yAxis->HasMaxLockMarker());
    EXPECT_TRUE(plot->GetContextMenu().IsChecked(plot->GetLockXMenuId()));

    plot->ZoomIn(wxDefaultPosition);
    // A zoom cannot honour a held end, so it releases all four, and the markers and the menu's
    // check marks have to follow.
    EXPECT_FALSE(locks.xMin || locks.xMax || locks.yMin || locks.yMax);
    EXPECT_FALSE(xAxis->HasMinLockMarker() || xAxis->HasMaxLockMarker());
    EXPECT_FALSE(yAxis->HasMinLockMarker() || yAxis->HasMaxLockMarker());
    EXPECT_FALSE(plot->GetContextMenu().IsChecked(plot->GetLockXMenuId()));
    EXPECT_FALSE(plot->GetContextMenu().IsChecked(plot->GetLockYMenuId()));
    // Each unlock refits while the later ends are still held: the minimum
    // is freed at the zoomed value, the maximum stays where it was locked.
    const plot::PlotView& view = plot->GetView();
    // The zoom alone would show 5 ± 3.33, that is 1.67 to 8.33. Freeing the minimum refits while
    // the maximum is still locked at 10, which leaves 1.67 to 10.
    EXPECT_NEAR(view.ShownX().min, 5 - 5 / 1.5, kWindowTolerance);
    EXPECT_NEAR(view.ShownX().max, 10, kWindowTolerance);
    EXPECT_NEAR(view.ShownY().min, 5 - 5 / 1.5, kWindowTolerance);
    EXPECT_NEAR(view.ShownY().max, 10, kWindowTolerance);
}

TEST_F(PlotWindowTest, ShortLeftClickNeitherZoomsNorMoves)
{
    plot->FitX(0, 10);
    plot->FitY(0, 10);
    auto* box = new mpInfoLayer(wxRect(300, 200, 40, 40));
    plot->AddLayer(box);
    // A copy, since the reference taken after the click would otherwise be compared with itself.
    const plot::PlotView before = plot->GetView();

    // Two pixels each way is a click with an unsteady hand, not a rectangle. The box lies well
    // away from it, so the press does not pick up the box either.
    LeftDrag({100, 100}, {102, 98});
    const plot::PlotView& after = plot->GetView();
    EXPECT_EQ(after.posX, before.posX);
    EXPECT_EQ(after.scaleX, before.scaleX);
    EXPECT_EQ(after.posY, before.posY);
    EXPECT_EQ(after.scaleY, before.scaleY);
    EXPECT_TRUE(plot->IsFitted());
    EXPECT_EQ(plot->GetPlotCursor(), wxCURSOR_ARROW);
    EXPECT_FALSE(plot->HasCapture());
}

TEST_F(PlotWindowTest, LeftDragZoomsToTheRectangle)
{
    plot->FitX(0, 40);
    plot->FitY(0, 30);
    const plot::PlotView& view = plot->GetView();
    // The four edges are turned into data values before the drag, because view follows the zoom
    // and the same pixels mean other values afterwards.
    const double left = view.XAtColumn(100);
    const double right = view.XAtColumn(200);
    const double top = view.YAtRow(80);
    const double bottom = view.YAtRow(130);

    // Dragged from the lower right to the upper left, so the corners have to be sorted first. Row
    // 130 lies below row 80 and therefore gives the minimum of Y.
    LeftDrag({200, 130}, {100, 80});
    EXPECT_NEAR(view.ShownX().min, left, kWindowTolerance);
    EXPECT_NEAR(view.ShownX().max, right, kWindowTolerance);
    EXPECT_NEAR(view.ShownY().min, bottom, kWindowTolerance);
    EXPECT_NEAR(view.ShownY().max, top, kWindowTolerance);
    EXPECT_FALSE(plot->IsFitted());
}

TEST_F(PlotWindowTest, LeftDragOnABoxMovesTheBox)
{
    auto* box = new mpInfoLayer(wxRect(300, 200, 40, 40));
    plot->AddLayer(box);
    plot->FitX(0, 10);
    const double scale = plot->GetView().scaleX;

    SendMouse(wxEVT_LEFT_DOWN, {310, 210}, true, false);
    EXPECT_EQ(plot->GetPlotCursor(), wxCURSOR_SIZING);
    // The box moves by the way from the press, not to the mouse: 310 to 250 is -60, and 300 - 60 =
    // 240. The release counts as a last move: 260 is -50 from the press, which gives 250.
    SendMouse(wxEVT_MOTION, {250, 150}, true, false);
    EXPECT_EQ(box->GetPosition(), wxPoint(240, 140));
    SendMouse(wxEVT_LEFT_UP, {260, 160}, false, false);
    EXPECT_EQ(box->GetPosition(), wxPoint(250, 150));
    EXPECT_EQ(plot->GetView().scaleX, scale);

    // With no button held the cursor depends on what lies beneath it: (260, 160) is inside the box
    // at its new place, (10, 10) is not.
    SendMouse(wxEVT_MOTION, {260, 160}, false, false);
    EXPECT_EQ(plot->GetPlotCursor(), wxCURSOR_HAND);
    SendMouse(wxEVT_MOTION, {10, 10}, false, false);
    EXPECT_EQ(plot->GetPlotCursor(), wxCURSOR_ARROW);
}

TEST_F(PlotWindowTest, RightDragPansWithoutAMenu)
{
    // Should a menu open after all, it is counted and closed instead of holding up the test run.
    MenuCloser closer(plot);
    plot->FitX(0, 40);
    plot->FitY(0, 30);
    const plot::ValueRange shownX = plot->GetView().ShownX();
    const plot::ValueRange shownY = plot->GetView().ShownY();

    SendMouse(wxEVT_RIGHT_DOWN, {200, 150}, false, true);
    SendMouse(wxEVT_MOTION, {230, 160}, false, true);
    // Two moves, so that each one must add only its own part, 30 and then 20 pixels; adding the
    // full way from the press each time would shift X by 80.
    SendMouse(wxEVT_MOTION, {250, 170}, false, true);
    SendMouse(wxEVT_RIGHT_UP, {250, 170}, false, false);
    PumpEvents();

    // The data follows the hand: 50 pixels right and 20 down.
    const plot::PlotView& view = plot->GetView();
    EXPECT_NEAR(view.ShownX().min, shownX.min - 50 / view.scaleX, kWindowTolerance);
    EXPECT_NEAR(view.ShownY().max, shownY.max + 20 / view.scaleY, kWindowTolerance);
    // The range behind the view moves along with what is shown.
    EXPECT_NEAR(view.viewX.min, shownX.min - 50 / view.scaleX, kWindowTolerance);
    EXPECT_EQ(closer.openings, 0);
    EXPECT_EQ(plot->GetPlotCursor(), wxCURSOR_ARROW);
}

TEST_F(PlotWindowTest, RightClickOpensTheMenu)
{
    MenuCloser closer(plot);
    SendMouse(wxEVT_RIGHT_DOWN, {200, 150}, false, true);
    SendMouse(wxEVT_RIGHT_UP, {200, 150}, false, false);
    PumpEvents();
    EXPECT_EQ(closer.openings, 1);

    wxMenu& menu = plot->GetContextMenu();
    const std::vector<wxString> expected{"Fit",          "Zoom In",           "Zoom Out",      "Lock X-axis...",
                                         "Lock Y-axis...", "Auto-Scale Y-axis", "Save as SVG..."};
    ASSERT_EQ(menu.GetMenuItemCount(), expected.size());
    for (std::size_t index = 0; index < expected.size(); ++index) {
        // GetItemLabelText drops mnemonics and shortcuts, so the plain words can be compared.
        EXPECT_EQ(menu.FindItemByPosition(index)->GetItemLabelText(), expected[index]);
    }
    // Without an X axis there is nothing to lock.
    EXPECT_FALSE(menu.IsEnabled(plot->GetLockXMenuId()));
    EXPECT_TRUE(menu.IsChecked(plot->GetAutoScaleMenuId()));
}

TEST_F(PlotWindowTest, LockXIsOfferedForPlainAndDecibelAxesOnly)
{
    MenuCloser closer(plot);
    auto* xAxis = new mpScaleX("x");
    plot->AddLayer(xAxis);
    // Turned off here so that the loop can show that opening the menu does not tick the item
    // again.
    plot->SetAutoScaleY(false);
    const struct {
        mpPlotMode mode;
        bool offered;
    } cases[] = {{PLOT_MODE_PLAIN, true},     {PLOT_MODE_DECIBEL, true}, {PLOT_MODE_SECONDS, false},
                 {PLOT_MODE_MINUTES, false}, {PLOT_MODE_ELAPSED, false}, {PLOT_MODE_CLOCK, false}};
    for (const auto& c : cases) {
        // The mode changes after the axis has joined the plot, so the item must be enabled or
        // disabled anew on each right click and not once when the menu is built.
        xAxis->SetPlotMode(c.mode);
        SendMouse(wxEVT_RIGHT_DOWN, {200, 150}, false, true);
        SendMouse(wxEVT_RIGHT_UP, {200, 150}, false, false);
        EXPECT_EQ(plot->GetContextMenu().IsEnabled(plot->GetLockXMenuId()), c.offered) << c.mode;
        EXPECT_FALSE(plot->GetContextMenu().IsChecked(plot->GetAutoScaleMenuId()));
    }
    PumpEvents();
    EXPECT_EQ(closer.openings, 6);
}

TEST_F(PlotWindowTest, MenuItemsZoomAboutTheMenusPoint)
{
    MenuCloser closer(plot);
    plot->FitX(0, 40);
    plot->FitY(0, 30);
    SendMouse(wxEVT_RIGHT_DOWN, {100, 60}, false, true);
    SendMouse(wxEVT_RIGHT_UP, {100, 60}, false, false);
    // Read after the menu has gone: the plot has to remember where the menu was opened, since the
    // command itself carries no position.
    const double x = plot->GetView().XAtColumn(100);
    const double y = plot->GetView().YAtRow(60);

    wxCommandEvent zoomIn(wxEVT_MENU, plot->GetContextMenu().FindItemByPosition(1)->GetId());
    plot->GetEventHandler()->ProcessEvent(zoomIn);
    EXPECT_NEAR(plot->GetView().XAtColumn(100), x, kWindowTolerance);
    EXPECT_NEAR(plot->GetView().YAtRow(60), y, kWindowTolerance);
    EXPECT_NEAR(plot->GetView().ShownX().max - plot->GetView().ShownX().min, 40 / 1.5, kWindowTolerance);

    wxCommandEvent fit(wxEVT_MENU, plot->GetContextMenu().FindItemByPosition(0)->GetId());
    plot->GetEventHandler()->ProcessEvent(fit);
    EXPECT_TRUE(plot->IsFitted());

    wxCommandEvent autoScale(wxEVT_MENU, plot->GetAutoScaleMenuId());
    // A check item reports its new state in the event's integer, so 0 stands for an item just
    // unticked.
    autoScale.SetInt(0);
    plot->GetEventHandler()->ProcessEvent(autoScale);
    EXPECT_FALSE(plot->GetAutoScaleY());
    EXPECT_FALSE(plot->GetContextMenu().IsChecked(plot->GetAutoScaleMenuId()));
}

TEST_F(PlotPopupTest, LockYOpensOnePopupCentredAndFilled)
{
    // The argument picks the axis: false for Y, true for X.
    OpenLock(false);
    const std::shared_ptr<MinMaxPopup> popup = plot->GetMinMaxPopup();
    ASSERT_TRUE(popup);
    EXPECT_EQ(popup->GetParent(), plot);
    EXPECT_TRUE(popup->IsShown());
    EXPECT_EQ(popup->GetTitle(), "Y-Axis Range");
    EXPECT_FALSE(Box("minmax_min_enable").GetValue());
    EXPECT_EQ(Field("minmax_min").GetValue(), "-2.00");
    EXPECT_FALSE(Box("minmax_max_enable").GetValue());
    EXPECT_EQ(Field("minmax_max").GetValue(), "2.00");
    const wxRect popupRect = popup->GetScreenRect();
    const wxRect plotRect = plot->GetScreenRect();
    // Halving whole pixel sizes can be off by one, hence the tolerance of 1.
    EXPECT_NEAR(popupRect.x + popupRect.width / 2, plotRect.x + plotRect.width / 2, 1);
    EXPECT_NEAR(popupRect.y + popupRect.height / 2, plotRect.y + plotRect.height / 2, 1);
    const wxWindow* focus = wxWindow::FindFocus();
    // The focus may sit in a text field or check box, so the search climbs through the parents
    // until it meets the popup or runs out of windows.
    while (focus != nullptr && focus != popup.get()) {
        focus = focus->GetParent();
    }
    EXPECT_EQ(focus, popup.get()) << "the popup or one of its controls";

    wxCommandEvent lockX(wxEVT_MENU, plot->GetLockXMenuId());
    plot->GetEventHandler()->ProcessEvent(lockX);
    // A second lock command must reuse the open popup: it turns to the other axis, with new title
    // and numbers, instead of a second window appearing.
    EXPECT_EQ(plot->GetMinMaxPopup(), popup);
    EXPECT_EQ(popup->GetTitle(), "X-Axis Range");
    EXPECT_EQ(Field("minmax_min").GetValue(), "0.00");
    EXPECT_EQ(Field("minmax_max").GetValue(), "10.00");
}

TEST_F(PlotWindowTest, LockingTheYMinimumMarksAndRefits)
{
    auto* yAxis = new mpScaleY("y");
    plot->AddLayer(yAxis);
    plot->FitY(0, 10);
    plot->Locks().yMinValue = -1;
    plot->LockYAspectMin(true);
    // One locked end is enough to tick the menu item of the axis.
    EXPECT_TRUE(plot->GetContextMenu().IsChecked(plot->GetLockYMenuId()));
    EXPECT_TRUE(yAxis->HasMinLockMarker());
    EXPECT_FALSE(yAxis->HasMaxLockMarker());
    // Only the locked end moves, from 0 to -1; the free maximum keeps the 10 it was fitted to.
    EXPECT_NEAR(plot->GetView().ShownY().min, -1, kWindowTolerance);
    EXPECT_NEAR(plot->GetView().ShownY().max, 10, kWindowTolerance);
}

TEST_F(PlotPopupTest, PopupApplyWritesTheLocksOfItsAxis)
{
    // The axis layer carries the lock markers, so it has to be there before the popup writes the
    // locks.
    plot->AddLayer(new mpScaleX("x"));
    plot->FitX(0, 100);
    OpenLock(true);
    SetEnd("min", true, "20");
    SetEnd("max", true, "30");
    Apply();
    EXPECT_TRUE(plot->Locks().xMin && plot->Locks().xMax);
    EXPECT_NEAR(plot->GetView().ShownX().min, 20, kWindowTolerance);
    EXPECT_NEAR(plot->GetView().ShownX().max, 30, kWindowTolerance);
    EXPECT_TRUE(plot->GetLayerXAxis()->HasMaxLockMarker());
    EXPECT_FALSE(plot->Locks().yMin);
}

TEST_F(PlotPopupTest, PlotWithAnOpenPopupIsDestroyedCleanly)
{
    wxCommandEvent lockY(wxEVT_MENU, plot->GetLockYMenuId());
    plot->GetEventHandler()->ProcessEvent(lockY);
    PumpEvents();
    ASSERT_TRUE(plot->GetMinMaxPopup());
    // The popup is a child of the plot and goes down with it while still open. The pump afterwards
    // delivers whatever is queued, which must no longer reach either of them.
    EXPECT_TRUE(plot->Destroy());
    plot = nullptr;
    PumpEvents();
}

TEST_F(PlotPopupTest, FrameWithAPlotWithAnOpenPopupIsDestroyedCleanly)
{
    wxCommandEvent lockY(wxEVT_MENU, plot->GetLockYMenuId());
    plot->GetEventHandler()->ProcessEvent(lockY);
    PumpEvents();
    ASSERT_TRUE(plot->GetMinMaxPopup());
    // A top-level window is only marked by Destroy and deleted later from the event loop, so here
    // the plot and its popup really go during the pump.
    frame->Destroy();
    frame = nullptr;
    PumpEvents();
}

TEST_F(PlotWindowTest, CaptureLostEndsTheDrag)
{
    plot->FitX(0, 10);
    SendMouse(wxEVT_LEFT_DOWN, {100, 100}, true, false);
    EXPECT_TRUE(plot->HasCapture());
    EXPECT_EQ(plot->GetPlotCursor(), wxCURSOR_MAGNIFIER);
    // As the system takes it: the capture goes first, then the window hears.
    plot->ReleaseMouse();
    wxMouseCaptureLostEvent lost(plot->GetId());
    lost.SetEventObject(plot);
    // The handler must take this event: wxWidgets requires it of a window that captures the mouse.
    EXPECT_TRUE(plot->GetEventHandler()->ProcessEvent(lost));
    EXPECT_EQ(plot->GetPlotCursor(), wxCURSOR_ARROW);

    // The release that follows zooms nothing.
    const double scale = plot->GetView().scaleX;
    // If the drag were still on, this release would close a rectangle of 100 by 100 pixels and
    // zoom to it.
    SendMouse(wxEVT_LEFT_UP, {200, 200}, false, false);
    EXPECT_EQ(plot->GetView().scaleX, scale);
    EXPECT_TRUE(plot->IsFitted());
}

TEST_F(PlotWindowTest, WindowsJoinAndLeaveTheRegistry)
{
    EXPECT_EQ(std::count(mpHandler::m_windows.begin(), mpHandler::m_windows.end(), plot), 1);
    auto* second = new mpWindow(plot->GetParent(), wxID_ANY);
    EXPECT_EQ(mpHandler::m_windows.back(), second);
    // A child window is deleted at once by Destroy, so the registry can be checked without a pump.
    // An entry left behind would point at a dead window.
    second->Destroy();
    EXPECT_EQ(std::count(mpHandler::m_windows.begin(), mpHandler::m_windows.end(), second), 0);
}

}  // namespace
