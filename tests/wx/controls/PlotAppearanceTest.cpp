// Colour themes, the zoom cursor, the conversion factors and the renderers,
// looked at in the pixels of the rendered plot bitmap.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <wx/dcmemory.h>
#include <wx/image.h>

#include "PlotWindowFixture.h"
#include "support/TempDir.h"
#include "wx/frame/TavorinStudio.h"
#include "wx/support/BuildPaths.h"

// POSIX leaves this declaration to the program. It stands outside the unnamed namespace, where it
// would name a different variable.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using tavorin::test::PlotWindowTest;

// Lines may be anti-aliased: a channel may be this far off.
constexpr int kColourTolerance = 10;

::testing::AssertionResult ColourNear(const wxImage& image, int x, int y, const wxColour& expected)
{
    // Kept as int for the message below: wxImage returns unsigned char, which a stream would write
    // as a character instead of a number.
    const int red = image.GetRed(x, y);
    const int green = image.GetGreen(x, y);
    const int blue = image.GetBlue(x, y);
    if (std::abs(red - expected.Red()) <= kColourTolerance && std::abs(green - expected.Green()) <= kColourTolerance &&
        std::abs(blue - expected.Blue()) <= kColourTolerance) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is (" << red << ", " << green << ", "
                                         << blue << "), expected " << expected.GetAsString(wxC2S_CSS_SYNTAX);
}

// Plots a flat series over fixed ranges of 0 to 10 on both axes, so that a test can work out which
// device row shows the background, a grid line or the series, and then compare the colour found
// there.
class PlotAppearance : public PlotWindowTest {
protected:
    void SetUp() override
    {
        PlotWindowTest::SetUp();
        // A skip or a fatal failure ends only the base SetUp, so it has to be asked for here
        // before the plot is used.
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        auto* yAxis = new mpScaleY("volts", true);
        plot->AddLayer(yAxis);
        plot->AddLayer(new mpScaleX("time", false));
        series = new mpFXYVector("7");
        // Two points of equal value draw one level line from X 0 to 10, so every column between
        // them shows the series on the same row.
        series->ReplaceData(std::vector<double>{0, 10}, std::vector<double>{kSeriesValue, kSeriesValue});
        plot->AddLayer(series);
        // With automatic Y scaling off, the range given to FitY below is the one that stays in
        // force.
        plot->SetAutoScaleY(false);
        // The first draw sets the font margins; the fit then uses them.
        plot->CreatePlotBitmap();
        plot->FitX(0, 10);
        plot->FitY(0, 10);
    }

    // The device row of a grid line inside the plot area, and of the series.
    struct Rows {
        // -1 means that no fitting grid line was found; callers that need one compare it with the
        // top of the plot area.
        int grid = -1;
        int series = -1;
        plot::AxisGeometry geometry;
    };
    // Works the rows out from the plot's present view, not from the picture, so the view must not
    // change between the draw and this call.
    Rows FindRows()
    {
        Rows rows;
        const plot::PlotView& view = plot->GetView();
        rows.geometry = plot::GeometryOf(view, plot->GetWindowToDevice(), plot->GetDipToDevice(),
                                         plot->GetDeviceToWindow(), 1, nullptr);
        const plot::AxisTicks ticks = plot::YTicks(view, PLOT_MODE_PLAIN, rows.geometry, view.locks, "", false);
        for (const plot::Tick& tick : ticks.ticks) {
            // Zero is passed over to stay off the axis, and the limit of 6.3 keeps the line a full
            // unit away from the series at 7.3, so that neither covers the other's pixels.
            if (tick.grid && tick.value > 0 && tick.value < kSeriesValue - 1) {
                rows.grid = tick.position;
                break;
            }
        }
        // posY is the value at device row 0 and scaleY the pixels per unit: with posY 10 and
        // scaleY 50 the series would lie on row (10 - 7.3) * 50 = 135.
        rows.series = static_cast<int>(std::round((view.posY - kSeriesValue) * view.scaleY));
        return rows;
    }

    // Not a whole number, so a grid line on a whole value cannot coincide with the series.
    static constexpr double kSeriesValue = 7.3;
    mpFXYVector* series = nullptr;
};

TEST_F(PlotAppearance, ThemesColourBackgroundAxesGridAndSeries)
{
    struct Case {
        int theme;
        wxColour background;
        wxColour foreground;
        wxColour grid;
    };
    const Case cases[] = {
        {1, *wxWHITE, *wxBLACK, wxColour(235, 235, 235)},
        {2, *wxBLACK, *wxWHITE, wxColour(80, 80, 80)},
        // Any other value is dark.
        {7, *wxBLACK, *wxWHITE, wxColour(80, 80, 80)},
    };
    const wxColour seriesColour(200, 40, 20);
    // The colour is looked up by the series' name, here "7", the name the fixture gave it.
    mpHandler::SetColour("7", seriesColour);
    for (const Case& c : cases) {
        mpHandler::SetColourTheme(static_cast<Appearance>(c.theme));
        // Changing the theme only marks the plot for redrawing; the picture follows with the next
        // CreatePlotBitmap, so the flag is read before that call.
        EXPECT_TRUE(plot->NeedsRedraw());
        plot->CreatePlotBitmap();
        const wxImage image = plot->GetPlotBitmap().ConvertToImage();
        const Rows rows = FindRows();
        // Stops here when no grid line was found, as -1 would send the pixel lookups below to
        // wrong rows.
        ASSERT_GE(rows.grid, rows.geometry.top) << c.theme;
        // Two pixels left of the plot area lies the axis line; the column half way across the area
        // meets only background, grid and series.
        const int axisColumn = rows.geometry.left - 2;
        const int inside = (rows.geometry.left + rows.geometry.right) / 2;
        // The first sample is in the margin, the second inside the plot area, three rows below the
        // grid line and so clear of it: both parts must take the theme's background.
        EXPECT_TRUE(ColourNear(image, 2, 2, c.background)) << c.theme;
        EXPECT_TRUE(ColourNear(image, inside, rows.grid + 3, c.background)) << c.theme;
        EXPECT_TRUE(ColourNear(image, axisColumn, rows.grid + 3, c.foreground)) << c.theme;
        EXPECT_TRUE(ColourNear(image, inside, rows.grid, c.grid)) << c.theme;
        // The 2-pixel line covers the row above its centre and its own.
        EXPECT_TRUE(ColourNear(image, inside, rows.series, seriesColour) ||
                    ColourNear(image, inside, rows.series - 1, seriesColour))
            << c.theme;
        EXPECT_EQ(plot->GetBackgroundColour(), c.background);
        EXPECT_EQ(plot->GetForegroundColour(), c.foreground);
    }
}

// Theme 0 follows the system; TAVORIN_EXPECT_DARK, set by the test below
// for a run of its own under a chosen toolkit theme, says what it must find.
TEST_F(PlotAppearance, FollowingTheSystemTakesItsGridFromItsBackground)
{
    // Unset in an ordinary run, where the test can only ask that the grid agrees with whatever
    // background the system gives.
    const char* expectDark = std::getenv("TAVORIN_EXPECT_DARK");
    if (expectDark != nullptr) {
        EXPECT_EQ(TavorinStudio::IsUsingDarkBackground(), std::string(expectDark) == "1");
    }
    plot->SetColourTheme(APPEARANCE_SYSTEM);
    const wxColour grid = TavorinStudio::IsUsingDarkBackground() ? wxColour(80, 80, 80) : wxColour(235, 235, 235);
    EXPECT_EQ(plot->GetGridColour(), grid);
    plot->CreatePlotBitmap();
    const wxImage image = plot->GetPlotBitmap().ConvertToImage();
    const Rows rows = FindRows();
    EXPECT_TRUE(ColourNear(image, (rows.geometry.left + rows.geometry.right) / 2, rows.grid, grid));
}

// Starts this same executable again with only the test above selected and the given GTK theme in
// its environment. A process of its own is needed because the toolkit takes up GTK_THEME when it
// starts. Returns the exit code, 0 if the test passed, or -1 if the child did not start or did not
// exit normally.
int RunSelfWithTheme(const char* gtkTheme, const char* expectDark)
{
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        // Old values of the two variables are left out so that each name occurs once. The GTEST_
        // settings of the outer run go too: sharding, for one, could leave the child with no test
        // to run and an exit code of 0.
        if (text.rfind("GTK_THEME=", 0) != 0 && text.rfind("TAVORIN_EXPECT_DARK=", 0) != 0 &&
            text.rfind("GTEST_", 0) != 0) {
            environment.push_back(text);
        }
    }
    environment.push_back(std::string("GTK_THEME=") + gtkTheme);
    environment.push_back(std::string("TAVORIN_EXPECT_DARK=") + expectDark);
    // These pointers lead into the strings of environment, so they are collected only after the
    // last push_back, which could move the strings. posix_spawn finds the end of the list by the
    // null pointer.
    std::vector<char*> envp;
    for (std::string& text : environment) {
        envp.push_back(text.data());
    }
    envp.push_back(nullptr);
    // On Linux this link names the running executable, so the path need not be passed in from
    // main.
    std::string program = fs::read_symlink("/proc/self/exe").string();
    std::string filter = "--gtest_filter=PlotAppearance.FollowingTheSystemTakesItsGridFromItsBackground";
    char* argv[] = {program.data(), filter.data(), nullptr};
    pid_t child = 0;
    // posix_spawn reports failure by returning an error number, not -1, hence the comparison with
    // 0.
    if (posix_spawn(&child, program.c_str(), nullptr, nullptr, argv, envp.data()) != 0) {
        return -1;
    }
    int status = 0;
    waitpid(child, &status, 0);
    // The exit code has a meaning only after a normal exit; a child ended by a signal counts as
    // -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(PlotAppearance, ADarkToolkitThemeGivesTheDarkGrid)
{
    // The child run has this variable set, so a run started that way never starts further runs.
    if (std::getenv("TAVORIN_EXPECT_DARK") != nullptr) {
        GTEST_SKIP() << "already the child run";
    }
    // Both themes are tried, since one alone would also pass if the background were always
    // reported the same way.
    EXPECT_EQ(RunSelfWithTheme("Adwaita:dark", "1"), 0);
    EXPECT_EQ(RunSelfWithTheme("Adwaita", "0"), 0);
}

TEST_F(PlotAppearance, ZoomCursorIsTheMagnifierInTheForegroundColour)
{
    // The icon loader finds "images/zoom_cursor.png" below the resource
    // place, which the first lookup of the process fixes.
    // An earlier test's failed lookup of the icon stays cached otherwise.
    TavorinStudio::ClearIconCache();
    tavorin::test::TempDir working(true);
    fs::create_directories(working.Path() / "resource" / "images");
    // The place is asked for, not assumed to be the directory just made: if an earlier lookup has
    // fixed another one, the icon must be put there.
    const fs::path images = fs::path(TavorinStudio::GetResourceDir().ToStdString()) / "images";
    fs::create_directories(images);
    // Without overwrite_existing the copy would fail on an icon left there by an earlier run.
    fs::copy_file(fs::path(studio::test::SourcePath("")) / "resources" / "zoom_cursor.png",
                  images / "zoom_cursor.png", fs::copy_options::overwrite_existing);
    if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr) {
        wxImage::AddHandler(new wxPNGHandler);
    }

    struct Case {
        Appearance theme;
        wxColour colour;
    };
    for (const Case& c : {Case{APPEARANCE_LIGHT, *wxBLACK}, Case{APPEARANCE_DARK, *wxWHITE}}) {
        plot->SetColourTheme(c.theme);
        // A change of theme discards the coloured cursor, and it is made anew only when the
        // magnifier is next chosen.
        EXPECT_FALSE(plot->GetZoomCursor().IsOk());
        // The second round starts with the magnifier still chosen; going through the arrow makes
        // the next call a real change.
        plot->SetPlotCursor(wxCURSOR_ARROW);
        plot->SetPlotCursor(wxCURSOR_MAGNIFIER);
        ASSERT_TRUE(plot->GetZoomCursor().IsOk());
        const wxImage& image = plot->GetZoomCursorImage();
        ASSERT_EQ(image.GetSize(), wxSize(32, 32));
        EXPECT_EQ(image.GetOptionInt(wxIMAGE_OPTION_CUR_HOTSPOT_X), 8);
        EXPECT_EQ(image.GetOptionInt(wxIMAGE_OPTION_CUR_HOTSPOT_Y), 8);
        ASSERT_TRUE(image.HasAlpha());
        int opaque = 0;
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 32; ++x) {
                // Fully transparent pixels show no colour and are passed over. All others must
                // have exactly the theme's colour, so soft edges may come from the alpha values
                // alone.
                if (image.GetAlpha(x, y) == 0) {
                    continue;
                }
                ++opaque;
                ASSERT_EQ(wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)), c.colour)
                    << x << ", " << y;
            }
        }
        // An image with nothing visible would pass the loop without a single comparison; this
        // count rules that out.
        EXPECT_GT(opaque, 50);
    }
}

