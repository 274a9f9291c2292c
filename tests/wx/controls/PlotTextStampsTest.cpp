// A text copied from its stamp must leave exactly the pixels the toolkit
// draws there, and the toolkit must draw it wherever a copy could differ.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>

#include <wx/dc.h>
#include <wx/font.h>
#include <wx/graphics.h>
#include <wx/image.h>

#include "PlotWindowFixture.h"
#include "wx/controls/PlotPixels.h"
#include "wx/controls/PlotTextStamps.h"

namespace {

constexpr int kCanvasWidth = 260;
constexpr int kCanvasHeight = 200;

struct StampCase {
    const char* name;
    std::string text;  // UTF-8
    double angle;
    wxColour foreground;
    wxColour background;
    wxAntialiasMode antialias;
    bool bold;
    // A line of another colour through the text's second and third places.
    bool crossed;
    // A clip that cuts the text at its second place.
    bool cut;
};

std::ostream& operator<<(std::ostream& out, const StampCase& given) { return out << given.name; }

// Where each case writes its text: three times, so that the later ones are
// copied from what the earlier ones kept.
const wxPoint kFirst(20, 150);
const wxPoint kSecond(121, 97);
const wxPoint kThird(150, 175);

class Canvas {
public:
    explicit Canvas(const StampCase& given)
    {
        pixels_.Create(wxSize(kCanvasWidth, kCanvasHeight), nullptr);
        dc_ = pixels_.CreateDC();
        wxGraphicsContext* context = dc_->GetGraphicsContext();
        context->SetAntialiasMode(given.antialias);
        dc_->SetBackground(wxBrush(given.background));
        dc_->Clear();
        if (given.crossed) {
            dc_->SetPen(wxPen(wxColour(40, 170, 90), 1));
            for (const wxPoint& at : {kSecond, kThird}) {
                dc_->DrawLine(at.x - 5, at.y + 6, at.x + 60, at.y + 6);
            }
        }
        wxFont font(wxFontInfo(given.bold ? 13 : 9).Family(wxFONTFAMILY_SWISS).Bold(given.bold));
        dc_->SetFont(font);
        dc_->SetTextForeground(given.foreground);
        dc_->SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    }

    wxDC& dc() { return *dc_; }

    void ClipSecondPlace(bool cut)
    {
        if (cut) {
            dc_->SetClippingRegion(kSecond.x + 4, 0, kCanvasWidth, kCanvasHeight);
        } else {
            dc_->DestroyClippingRegion();
        }
    }

