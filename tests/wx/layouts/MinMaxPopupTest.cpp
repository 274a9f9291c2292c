// The axis range popup on a plot window: what Apply does to the plot's
// locks and bounds for each kind of input, the clickable texts and panels,
// refilling for the other axis, the decimal comma of a German locale, and a
// lock on a cell of the main window kept across layouts and a second start.
#include <gtest/gtest.h>

#include <clocale>

#include <wx/button.h>
#include <wx/tooltip.h>

#include "wx/controls/PlotPopupFixture.h"
#include "wx/layouts/LayoutWizardFixture.h"
#include "wx/support/NumericLocale.h"

namespace {

using tavorin::test::PlotPopupTest;

// Edits the popup through its own controls and compares the plot's lock record before and after.
// Each round runs in the same order: OpenLock fills the fields from the plot (true for X, false
// for Y), SetEnd edits one end, and Apply either stores both ends and hides the popup, or marks
// the field, keeps it open and leaves the plot alone. The last test plays this on a main window,
// where the lock must also outlive the plot it was set on. The tolerance absorbs rounding in
// bounds such as 4.99.
constexpr double kBoundTolerance = 1e-12;

// The values count even for an end that is not locked: it keeps the bound it had, such as the 2
// left in place when only the minimum is locked.
struct YState {
    bool minLocked;
    double minValue;
    bool maxLocked;
    double maxValue;
};

// Returns a copy, so a state taken earlier does not follow later changes of the plot.
YState YOf(const mpWindow& plot)
{
    const plot::AxisLocks& locks = plot.Locks();
    return {locks.yMin, locks.yMinValue, locks.yMax, locks.yMaxValue};
}

void ExpectY(const YState& actual, const YState& expected, const char* what)
{
    EXPECT_EQ(actual.minLocked, expected.minLocked) << what;
    EXPECT_NEAR(actual.minValue, expected.minValue, kBoundTolerance) << what;
    EXPECT_EQ(actual.maxLocked, expected.maxLocked) << what;
    EXPECT_NEAR(actual.maxValue, expected.maxValue, kBoundTolerance) << what;
}

using MinMaxPopupApply = PlotPopupTest;

TEST_F(MinMaxPopupApply, EachKindOfInputReachesThePlotOrMarksItsField)
{
    // A refused input must leave exactly this state, which is why the refused cases name it as
    // their result.
    const YState fresh{false, -2, false, 2};
    struct Case {
        const char* what;
        bool minOn;
        const char* minText;
        bool maxOn;
        const char* maxText;
        YState after;
        const char* minShown;  // null: not checked
        const char* maxShown;
        bool minRed;
        bool shown;
    };
    // Each row is one full round. Two ends of 5 have no width and move apart by 0.01 each, to 4.99
    // and 5.01, while 10 and 2 trade places. An end that is ticked must hold a complete finite
    // number; an unticked one may hold anything, as "abc" shows.
    const Case cases[] = {
        {"equal ends widen", true, "5", true, "5", {true, 4.99, true, 5.01}, "4.99", "5.01", false, false},
        {"inverted ends swap", true, "10", true, "2", {true, 2, true, 10}, "2.00", "10.00", false, false},
        {"one end, full precision", true, "1.2345", false, "", {true, 1.2345, false, 2}, "1.23", nullptr, false,
         false},
        {"empty minimum", true, "", true, "3", fresh, nullptr, nullptr, true, true},
        {"unchecked text is not read", false, "abc", true, "3", {false, -2, true, 3}, nullptr, "3.00", false, false},
        {"trailing characters", true, "12abc", false, "", fresh, nullptr, nullptr, true, true},
        {"infinity is no bound", true, "inf", true, "1", fresh, nullptr, nullptr, true, true},
        {"not a number is no bound", true, "nan", true, "1", fresh, nullptr, nullptr, true, true},
        {"both unchecked", false, "", false, "", fresh, nullptr, nullptr, false, false},
    };
    for (const Case& c : cases) {
        // The rows share one plot, so the locks of the row before are cleared first. OpenLock then
        // refills the fields from that clean state and removes a red mark.
        plot->Locks() = plot::AxisLocks();
        plot->LockYAspectMin(false);
        plot->LockYAspectMax(false);
        OpenLock(false);
        SetEnd("min", c.minOn, c.minText);
        SetEnd("max", c.maxOn, c.maxText);
        Apply();
        ExpectY(YOf(*plot), c.after, c.what);
        if (c.minShown != nullptr) {
            EXPECT_EQ(Field("minmax_min").GetValue(), c.minShown) << c.what;
        }
        if (c.maxShown != nullptr) {
            EXPECT_EQ(Field("minmax_max").GetValue(), c.maxShown) << c.what;
        }
        EXPECT_EQ(IsRed(Field("minmax_min")), c.minRed) << c.what;
        // The refused texts in the table all stand in the minimum field, so the maximum must not
        // turn red in any row.
        EXPECT_FALSE(IsRed(Field("minmax_max"))) << c.what;
        EXPECT_EQ(Popup().IsShown(), c.shown) << c.what;
        // One locked end is enough for the tick in the menu: the row with 1.2345 as its only bound
        // expects it.
        EXPECT_EQ(plot->GetContextMenu().IsChecked(plot->GetLockYMenuId()), c.after.minLocked || c.after.maxLocked)
            << c.what;
    }
}

// Apply reads the text, not a remembered number. After the first Apply the field shows 1.23, the
// rounded form of 1.2345, and the second Apply stores that as the new bound.
TEST_F(MinMaxPopupApply, ASecondApplyWithoutEditingSetsTheShownValue)
{
    OpenLock(false);
    SetEnd("min", true, "1.2345");
    Apply();
    ASSERT_NEAR(plot->Locks().yMinValue, 1.2345, kBoundTolerance);
    Apply();
    EXPECT_NEAR(plot->Locks().yMinValue, 1.23, kBoundTolerance);
}

// There are two ways out of the red state. Opening again fills the field from the plot and so
// drops the edit, while a valid Apply accepts the new text and hides the popup.
TEST_F(MinMaxPopupApply, ARedFieldClearsOnAValidApplyAndOnReopening)
{
    OpenLock(false);
    SetEnd("min", true, "x");
    Apply();
    ASSERT_TRUE(IsRed(Field("minmax_min")));
    OpenLock(false);
    EXPECT_FALSE(IsRed(Field("minmax_min")));
    EXPECT_FALSE(Box("minmax_min_enable").GetValue()) << "the plot's flags, not the edit";
    SetEnd("min", true, "x");
    Apply();
    SetEnd("min", true, "-1");
    Apply();
    EXPECT_FALSE(IsRed(Field("minmax_min")));
    EXPECT_FALSE(Popup().IsShown());
}

// A text or first panel flips its box, a second panel can only tick it. The minimum goes on, stays
// on and goes off; the maximum goes on, off and on again. The field is enabled along with the box.
TEST_F(MinMaxPopupApply, ClicksOnTextsAndPanelsOnlyEdit)
{
    OpenLock(false);
    ClickOn("minmax_min_text");
    EXPECT_TRUE(Box("minmax_min_enable").GetValue());
    EXPECT_TRUE(Field("minmax_min").IsEnabled());
    ClickOn("minmax_min_panel2");
    EXPECT_TRUE(Box("minmax_min_enable").GetValue()) << "panel 2 only ticks";
    ClickOn("minmax_min_panel1");
    EXPECT_FALSE(Box("minmax_min_enable").GetValue());
    EXPECT_FALSE(Field("minmax_min").IsEnabled());
    ClickOn("minmax_max_panel2");
    EXPECT_TRUE(Box("minmax_max_enable").GetValue());
    EXPECT_TRUE(Field("minmax_max").IsEnabled());
    ClickOn("minmax_max_text");
    EXPECT_FALSE(Box("minmax_max_enable").GetValue());
    ClickOn("minmax_max_panel1");
    EXPECT_TRUE(Box("minmax_max_enable").GetValue());
    ExpectY(YOf(*plot), {false, -2, false, 2}, "clicks change nothing in the plot");
    EXPECT_FALSE(plot->GetContextMenu().IsChecked(plot->GetLockYMenuId()));
}

TEST_F(MinMaxPopupApply, OpeningTheOtherAxisReplacesUnappliedEdits)
{
    // The lock is written straight into the plot, so the 7.00 seen later can only come from
    // filling the popup from the plot.
    plot->Locks().yMaxValue = 7;
    plot->Locks().yMax = true;
    OpenLock(true);
    EXPECT_EQ(Popup().GetTitle(), "X-Axis Range");
    EXPECT_FALSE(Field("minmax_min").IsEnabled());
    SetEnd("min", true, "3");
    OpenLock(false);
    EXPECT_EQ(Popup().GetTitle(), "Y-Axis Range");
    EXPECT_FALSE(Box("minmax_min_enable").GetValue());
    EXPECT_EQ(Field("minmax_min").GetValue(), "-2.00");
    EXPECT_TRUE(Box("minmax_max_enable").GetValue());
    EXPECT_EQ(Field("minmax_max").GetValue(), "7.00");
    EXPECT_TRUE(Field("minmax_max").IsEnabled());
    EXPECT_FALSE(plot->Locks().xMin) << "nothing applied";
}

TEST_F(MinMaxPopupApply, TheToolTipsAndAScreenshot)
{
    OpenLock(false);
    const std::pair<const char*, const char*> tips[] = {
        {"minmax_min_enable", "Enable a lock for the minimum value."},
        {"minmax_max_enable", "Enable a lock for the maximum value."},
        {"minmax_min", "The minimum value."},
        {"minmax_max", "The maximum value."},
        {"minmax_apply", "Lock the axis with the provided minimum and maximum values"},
    };
    for (const auto& [name, tip] : tips) {
        // A control without a tooltip is compared as the empty text, so it fails by name and the
        // loop goes on to the others.
        const wxToolTip* shown = Popup().FindWindow(name)->GetToolTip();
        EXPECT_EQ(shown != nullptr ? shown->GetTip() : wxString(), tip) << name;
    }
    SetEnd("min", true, "-1");
    studio::test::SaveScreenshot(&Popup(), "axis-range-popup");
}

// The process's numeric locale, as a German desktop sets it.
TEST_F(MinMaxPopupApply, TheDecimalCommaOfTheNumericLocaleGoesBothWays)
{
    const studio::test::NumericLocale german("de_DE.UTF-8");
    if (!german.Active()) {
        GTEST_SKIP() << "de_DE.UTF-8 is not generated on this machine";
    }
    OpenLock(true);
    // A fresh plot has the X range 0 to 10, shown here with the comma.
    EXPECT_EQ(Field("minmax_min").GetValue(), "0,00");
    EXPECT_EQ(Field("minmax_max").GetValue(), "10,00");
    OpenLock(false);
    SetEnd("min", true, "1,2345");
    Apply();
    EXPECT_NEAR(plot->Locks().yMinValue, 1.2345, kBoundTolerance);
    EXPECT_EQ(Field("minmax_min").GetValue(), "1,23");
    OpenLock(false);
    // Under this locale the point does not separate decimals, so "1.5" is no complete number. It
    // is refused like "12abc", and the bound stays at 1.2345.
    SetEnd("min", true, "1.5");
    Apply();
    EXPECT_TRUE(IsRed(Field("minmax_min")));
    EXPECT_NEAR(plot->Locks().yMinValue, 1.2345, kBoundTolerance);
}

}  // namespace

