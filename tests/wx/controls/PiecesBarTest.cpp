/*
 * Drives a wxPiecesBar inside a real frame and checks it from two sides: the row data it reports
 * and the pixels it paints. The fixture builds a fresh panel and bar for each test; a test then
 * adds a row, fills cells of it, and paints the bar into an off-screen bitmap whose pixels it
 * reads back. Cells count from 1 to 100 and belong to a row id, so AddID comes before the fills
 * that are meant to show. The last test lays out three rows as a dialog would and saves the
 * picture below the build directory.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include <wx/dcmemory.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/panel.h>

#include "wx/controls/ListWidgetFixture.h"
#include "wx/controls/PiecesBar.h"
#include "wx/support/BuildPaths.h"

namespace {

using studio::test::RunPending;

constexpr unsigned kRow = 5;

class CellBar : public studio::test::WidgetFrame {
protected:
    void SetUp() override
    {
        WidgetFrame::SetUp();
        // A skip in the base SetUp leaves only that method, so without this check the lines below
        // would still build windows for a skipped test.
        if (IsSkipped()) {
            return;
        }
        // Plain pointers are enough: a wxWidgets parent deletes its children, so the frame takes
        // the panel with it and the panel the bar.
        panel = new wxPanel(frame);
        bar = new wxPiecesBar(panel, wxID_ANY);
    }
    // One paint of the bar at 408 x 30: with an empty label and no quality
    // column the cells start at x 8 and are 4 pixels wide.
    wxImage Render()
    {
        // The width is 8 + 100 * 4 = 408, so cell 100 ends exactly at the right edge.
        bar->SetSize(0, 0, 408, 30);
        wxBitmap bitmap(408, 30);
        {
            // The scope ends the DC before the conversion below, since a bitmap has to be released
            // from its DC before it is read.
            wxMemoryDC dc(bitmap);
            bar->render(dc);
        }
        return bitmap.ConvertToImage();
    }
    static wxColour Pixel(const wxImage& image, int x, int y)
    {
        return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
    }
    // The colour of cell 7 (x 32 to 35), the same over its whole width,
    // between empty cells.
    wxColour Cell7()
    {
        // Cell n starts at 8 + (n - 1) * 4, which is 32 for cell 7; x 31 and 36 belong to cells 6
        // and 8, which the calling test must leave empty.
        const wxImage image = Render();
        const wxColour colour = Pixel(image, 32, 15);
        EXPECT_EQ(Pixel(image, 35, 15), colour);
        EXPECT_EQ(Pixel(image, 31, 15), *wxWHITE);
        EXPECT_EQ(Pixel(image, 36, 15), *wxWHITE);
        return colour;
    }

    wxPanel* panel = nullptr;
    wxPiecesBar* bar = nullptr;
};

// One step per channel absorbs the rounding of mixed colours: half way between 220 and 255 is
// 237.5, which may come out as 237 or 238.
bool Near(const wxColour& actual, const wxColour& expected)
{
    return std::abs(actual.Red() - expected.Red()) <= 1 && std::abs(actual.Green() - expected.Green()) <= 1 &&
           std::abs(actual.Blue() - expected.Blue()) <= 1;
}

TEST_F(CellBar, TheValueIsTheColourStrength)
{
    ASSERT_TRUE(bar->AddID(kRow, 0));
    struct Case {
        wxPiecesState state;
        int value;
        wxColour colour;
    };
    // The value mixes the state's colour with white. Red at 50 gives 255 - (255 - 20) / 2 = 137.5
    // for green, hence 137. Values are held to 0 to 100, so 150 looks like 100 and -5 is plain
    // white.
    const Case cases[] = {
        {wxPIECES_RED, 150, wxColour(220, 20, 60)},  {wxPIECES_RED, 100, wxColour(220, 20, 60)},
        {wxPIECES_RED, -5, wxColour(255, 255, 255)}, {wxPIECES_RED, 50, wxColour(237, 137, 157)},
        {wxPIECES_BLUE, 50, wxColour(127, 178, 229)}, {wxPIECES_GREEN, 50, wxColour(144, 197, 144)},
    };
    for (const Case& c : cases) {
        bar->Fill(kRow, 7, c.state, c.value);
        const wxColour colour = Cell7();
        EXPECT_TRUE(Near(colour, c.colour)) << c.state << " at " << c.value << ": " << colour.GetAsString(wxC2S_CSS_SYNTAX);
    }
}

TEST_F(CellBar, CellsOutsideOneToHundredAndUnknownRowsChangeNothing)
{
    ASSERT_TRUE(bar->AddID(kRow, 0));
    // The frame is shown and painted before the counter is bound, so that the first paint is not
    // counted.
    ShowFrame(panel);
    bar->Update();
    int paints = 0;
    bar->Bind(wxEVT_PAINT, [&paints](wxPaintEvent& event) {
        ++paints;
        // Skip hands the event on to the bar's own paint handler; the counter would otherwise take
        // its place.
        event.Skip();
    });
    const wxImage before = Render();
    // 0 and 101 lie just outside the cells, and row 6 was never added.
    bar->Fill(kRow, 0, wxPIECES_RED, 100);
    bar->Fill(kRow, 101, wxPIECES_RED, 100);
    bar->Fill(kRow + 1, 7, wxPIECES_RED, 100);
    // Update paints what has been invalidated and RunPending handles queued events, so a repaint
    // caused by the fills would be counted by now.
    bar->Update();
    RunPending();
    EXPECT_EQ(paints, 0);
    for (const wxPiecesState state : bar->GetRows()[0].states) {
        ASSERT_EQ(state, wxPIECES_EMPTY);
    }
    const wxImage after = Render();
    EXPECT_EQ(std::memcmp(before.GetData(), after.GetData(), 408 * 30 * 3), 0);
}

TEST_F(CellBar, APersistentCellChangesOnlyThroughFillPersistent)
{
    bar->AddID(kRow, 0);
    // Once set this way, the cell ignores the plain Fill below and stays red, until a second
    // FillPersistent replaces it.
    bar->FillPersistent(kRow, 7, wxPIECES_RED, 100);
    bar->Fill(kRow, 7, wxPIECES_BLUE, 100);
    EXPECT_TRUE(Near(Cell7(), wxColour(220, 20, 60)));
    bar->FillPersistent(kRow, 7, wxPIECES_BLUE, 100);
    EXPECT_TRUE(Near(Cell7(), wxColour(0, 102, 204)));
}

TEST_F(CellBar, RowsAreLabelledAndSortedByTheirOrder)
{
    EXPECT_TRUE(bar->AddID(kRow, 0));
    EXPECT_EQ(bar->GetRows()[0].label, "");
    EXPECT_TRUE(bar->AddID(8, 10));
    // AddID returns false for a known id but still moves it: with order 12 instead of 0, row 5
    // falls behind row 8 (order 10) and is labelled "12".
    EXPECT_FALSE(bar->AddID(kRow, 12));
    const auto ids = [this] {
        std::vector<unsigned> order;
        for (const PieceBarItem& row : bar->GetRows()) {
            order.push_back(row.id);
        }
        return order;
    };
    EXPECT_EQ(ids(), (std::vector<unsigned>{8, kRow}));
    EXPECT_EQ(bar->GetRows()[1].label, "12");
    EXPECT_FALSE(bar->AddID(kRow, 12));
    EXPECT_EQ(ids(), (std::vector<unsigned>{8, kRow}));
    EXPECT_EQ(bar->GetRows()[1].label, "12");
}

TEST_F(CellBar, TheParentGrowsWithUpToTenRows)
{
    for (unsigned id = 1; id <= 12; ++id) {
        bar->AddID(id, id);
    }
    // Each row takes the text height plus 4, and the whole bar 3 more. With a text height of 16
    // the twelve rows need 243, while the panel stops at ten rows, 203.
    const int rowHeight = bar->GetTextExtent("999: 99%").GetHeight() + 4;
    EXPECT_EQ(bar->GetMinSize().GetHeight(), 12 * rowHeight + 3);
    EXPECT_EQ(panel->GetMinSize().GetHeight(), 10 * rowHeight + 3);
}

TEST_F(CellBar, TheQualityColumnComesWithTheFirstValidColourAndGoesWithClear)
{
    bar->AddID(kRow, 0);
    EXPECT_FALSE(bar->IsQualityShown());
    bar->SetQuality(kRow, wxNullColour);
    EXPECT_FALSE(bar->IsQualityShown());
    bar->SetQuality(kRow, *wxRED);
    EXPECT_TRUE(bar->IsQualityShown());
    // A null colour neither opens the column nor closes it again.
    bar->SetQuality(kRow, wxNullColour);
    EXPECT_TRUE(bar->IsQualityShown());
    bar->Clear();
    EXPECT_FALSE(bar->IsQualityShown());
    EXPECT_TRUE(bar->GetRows().empty());
}

TEST_F(CellBar, AWideTextIsDrawnOnlyOverCellsInTheContrastingColour)
{
    bar->AddID(kRow, 0);
    // 200 letters are far wider than the bar, so the text crosses both the filled and the empty
    // half and would run over the left edge if it were not clipped.
    bar->SetBarText(kRow, wxString('M', 200));
    for (int cell = 1; cell <= 50; ++cell) {
        bar->Fill(kRow, cell, wxPIECES_RED, 100);
    }
    const wxImage image = Render();
    bool whiteOnRed = false;
    bool darkOnRed = false;
    bool blackOnWhite = false;
    bool markLeftOfBar = false;
    for (int y = 0; y < 27; ++y) {
        for (int x = 0; x < 408; ++x) {
            const wxColour pixel = Pixel(image, x, y);
            // The cell colour (220, 20, 60) meets neither test, as its green is too low for white
            // and its red too high for black, so a hit within the red half is text.
            const bool white = pixel.Red() > 235 && pixel.Green() > 235 && pixel.Blue() > 235;
            const bool black = pixel.Red() < 60 && pixel.Green() < 60 && pixel.Blue() < 60;
            if (x < 8) {
                markLeftOfBar = markLeftOfBar || !white;
            } else if (x < 208) {
                whiteOnRed = whiteOnRed || white;
                darkOnRed = darkOnRed || black;
            } else {
                blackOnWhite = blackOnWhite || black;
            }
        }
    }
    EXPECT_TRUE(whiteOnRed);
    EXPECT_FALSE(darkOnRed);
    EXPECT_TRUE(blackOnWhite);
    EXPECT_FALSE(markLeftOfBar);
}

TEST_F(CellBar, EmptyAndUnknownStatesAreNotPainted)
{
    const wxBrush empty = bar->getFillBrush(wxPIECES_EMPTY);
    EXPECT_EQ(empty.GetStyle(), wxBRUSHSTYLE_TRANSPARENT);
    EXPECT_EQ(empty.GetColour(), *wxWHITE);
    // A value that is no known state gets the same transparent brush as the empty one, and filling
    // a cell with it leaves the cell white.
    const wxBrush unknown = bar->getFillBrush(static_cast<wxPiecesState>(7));
    EXPECT_EQ(unknown.GetStyle(), empty.GetStyle());
    EXPECT_EQ(unknown.GetColour(), empty.GetColour());
    bar->AddID(kRow, 0);
    bar->Fill(kRow, 7, static_cast<wxPiecesState>(7), 100);
    EXPECT_TRUE(Near(Cell7(), *wxWHITE));
}

TEST_F(CellBar, ScreenshotOfThreeRows)
{
    // Laid out as the loss-filling dialog does: the bar fills its panel.
    panel->SetMinSize(wxSize(600, -1));
    panel->SetSizer(new wxBoxSizer(wxVERTICAL));
    panel->GetSizer()->Add(bar, 1, wxEXPAND);
    const wxColour qualities[] = {wxColour(34, 139, 34), wxColour(255, 165, 0), wxColour(220, 20, 60)};
    for (unsigned row = 0; row < 3; ++row) {
        // The orders fall while the ids rise: 102 gets order 1 and so comes first, 100 comes last.
        bar->AddID(100 + row, 3 - row);
        bar->SetQuality(100 + row, qualities[row]);
        bar->SetBarText(100 + row, wxString::Format("%.2f%%", 99.5 - row * 20));
        for (int cell = 1; cell <= 100; ++cell) {
            // Every 30 cells the state moves on by one and wraps after four; each row is shifted
            // by 17 cells. In the first row cells 1 to 29 have state 0 and 30 to 59 state 1. The
            // strengths run from 40 to 99.
            const auto state = static_cast<wxPiecesState>((cell + static_cast<int>(row) * 17) / 30 % 4);
            bar->Fill(100 + row, cell, state, 40 + cell % 60);
        }
    }
    bar->FillPersistent(101, 50, wxPIECES_RED, 100);
    ShowFrame(panel);
    bar->UpdateSize(true);  // the frame fits its new content
    // Painted by the bar itself, whatever the display keeps of other windows.
    wxBitmap shot(bar->GetSize());
    {
        wxMemoryDC dc(shot);
        bar->render(dc);
    }
    const wxString folder = wxString(studio::test::StudioBuildDir()) + "/screenshots";
    wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr) {
        wxImage::AddHandler(new wxPNGHandler);
    }
    EXPECT_TRUE(shot.SaveFile(folder + "/pieces_bar_three_rows.png", wxBITMAP_TYPE_PNG));
}

}  // namespace
