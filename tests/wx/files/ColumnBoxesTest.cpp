// The one column rule, run through the boxes of the CSV, MAT and V3D
// settings alike: what a stored record shows and what Apply stores back.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "wx/files/CSVSettings.h"
#include "wx/files/ColumnCheckBoxes.h"
#include "wx/files/FormatSettingsFixture.h"
#include "wx/files/MATSettings.h"
#include "wx/files/V3DSettings.h"

namespace studio::test {
namespace {

using tavorin::LogColumns;

// One format's dialog: how to make it, its box prefix, buttons and record.
struct Format {
    // Also becomes the last part of the test name, so it must be unique and use only letters and
    // digits, as GoogleTest requires.
    const char* name;
    // BoxName() joins it with "_column_" and a suffix. The buttons follow no such pattern across
    // formats, which is why their names are given in full.
    const char* prefix;
    const char* apply;
    const char* close;
    // The pointer does not own the dialog; the frame's holder does, and it becomes invalid when
    // that holder is reset.
    std::function<wxDialog*(TavorinStudio&)> make;
    // Must yield a reference into the settings, because the test assigns through it and later
    // reads what Apply stored. The lambdas spell out the return type, since a deduced one would be
    // a copy.
    std::function<LogColumns&(TavorinStudioConfig&)> columns;
};

const Format kFormats[] = {
    {"CSV", "csv", "csv_column_apply", "csv_column_close",
     [](TavorinStudio& frame) { return frame.GetCSVSettingsDialog(true).get(); },
     [](TavorinStudioConfig& settings) -> LogColumns& { return settings.csvSettings.columns; }},
    {"MAT", "mat", "mat_settings_apply", "mat_settings_close",
     [](TavorinStudio& frame) { return frame.GetMATSettingsDialog(true).get(); },
     [](TavorinStudioConfig& settings) -> LogColumns& { return settings.matSettings.columns; }},
    {"V3D", "v3d", "v3d_settings_apply", "v3d_settings_close",
     [](TavorinStudio& frame) { return frame.GetV3DSettingsDialog(true).get(); },
     [](TavorinStudioConfig& settings) -> LogColumns& { return settings.v3dSettings.columns; }},
};

// Orientation sets two boxes in one step because both feed a single stored number; None goes
// straight to Apply.
enum class Action { None, Check, Uncheck, Orientation };

struct RuleCase {
    // More than a trace text: the test compares it with "ima 0 checked" to run an extra step, so
    // renaming that row would silently drop the step.
    const char* label;
    std::function<void(LogColumns&)> store;  // the stored value
    const char* box;                         // the box acted on (suffix)
    Action action;
    bool shownBefore;
    bool quaternion;  // for Action::Orientation: the two boxes as left
    bool euler;
    std::function<std::int32_t(const LogColumns&)> read;
    std::int32_t afterApply;
};

// A count keeps its size and takes its sign from the box: adc -4 ticked becomes 4, and 4 unticked
// becomes -4. quaternionEuler adds 1 for quaternion and 2 for Euler, so clearing quaternion from 3
// leaves 2.
const RuleCase kCases[] = {
    {"adc -4 checked", [](LogColumns& c) { c.adc = -4; }, "adc", Action::Check, false, false, false,
     [](const LogColumns& c) { return c.adc; }, 4},
    {"adc 4 unchecked", [](LogColumns& c) { c.adc = 4; }, "adc", Action::Uncheck, true, false, false,
     [](const LogColumns& c) { return c.adc; }, -4},
    {"io -2 checked", [](LogColumns& c) { c.io = -2; }, "io", Action::Check, false, false, false,
     [](const LogColumns& c) { return c.io; }, 2},
    {"ima 0 checked", [](LogColumns& c) { c.ima = 0; }, "ima", Action::Check, false, false, false,
     [](const LogColumns& c) { return c.ima; }, 0},
    {"both shown", [](LogColumns& c) { c.quaternionEuler = 3; }, "euler", Action::None, true, false, false,
     [](const LogColumns& c) { return c.quaternionEuler; }, 3},
    {"both", [](LogColumns& c) { c.quaternionEuler = 0; }, "quaternion", Action::Orientation, false, true, true,
     [](const LogColumns& c) { return c.quaternionEuler; }, 3},
    {"Euler only", [](LogColumns& c) { c.quaternionEuler = 3; }, "quaternion", Action::Orientation, true, false,
     true, [](const LogColumns& c) { return c.quaternionEuler; }, 2},
    {"quaternion only", [](LogColumns& c) { c.quaternionEuler = 2; }, "quaternion", Action::Orientation, false,
     true, false, [](const LogColumns& c) { return c.quaternionEuler; }, 1},
    {"neither", [](LogColumns& c) { c.quaternionEuler = 1; }, "quaternion", Action::Orientation, true, false, false,
     [](const LogColumns& c) { return c.quaternionEuler; }, 0},
    {"custom -1 hidden", [](LogColumns& c) { c.custom = -1; }, "custom", Action::None, false, false, false,
     [](const LogColumns& c) { return c.custom; }, -1},
};

class ColumnBoxes : public FormatSettings, public testing::WithParamInterface<Format> {
protected:
    // For the CSV format the suffix "adc" gives "csv_column_adc".
    std::string BoxName(const char* suffix) const { return std::string(GetParam().prefix) + "_column_" + suffix; }
};

TEST_P(ColumnBoxes, EveryFormatShowsAndStoresByTheOneRule)
{
    const Format& format = GetParam();
    MakeFrame();
    frame->SetUserMode(USER_MODE_DEFAULT);
    for (const RuleCase& c : kCases) {
        SCOPED_TRACE(c.label);
        // Every case starts from the same defaults and then changes one field, so no case depends
        // on the one before.
        LogColumns stored;
        stored.SetAllDefaults();
        c.store(stored);
        format.columns(settings) = stored;
        // The frame outlives the cases, so old dialogs are dropped here. Otherwise the getter
        // could hand back one whose boxes were filled from the previous case's record.
        frame->GetCSVSettingsDialog(false).reset();
        frame->GetMATSettingsDialog(false).reset();
        frame->GetV3DSettingsDialog(false).reset();
        wxDialog* dialog = format.make(*frame);
        ASSERT_NE(dialog, nullptr);
        const std::string name = BoxName(c.box);
        EXPECT_EQ(Box(*dialog, name.c_str()).GetValue(), c.shownBefore);
        switch (c.action) {
        case Action::None:
            break;
        case Action::Check:
            SetBox(*dialog, name.c_str(), true);
            break;
        case Action::Uncheck:
            SetBox(*dialog, name.c_str(), false);
            break;
        case Action::Orientation:
            SetBox(*dialog, BoxName("quaternion").c_str(), c.quaternion);
            SetBox(*dialog, BoxName("euler").c_str(), c.euler);
            break;
        }
        // The -1 of this hidden box must also survive Apply unchanged.
        if (std::string(c.box) == "custom") {
            EXPECT_FALSE(Box(*dialog, name.c_str()).IsShown()) << "expert only";
        }
        PressButton(dialog, format.apply);
        EXPECT_EQ(c.read(format.columns(settings)), c.afterApply);
        EXPECT_FALSE(dialog->IsShown());
        // Apply has stored 0 although the box was ticked. Close then reloads the boxes from the
        // record, and the tick disappears because a count of 0 has no sign to flip.
        if (std::string(c.label) == "ima 0 checked") {
            PressButton(dialog, format.close);
            EXPECT_FALSE(Box(*dialog, name.c_str()).GetValue()) << "a count of 0 stays off";
        }
        // The timestamp box is part of the layout only.
        EXPECT_TRUE(Box(*dialog, BoxName("timestamp").c_str()).GetValue());
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, ColumnBoxes, testing::ValuesIn(kFormats),
                         [](const testing::TestParamInfo<Format>& info) { return std::string(info.param.name); });

TEST(ColumnRule, CountsKeepTheirMagnitudeAndTheirSignFollowsTheBox)
{
    struct Case {
        std::int32_t count;
        bool checked;
        std::int32_t stored;
    };
    // INT32_MIN has no positive counterpart in 32 bits, so it is expected back unchanged instead
    // of overflowing on negation.
    const Case cases[] = {{-4, true, 4},   {4, false, -4}, {4, true, 4},  {-4, false, -4},
                          {0, true, 0},    {0, false, 0},  {1, false, -1}, {INT32_MIN, true, INT32_MIN}};
    for (const Case& c : cases) {
        EXPECT_EQ(column_rule::CountStored(c.count, c.checked), c.stored) << c.count << " " << c.checked;
    }
    // Negative values show neither box. -1 and -3 are the negated forms of quaternion only and
    // both, so a rule that looked at the size alone would fail here.
    EXPECT_FALSE(column_rule::QuaternionShown(-1));
    EXPECT_FALSE(column_rule::EulerShown(-3));
}

}  // namespace
}  // namespace studio::test