namespace studio::test {
namespace {

// The popup on cell 0 of the main window's grid, with the axis memory of
// the main window and of the settings file behind it.
class AxisRangeKept : public LayoutRestart, protected tavorin::test::PopupHand {
protected:
    void ExpectYLockedAt(double minimum, double maximum)
    {
        // The plot is looked up in every call, since the window it belongs to is replaced during
        // the test.
        const plot::AxisLocks& locks = frame->GetPlotWindows().at(0)->Locks();
        EXPECT_TRUE(locks.yMin);
        EXPECT_TRUE(locks.yMax);
        EXPECT_DOUBLE_EQ(locks.yMinValue, minimum);
        EXPECT_DOUBLE_EQ(locks.yMaxValue, maximum);
    }
};

TEST_F(AxisRangeKept, AYLockComesBackWithItsChannelAndAfterASecondStart)
{
    Open();
    // Setting the mode after Open keeps it independent of what the settings file holds.
    settings.SetUserMode(USER_MODE_EXPERT);
    Wizard().ApplyLayout(kNineD);
    Pump();
    // The lock is expected to follow the channel, so the test first makes sure which one cell 0
    // shows.
    ASSERT_EQ(settings.graphTypes.at(0).ToString(), L"Acceleration_0_0__");
    handPlot = frame->GetPlotWindows().at(0);
    OpenLock(false);
    SetEnd("min", true, "-1");
    SetEnd("max", true, "1");
    Apply();
    ExpectYLockedAt(-1, 1);

    // The empty layout takes the channel away. When it returns, the lock has to come from the main
    // window's memory, as nobody sets it again.
    Wizard().ApplyLayout(kEmpty);
    Pump();
    Wizard().ApplyLayout(kNineD);
    Pump();
    ExpectYLockedAt(-1, 1);

    // The hand must not keep pointing at a plot that goes away with its window. Clearing the frame
    // makes the next Wizard() call start a new window.
    handPlot = nullptr;
    frame->Close(true);
    frame = nullptr;
    Pump();
    // Releasing the file writes it out. The settings in memory are reset only afterwards, so the
    // lock found after the second Open can have come from the file alone.
    file.reset();
    settings.ResetConfig();
    Open();
    Wizard().ApplyLayout(kNineD);
    Pump();
    ExpectYLockedAt(-1, 1);
}

}  // namespace
}  // namespace studio::test