TEST_F(PlotAppearance, ConversionFactorsAndFontMarginsAtNinetySixDpi)
{
    EXPECT_FALSE(plot->IsDipConversionStale());
    EXPECT_EQ(plot->GetWindowToDevice(), 1);
    EXPECT_EQ(plot->GetDeviceToWindow(), 1);
    EXPECT_EQ(plot->GetDipToDevice(), 1);
    int width = 0;
    int height = 0;
    plot->GetTextExtent("m.dpbq", &width, &height);
    ASSERT_GT(height, 0);
    int top = 0;
    int right = 0;
    int bottom = 0;
    int left = 0;
    // The order is top, right, bottom, left, as in GetMargins below.
    plot->SetMargins(1, 2, 3, 4);
    plot->CreatePlotBitmap();
    plot->GetMargins(top, right, bottom, left);
    // Only while flagged: SetMargins stays.
    EXPECT_EQ(bottom, 3);
    EXPECT_EQ(left, 4);
    // The old and the new resolution are equal, yet the event alone is enough to flag the factors,
    // and the next draw then sets the font margins again.
    wxDPIChangedEvent changed(wxSize(96, 96), wxSize(96, 96));
    plot->GetEventHandler()->ProcessEvent(changed);
    EXPECT_TRUE(plot->IsDipConversionStale());
    plot->CreatePlotBitmap();
    plot->GetMargins(top, right, bottom, left);
    EXPECT_EQ(top, 1);
    EXPECT_EQ(right, 2);
    // Top and right keep the values set by hand; bottom and left follow the font and are cut to
    // whole pixels. A text 50 wide and 16 high gives 41 for the bottom (2.6 * 16 = 41.6) and 50 +
    // 22 = 72 for the left.
    EXPECT_EQ(bottom, static_cast<int>(2.6 * height));
    EXPECT_EQ(left, width + static_cast<int>(1.4 * height));
}