    wxImage Image() const { return pixels_.ToBitmap().ConvertToImage(); }

private:
    PlotPixels pixels_;
    std::unique_ptr<wxDC> dc_;
};

void DrawThroughToolkit(wxDC& dc, const wxString& text, wxPoint at, double angle)
{
    if (angle == 0) {
        dc.DrawText(text, at);
    } else {
        dc.DrawRotatedText(text, at, angle);
    }
}

int DifferingPixels(const wxImage& one, const wxImage& other)
{
    int differing = 0;
    for (int y = 0; y < one.GetHeight(); ++y) {
        for (int x = 0; x < one.GetWidth(); ++x) {
            differing += one.GetRed(x, y) != other.GetRed(x, y) || one.GetGreen(x, y) != other.GetGreen(x, y) ||
                         one.GetBlue(x, y) != other.GetBlue(x, y);
        }
    }
    return differing;
}

class PlotTextStampsTest : public testing::TestWithParam<StampCase> {
protected:
    void SetUp() override
    {
        if (!tavorin::test::HasDisplay()) {
            GTEST_SKIP() << "needs a display";
        }
    }
};

TEST_P(PlotTextStampsTest, ACopiedTextShowsWhatTheToolkitDrawsAndOnlyWhereItCan)
{
    const StampCase& given = GetParam();
    const wxString text = wxString::FromUTF8(given.text);
    Canvas drawn(given);
    Canvas stamped(given);
    PlotTextStamps stamps;

    DrawThroughToolkit(drawn.dc(), text, kFirst, given.angle);
    const bool firstCopied = stamps.Write(stamped.dc(), text, kFirst.x, kFirst.y, given.angle, given.background);
    drawn.ClipSecondPlace(given.cut);
    stamped.ClipSecondPlace(given.cut);
    DrawThroughToolkit(drawn.dc(), text, kSecond, given.angle);
    const bool secondCopied = stamps.Write(stamped.dc(), text, kSecond.x, kSecond.y, given.angle, given.background);
    drawn.ClipSecondPlace(false);
    stamped.ClipSecondPlace(false);
    DrawThroughToolkit(drawn.dc(), text, kThird, given.angle);
    const bool thirdCopied = stamps.Write(stamped.dc(), text, kThird.x, kThird.y, given.angle, given.background);

    const wxImage expected = drawn.Image();
    EXPECT_EQ(DifferingPixels(stamped.Image(), expected), 0);
    // The text shows, or the comparison would say little.
    Canvas blank(given);
    EXPECT_GT(DifferingPixels(expected, blank.Image()), 0);
    // The plot's background is known from the start; what the toolkit drew
    // over a line is kept for the next time the text stands over that line.
    EXPECT_TRUE(firstCopied);
    EXPECT_EQ(secondCopied, !given.crossed && !given.cut);
    EXPECT_TRUE(thirdCopied);
    // A turned text's stamp holds for its own anchor only.
    EXPECT_EQ(stamps.Size(), given.angle == 0 ? 1U : 3U);
}

const wxColour kInk(30, 30, 30);
const wxColour kPaper(255, 255, 255);

TEST_F(PlotTextStampsTest, ATextNotWrittenForAWhileIsDroppedAndTheOthersStay)
{
    const StampCase label{"label", "0:18", 0, kInk, kPaper, wxANTIALIAS_NONE, false, false, false};
    Canvas canvas(label);
    PlotTextStamps stamps;
    // Each render starts from the plot's background.
    const auto render = [&](const char* text) {
        canvas.dc().Clear();
        return stamps.Write(canvas.dc(), text, kSecond.x, kSecond.y, 0, kPaper);
    };
    // A label that scrolled out of view, then one that stays in it.
    ASSERT_TRUE(render("0:16"));
    for (std::uint64_t write = 1; write < PlotTextStamps::kIdleWrites; ++write) {
        ASSERT_TRUE(render("0:18"));
    }
    EXPECT_EQ(stamps.Size(), 2U);
    for (std::uint64_t write = 0; write < PlotTextStamps::kIdleWrites; ++write) {
        ASSERT_TRUE(render("0:18"));
    }
    EXPECT_EQ(stamps.Size(), 1U);
    // Its stamp is made again when it comes back.
    EXPECT_TRUE(render("0:16"));
    EXPECT_EQ(stamps.Size(), 2U);
}
const wxColour kDarkPaper(34, 34, 40);
const wxColour kLightInk(230, 230, 220);

INSTANTIATE_TEST_SUITE_P(
    AxisTexts, PlotTextStampsTest,
    testing::Values(
        StampCase{"label", "-0:18", 0, kInk, kPaper, wxANTIALIAS_NONE, false, false, false},
        StampCase{"labelSmoothed", "1200", 0, kInk, kPaper, wxANTIALIAS_DEFAULT, false, false, false},
        StampCase{"darkTheme", "0:06", 0, kLightInk, kDarkPaper, wxANTIALIAS_NONE, false, false, false},
        StampCase{"title", "Time (m:s)", 0, kInk, kPaper, wxANTIALIAS_NONE, false, false, false},
        StampCase{"kernedBold", "Ty AV", 0, wxColour(200, 0, 90), kPaper, wxANTIALIAS_NONE, true, false, false},
        StampCase{"turnedTitle", "Acceleration X (m/s\xc2\xb2)", 90, kInk, kPaper, wxANTIALIAS_NONE, false, false,
                  false},
        StampCase{"lockMarker", "\xf0\x9f\x94\x92", 0, kInk, kPaper, wxANTIALIAS_NONE, false, false, false},
        StampCase{"crossedByALine", "-1200", 0, kInk, kPaper, wxANTIALIAS_NONE, false, true, false},
        StampCase{"cutByTheClip", "840", 0, kInk, kPaper, wxANTIALIAS_NONE, false, false, true}),
    [](const testing::TestParamInfo<StampCase>& info) { return std::string(info.param.name); });

}  // namespace
