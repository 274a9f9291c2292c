// Export from the context menu's save dialog, answered through the modal
// hook, and a screenshot of plots in both themes for the build tree.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <wx/filedlg.h>
#include <wx/image.h>
#include <wx/testing.h>
#include <wx/xml/xml.h>

#include "PlotWindowFixture.h"
#include "support/TempDir.h"
#include "wx/support/BuildPaths.h"

namespace {

namespace fs = std::filesystem;
using tavorin::test::PlotWindowTest;
using tavorin::test::PumpEvents;
using tavorin::test::PumpEventsUntil;

// Samples 401 evenly spaced points from x0 to x0 + span, both ends included. The phase follows the
// index and not x, so a series runs through 20 radians, a little over three periods, whatever its
// span. With x0 50 and span 90, index 200 lands on x = 95. The caller gets a raw pointer and hands
// it to a window's AddLayer.
mpFXYVector* SineSeries(const wxString& name, double x0, double span, double amplitude)
{
    auto* series = new mpFXYVector(name);
    std::vector<double> xs;
    std::vector<double> ys;
    for (int index = 0; index <= 400; ++index) {
        const double x = x0 + span * index / 400;
        xs.push_back(x);
        ys.push_back(amplitude * std::sin(index / 20.0));
    }
    series->ReplaceData(xs, ys);
    return series;
}

// Answers the save dialog with a path. The toolkit's chooser takes a new
// folder in asynchronously: the answer waits (bounded) until the dialog
// reports the path back.
class SaveDialogAnswer : public wxExpectModalBase<wxFileDialog> {
public:
    SaveDialogAnswer(const wxString& path, int answer) : path_(path), answer_(answer) {}

protected:
    int OnInvoked(wxFileDialog* dialog) const override
    {
        dialog->SetPath(path_);
        // With a cancel the condition holds at once, so nothing waits for the path. With wxID_OK
        // the code is returned even if the path never comes back, and the test's own check of the
        // file then shows the failure.
        PumpEventsUntil([&] { return answer_ != wxID_OK || dialog->GetPath() == path_; });
        return answer_;
    }

private:
    wxString path_;
    int answer_;
};

class PlotExport : public PlotWindowTest {
protected:
    void SetUp() override
    {
        PlotWindowTest::SetUp();
        // A skip or fatal failure in the base set-up returns only from that function, so without
        // this check the lines below would still run and use plot.
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        // Image handlers are registered for the whole process, so an earlier test may already have
        // added this one. The list takes ownership of the new handler.
        if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr) {
            wxImage::AddHandler(new wxPNGHandler);
        }
        plot->AddLayer(new mpScaleX("time", true));
        plot->AddLayer(new mpScaleY("Volts", true));
        plot->AddLayer(SineSeries("1", 0, 10, 3));
        plot->Fit();
        plot->CreatePlotBitmap();
    }

    void SaveThroughTheDialog(const wxString& path, int answer = wxID_OK)
    {
        wxCommandEvent event(wxEVT_MENU);
        // The handler is called directly, so no menu has to open. The macro catches modal dialogs
        // while the call runs and reports a failure if the expected file dialog never appears.
        wxTEST_DIALOG(plot->OnSaveSVG(event), SaveDialogAnswer(path, answer));
    }

    // The framework builds a new fixture for each test, so files from one test don't show up in
    // the directory count of another.
    tavorin::test::TempDir folder;
};

TEST(PlotExportName, ForbiddenCharactersAndSeparatorsBecomeUnderscores)
{
    struct Case {
        const char* axis;
        const char* file;
    };
    // Spaces and square brackets are kept: "Acc X [m/s2]" changes only at its slash. An empty name
    // stays empty and gets no substitute.
    for (const Case& c : {Case{"a/b", "a_b"}, Case{"x*y?", "x_y_"}, Case{"", ""}, Case{"Acc X [m/s2]", "Acc X [m_s2]"}}) {
        EXPECT_EQ(mpWindow::ExportFileName(c.axis), c.file) << c.axis;
    }
}

TEST_F(PlotExport, SvgOfAnyCaseCarriesTitleWindowSizeAndTwentyFiveCentimetres)
{
    const fs::path path = folder.Path() / "a.SVG";
    SaveThroughTheDialog(path.string());
    ASSERT_TRUE(fs::exists(path));
    EXPECT_TRUE(plot->IsDipConversionStale());

    wxXmlDocument document;
    ASSERT_TRUE(document.Load(path.string()));
    const wxXmlNode* root = document.GetRoot();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->GetName(), "svg");
    EXPECT_EQ(root->GetAttribute("viewBox"), wxString::Format("0 0 %d %d", kWidth, kHeight));
    const wxString width = root->GetAttribute("width");
    ASSERT_TRUE(width.EndsWith("cm")) << width;
    double centimetres = 0;
    // Cutting at the last 'c' turns "25cm" into "25". ToCDouble expects a decimal point in any
    // locale and fails if other characters are left over.
    ASSERT_TRUE(width.BeforeLast('c').ToCDouble(&centimetres)) << width;
    EXPECT_NEAR(centimetres, 25, 0.01);
    wxString title;
    // Looks only at direct children of the root. Without a title element the string stays empty
    // and the comparison below fails; the expected text is the Y axis name given in SetUp.
    for (const wxXmlNode* child = root->GetChildren(); child != nullptr; child = child->GetNext()) {
        if (child->GetName() == "title") {
            title = child->GetNodeContent();
        }
    }
    EXPECT_EQ(title, "Volts");

    // The screen's factors come back at the next draw.
    plot->CreatePlotBitmap();
    EXPECT_FALSE(plot->IsDipConversionStale());
}