TEST(PlotRenderers, NamesAndTheRenderersOfThisPlatform)
{
    // This test has no fixture that would skip it, so it looks for a display itself.
    if (!tavorin::test::HasDisplay()) {
        GTEST_SKIP() << "needs a display";
    }
    struct Name {
        const char* text;
        GraphicsRenderer renderer;
    };
    // An unknown name such as "x" means disabled. The two directions are no mirror images:
    // "Default" becomes RENDERER_DEFAULT, which the loop below turns into "Cairo".
    for (const Name& name : {Name{"Cairo", RENDERER_CAIRO}, Name{"GDI+", RENDERER_GDIPLUS},
                             Name{"Direct2D", RENDERER_DIRECT2D}, Name{"Core Graphics", RENDERER_DEFAULT},
                             Name{"Default", RENDERER_DEFAULT}, Name{"x", RENDERER_DISABLED}}) {
        EXPECT_EQ(mpWindow::GetRendererEnumFromString(name.text), name.renderer) << name.text;
    }
    for (const Name& name : {Name{"GDI+", RENDERER_GDIPLUS}, Name{"Direct2D", RENDERER_DIRECT2D},
                             Name{"Cairo", RENDERER_CAIRO}, Name{"Disabled", RENDERER_DISABLED},
                             Name{"Disabled", static_cast<GraphicsRenderer>(9)},
                             // The default renderer here is the Cairo one.
                             Name{"Cairo", RENDERER_DEFAULT}}) {
        EXPECT_EQ(mpWindow::GetRendererStringFromEmum(name.renderer), name.text) << name.renderer;
    }
    EXPECT_EQ(mpWindow::GetGraphicsRenderers(), (std::vector<GraphicsRenderer>{RENDERER_DISABLED, RENDERER_CAIRO}));
    // Cairo reports micro version 0: no rendering off the GUI thread.
    EXPECT_FALSE(mpWindow::IsThreadRenderingSupported());
}

