// A splitter's paint goes on to its sash only where its panes leave it
// uncovered.
#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/region.h>
#include <wx/splitter.h>

#include "PlotWindowFixture.h"
#include "wx/controls/SashPaint.h"

namespace {

using tavorin::test::HasDisplay;
using tavorin::test::PumpEvents;

// One paint to try. Only the coordinate across the sash is relative to it; the other is in the
// splitter's own coordinates. With the sash at 150, a horizontal case of wxRect(10, -1, 50, 1)
// becomes row 149 alone.
struct SashCase {
    const char* name;
    wxOrientation split;  // wxHORIZONTAL: panes above and below the sash
    wxRect painted;       // relative to the sash's start
    bool reaches;
};

class SashPaintTest : public testing::TestWithParam<SashCase> {
protected:
    void SetUp() override
    {
        // A skip here leaves out the test body, but gtest still runs TearDown, which is why the
        // pointers start null and frame is checked there.
        if (!HasDisplay()) {
            GTEST_SKIP() << "needs a display";
        }
        frame = new wxFrame(nullptr, wxID_ANY, "sash test", wxPoint(40, 40), wxSize(400, 400));
        splitter = new wxSplitterWindow(frame, wxID_ANY);
        one = new wxPanel(splitter);
        two = new wxPanel(splitter);
        frame->Show();
        PumpEvents();
    }

    void TearDown() override
    {
        if (frame != nullptr) {
            frame->Destroy();
            PumpEvents();
        }
    }

    wxFrame* frame = nullptr;
    wxSplitterWindow* splitter = nullptr;
    wxPanel* one = nullptr;
    wxPanel* two = nullptr;
};

TEST_P(SashPaintTest, APaintReachesTheSashOnlyWhereItTouchesIt)
{
    const SashCase& given = GetParam();
    constexpr int kSash = 150;
    if (given.split == wxHORIZONTAL) {
        splitter->SplitHorizontally(one, two, kSash);
    } else {
        splitter->SplitVertically(one, two, kSash);
    }
    PumpEvents();
    // The offsets in the cases hold only if the splitter took the requested position unchanged.
    ASSERT_EQ(splitter->GetSashPosition(), kSash);
    wxRect painted = given.painted;
    if (given.split == wxHORIZONTAL) {
        painted.y += kSash;
    } else {
        painted.x += kSash;
    }
    EXPECT_EQ(PaintReachesSash(*splitter, wxRegion(painted)), given.reaches);
    // Without a split there is no sash left to tell apart, so the same rectangle must now reach
    // the splitter even where the first check expected false.
    splitter->Unsplit();
    EXPECT_TRUE(PaintReachesSash(*splitter, wxRegion(painted)));
}

// The two single-row cases pin the edge: row 149 belongs to the pane above, row 150 to the sash.
// The names become part of the gtest names, so they must be unique and hold letters, digits or
// underscores only.
INSTANTIATE_TEST_SUITE_P(
    Paints, SashPaintTest,
    testing::Values(SashCase{"paneAbove", wxHORIZONTAL, wxRect(10, -120, 200, 100), false},
                    SashCase{"paneBelow", wxHORIZONTAL, wxRect(10, 20, 200, 100), false},
                    SashCase{"acrossTheSash", wxHORIZONTAL, wxRect(10, -10, 50, 20), true},
                    SashCase{"lastRowAboveTheSash", wxHORIZONTAL, wxRect(10, -1, 50, 1), false},
                    SashCase{"firstRowOfTheSash", wxHORIZONTAL, wxRect(10, 0, 50, 1), true},
                    SashCase{"paneLeft", wxVERTICAL, wxRect(-120, 10, 100, 200), false},
                    SashCase{"onTheSash", wxVERTICAL, wxRect(1, 10, 2, 2), true}),
    [](const testing::TestParamInfo<SashCase>& info) { return std::string(info.param.name); });

}  // namespace