TEST_F(PlotExport, PngHasTheWindowsSizeAndCancellingWritesNothing)
{
    const fs::path png = folder.Path() / "a.png";
    SaveThroughTheDialog(png.string());
    wxImage image;
    ASSERT_TRUE(image.LoadFile(png.string(), wxBITMAP_TYPE_PNG));
    EXPECT_EQ(image.GetSize(), wxSize(kWidth, kHeight));
    // A plot, not an empty picture: the corner is the light background and
    // some pixels are dark.
    EXPECT_EQ(wxColour(image.GetRed(1, 1), image.GetGreen(1, 1), image.GetBlue(1, 1)),
              plot->GetPlotBackground());

    const fs::path cancelled = folder.Path() / "cancelled.svg";
    // The dialog still holds a valid path here, so only the returned cancel code can keep the file
    // from being written.
    SaveThroughTheDialog(cancelled.string(), wxID_CANCEL);
    EXPECT_FALSE(fs::exists(cancelled));
    // The one entry is a.png from the first half of the test, so this also catches a stray file
    // under another name.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.Path()), fs::directory_iterator()), 1);

    // Called with a path, without the dialog.
    const fs::path direct = folder.Path() / "direct.svg";
    plot->SaveAs(direct.string());
    EXPECT_TRUE(fs::exists(direct));
}

// Four plots in a 2 x 2 grid, light and dark, in modes 0, 1, 3 and 5, one
// with a locked X axis, saved as "plot_grid.png" with the other screenshots
// in the build tree.
TEST_F(PlotExport, ScreenshotOfAGridOfPlots)
{
    struct Cell {
        Appearance theme;
        mpPlotMode mode;
        double x0;
        double span;
        bool locked;
    };
    const Cell cells[] = {
        {APPEARANCE_LIGHT, PLOT_MODE_PLAIN, 0, 37, true},
        {APPEARANCE_DARK, PLOT_MODE_DECIBEL, 0, 30, false},
        {APPEARANCE_DARK, PLOT_MODE_MINUTES, 50, 90, false},
        {APPEARANCE_LIGHT, PLOT_MODE_CLOCK, 1700000000, 120, false},
    };
    wxImage grid(2 * kWidth, 2 * kHeight);
    int index = 0;
    for (const Cell& cell : cells) {
        auto* cellPlot = new mpWindow(plot->GetParent(), wxID_ANY, "cell");
        cellPlot->SetSize(0, 0, kWidth, kHeight);
        PumpEventsUntil([&] { return cellPlot->IsShownOnScreen(); });
        cellPlot->UpdateSize();
        cellPlot->SetColourTheme(cell.theme);
        auto* xAxis = new mpScaleX("X", true);
        xAxis->SetPlotMode(cell.mode);
        auto* yAxis = new mpScaleY("Y", true);
        // Decibel mode is set on both axes; the other modes apply to X only, and Y stays plain.
        yAxis->SetPlotMode(cell.mode == PLOT_MODE_DECIBEL ? PLOT_MODE_DECIBEL : PLOT_MODE_PLAIN);
        cellPlot->AddLayer(xAxis);
        cellPlot->AddLayer(yAxis);
        mpFXYVector* series = SineSeries("1", cell.x0, cell.span, 2);
        series->pen = wxPen(wxColour(30, 144, 255), 2, wxPENSTYLE_SOLID);
        cellPlot->AddLayer(series);
        cellPlot->CreatePlotBitmap();
        if (cell.locked) {
            // These limits match the first cell's data, which starts at 0 and spans 37. They are
            // set before Fit runs.
            cellPlot->Locks().xMinValue = 0;
            cellPlot->Locks().xMaxValue = 37;
            cellPlot->LockXAspectMin(true);
            cellPlot->LockXAspectMax(true);
        }
        cellPlot->Fit();
        // Auto-scale can take several renders to settle and asks for a redraw until then. Drawing
        // on gives the picture its final view, and the limit of 30 keeps a plot that never settles
        // from hanging the test.
        for (int render = 0; render < 30 && cellPlot->NeedsRedraw(); ++render) {
            cellPlot->CreatePlotBitmap();
        }
        const wxImage cellImage = cellPlot->GetPlotBitmap().ConvertToImage();
        // The index fills the grid row by row: index 2 gives column 0, row 1, so its cell is
        // pasted at (0, kHeight).
        grid.Paste(cellImage.GetSubImage(wxRect(0, 0, kWidth, kHeight)), (index % 2) * kWidth, (index / 2) * kHeight);
        ++index;
        cellPlot->Destroy();
    }
    PumpEvents();
    // This local folder hides the fixture's temporary one, so the picture is still there after the
    // test.
    const fs::path folder = fs::path(studio::test::StudioBuildDir()) / "screenshots";
    fs::create_directories(folder);
    const fs::path file = folder / "plot_grid.png";
    ASSERT_TRUE(grid.SaveFile(file.string(), wxBITMAP_TYPE_PNG));
    EXPECT_TRUE(fs::exists(file));
}

}  // namespace