TEST_F(PlotAppearance, EveryRendererDrawsTheSameThemeIntoAReusedBitmap)
{
    plot->SetColourTheme(APPEARANCE_LIGHT);
    plot->CreatePlotBitmap();
    // Counted after a first draw, so that the bitmap exists already and each further allocation
    // would show as a difference.
    const unsigned long allocations = plot->GetRenderStats().bitmapAllocations;
    for (GraphicsRenderer renderer : {RENDERER_CAIRO, RENDERER_DEFAULT, RENDERER_DISABLED}) {
        for (bool antialias : {false, true}) {
            plot->SetGraphicsRenderer(renderer, antialias);
            const wxImage image = plot->GetPlotBitmap().ConvertToImage();
            const Rows rows = FindRows();
            EXPECT_TRUE(ColourNear(image, 2, 2, *wxWHITE)) << renderer;
            EXPECT_TRUE(ColourNear(image, (rows.geometry.left + rows.geometry.right) / 2, rows.grid,
                                   wxColour(235, 235, 235)))
                << renderer;
        }
    }
    EXPECT_EQ(plot->GetRenderStats().bitmapAllocations, allocations);
    // Only growth allocates; a smaller window keeps the bitmap.
    plot->SetSize(kWidth / 2, kHeight / 2);
    plot->UpdateSize();
    plot->CreatePlotBitmap();
    EXPECT_EQ(plot->GetRenderStats().bitmapAllocations, allocations);
    // The bitmap can therefore be larger than the window, and its size must not be taken for the
    // size of the plot.
    EXPECT_EQ(plot->GetPlotBitmap().GetSize(), wxSize(kWidth, kHeight));
}

}  // namespace
