// The novice dialog's pages of the fixed-length motion records: what they
// show, which values they accept, and what a user's edit writes into the
// working records.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <wx/collpane.h>

#include "support/LogCapture.h"
#include "wx/sensors/SensorSettingsNoviceSensorFixture.h"

namespace studio::test {
namespace {

using namespace tavorin;
using Texts = std::vector<std::string>;

// Shows one sensor page at a time and checks its lists, its accepted ranges and the record that an
// edit produces. ShowPage loads the records, with the node's global rate as an optional last
// argument, and Tick, Type and Pick edit the page. The dialog notes each read-back of the page, so
// a test can tell a user's edit from a mere fill. ReplaceWorking puts a record in place as built,
// where the byte form would lose some of its fields. The records made here differ only in X offset
// and range.
std::shared_ptr<AccelConfig> Accel(std::int16_t offsetX = 0, bool fullRange = true)
{
    auto accel = std::make_shared<AccelConfig>();
    accel->offsetX = offsetX;
    accel->hardwareScale0 = fullRange;
    return accel;
}

class NoviceMotion : public NoviceSensorPage {};

TEST_F(NoviceMotion, TheDefaultAccelerometerRecordShowsItsChipAndRates)
{
    ShowPage("Accelerometer", {Accel()});
    EXPECT_EQ(ShownPage(), "AccelPanel");
    EXPECT_EQ(Items("accel_range"), (Texts{"2", "6"}));
    EXPECT_EQ(Selection("accel_range"), "6");
    EXPECT_EQ(Items("accel_rate"), (Texts{"40", "160", "640", "2560"}));
    EXPECT_EQ(Selection("accel_rate"), "640");
    EXPECT_EQ(Items("accel_sampling_rate"), (Texts{"200", "100", "50", "40", "25", "20", "10", "8", "5", "4"}));
    EXPECT_EQ(Value("accel_sampling_rate"), "200");
    for (const char* axis : {"X", "Y", "Z"}) {
        EXPECT_EQ(Value(std::string("accel_scaling_") + axis), "1.00000");
        EXPECT_FALSE(Enabled(std::string("accel_scaling_") + axis));
        EXPECT_FALSE(Enabled(std::string("accel_offset_") + axis));
    }
    EXPECT_FALSE(Checked("accel_adjust_scaling"));
    EXPECT_FALSE(Checked("accel_adjust_offset"));
    // Filling the page must not count as an edit, so no read-back may have happened.
    EXPECT_TRUE(noting->readBacks.empty());

    ShowPage("Accelerometer", {Accel(100)});
    // Offsets are stored as counts and shown in physical units. In the full range one count is
    // about 0.0288431, so 100 counts read 2.88431.
    EXPECT_EQ(Value("accel_offset_X"), "2.88431");
}

TEST_F(NoviceMotion, ScalesStayStrictlyInsideSixteenAndWithinTheirField)
{
    struct Case {
        const char* entered;
        bool accepted;
        float stored;
    };
    // The record counts scales in steps of 1/2048, and half a step, 1/4096 = 0.000244140625, is
    // added away from zero: 1 becomes 1.000244140625 and -2.5 becomes -2.500244140625. 15.99999
    // would pass 16 that way and is held at 32767/2048 = 15.99951171875. A refused entry leaves
    // what ticking the box had stored.
    const Case cases[] = {
        // Checking the box alone stores the shown 1 with its bias.
        {"-16", false, 1.000244140625f},
        {"16", false, 1.000244140625f},
        {"15.99999", true, 15.99951171875f},
        {"1", true, 1.000244140625f},
        {"-2.5", true, -2.500244140625f},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.entered);
        ShowPage("Accelerometer", {Accel()});
        Tick("accel_adjust_scaling", true);
        Type("accel_scaling_X", test.entered);
        EXPECT_EQ(Red("accel_scaling_X"), !test.accepted);
        EXPECT_EQ(Working().GetAccelConfig().scaleX, test.stored);
        if (!test.accepted) {
            EXPECT_EQ(Message(), "Invalid X-axis scale! The allowed range is \u00B116.");
            EXPECT_EQ(noting->GetInfoBarFlags(), wxICON_ERROR);
        }
    }
    // The largest scale travels as the largest Q11 value, not as -16.
    std::vector<unsigned char> bytes;
    Working().GetAccelConfig().GetBytes(bytes);
    AccelConfig largest;
    largest.scaleX = 15.99951171875f;
    std::vector<unsigned char> expected;
    largest.GetBytes(expected);
    EXPECT_NE(bytes, expected);  // the last case wrote -2.5
    // The page is filled again because the last case left -2.5 in the record.
    ShowPage("Accelerometer", {Accel()});
    Tick("accel_adjust_scaling", true);
    Type("accel_scaling_X", "15.99999");
    bytes.clear();
    AccelConfig written = Working().GetAccelConfig();
    written.GetBytes(bytes);
    // A copy of the written record with only the X scale replaced, so a difference in the bytes
    // can come from that scale alone. One step more, 32768, would wrap to -32768 in 16 bits and
    // read as -16.
    AccelConfig reference = written;
    reference.scaleX = 32767.0f / 2048;
    expected.clear();
    reference.GetBytes(expected);
    EXPECT_EQ(bytes, expected);
}

TEST_F(NoviceMotion, OffsetBoundsFollowTheRecordsRange)
{
    struct Case {
        const char* what;
        const char* page;
        std::shared_ptr<AbstractConfig> record;
        const char* prefix;
        const char* accepted;
        const char* rejected;
        const char* bound;
    };
    // Each bound is 32768 counts in the record's unit, cut to two decimals. The smaller range has
    // smaller counts, so its bound is about a third of the full one. The rejected value is 0.01
    // beyond the bound.
    const Case cases[] = {
        {"full range", "Accelerometer", Accel(), "accel_", "-945.13", "945.14", "945.13"},
        {"reduced range", "Accelerometer", Accel(0, false), "accel_", "-313.81", "313.82", "313.81"},
        {"gyroscope", "Gyroscope", std::make_shared<GyroConfig>(), "gyro_", "-2279.51", "2279.52", "2279.51"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        const std::string prefix = test.prefix;
        ShowPage(test.page, {test.record});
        Tick(prefix + "adjust_offset", true);
        Type(prefix + "offset_X", test.accepted);
        EXPECT_FALSE(Red(prefix + "offset_X"));
        EXPECT_EQ(MarkedPages(5).count(test.page), 1u);
        Type(prefix + "offset_X", test.rejected);
        EXPECT_TRUE(Red(prefix + "offset_X"));
        EXPECT_EQ(Message(), std::string("Invalid X-axis offset! The allowed range is \u00B1") + test.bound + ".");
    }
    // -2279.51 is exactly the lowest 16-bit count. The refused 2279.52 typed after it has not
    // replaced it.
    EXPECT_EQ(Working().GetGyroConfig().offsetX, -32768);
}

TEST_F(NoviceMotion, TheExtendedRecordServesTheAccelerometerPage)
{
    auto extended = std::make_shared<AccelConfigExt>();
    // The code is an index into the list 2, 4, 8, 16, so 2 selects "8".
    extended->hardwareScale1 = 2;
    ShowPage("Accelerometer", {Accel(), extended});
    EXPECT_EQ(Items("accel_range"), (Texts{"2", "4", "8", "16"}));
    EXPECT_EQ(Selection("accel_range"), "8");
    // The edit goes to the extended record alone. The plain record beside it keeps its range and
    // gets no mark.
    Pick("accel_range", 3);
    EXPECT_EQ(Working().GetAccelConfigExt().hardwareScale1, 3);
    EXPECT_TRUE(Working().GetAccelConfig().hardwareScale0);
    EXPECT_EQ(MarkedTypes(5), std::set<ConfigType>{CONFIG_ACCEL_EXT});
}

TEST_F(NoviceMotion, ChipListsKeepARememberedIndexOnlyWhenTheyHaveIt)
{
    auto chip1 = std::make_shared<AccelConfigExt>();
    chip1->hardwareRate1 = 12;
    ShowPage("Accelerometer", {chip1});
    EXPECT_EQ(Choice("accel_rate")->GetSelection(), 12);
    // The list for this chip has no index 12, so the selection falls back to the first entry.
    noting->LoadAccelType(ACCEL_TYPE_LIS3LV02);
    EXPECT_EQ(Choice("accel_rate")->GetSelection(), 0);

    ShowPage("Accelerometer", {Accel()});
    EXPECT_EQ(Selection("accel_rate"), "640");

    // A code beyond the chip's list selects nothing and stays as received.
    chip1->hardwareRate1 = 25;
    ShowPage("Accelerometer", {chip1});
    EXPECT_EQ(Choice("accel_rate")->GetSelection(), wxNOT_FOUND);
    // An edit elsewhere on the page reads all its fields back. The empty selection must not
    // replace the received 25.
    Tick("accel_log", true);
    EXPECT_TRUE(Working().GetAccelConfigExt().enableLogging);
    EXPECT_EQ(Working().GetAccelConfigExt().hardwareRate1, 25);
}

TEST_F(NoviceMotion, AGyroscopeOutsideItsFullScaleShowsNoRange)
{
    auto gyro = std::make_shared<GyroConfig>();
    // The list has a single entry, for full scale, so a record without it has nothing to select.
    gyro->fullscale = false;
    ShowPage("Gyroscope", {gyro});
    EXPECT_EQ(Items("gyro_range"), (Texts{"2000"}));
    EXPECT_EQ(Choice("gyro_range")->GetSelection(), wxNOT_FOUND);
    EXPECT_FALSE(Shown("gyro_temp_comp"));
    EXPECT_FALSE(Shown("gyro_temp_comp_text"));
    // Reading the page back with no range selected must keep the flag false while it stores the
    // logging change.
    Tick("gyro_log", true);
    EXPECT_FALSE(Working().GetGyroConfig().fullscale);
    EXPECT_TRUE(Working().GetGyroConfig().enableLogging);
}

TEST_F(NoviceMotion, ACompassWithoutARangeFactorShowsNoPage)
{
    auto compass = std::make_shared<CompassConfig>();
    // 9 needs four bits. Cut to three it would arrive as 1, a gain that would not show this case.
    compass->hardwareGain = 9;
    ShowPage("Compass", {compass});
    // The byte form keeps three bits of the gain: the working copy as built.
    tavorin::test::LogCapture capture(0);
    ReplaceWorking({compass});
    EXPECT_EQ(ShownPage(), "EmptyPanel");
    EXPECT_TRUE(NodeButtonsEnabled(false));
    const auto& lines = capture.Lines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
        return line.find("compass hardware gain too high") != std::string::npos;
    }));

    // Read back all the same: nothing comes of it, and nothing escapes.
    SelectOnly("Compass");
    noting->UpdateModifiedConfig(false);
    EXPECT_EQ(Working().GetCompassConfig().hardwareGain, 9);
    EXPECT_TRUE(MarkedTypes(5).empty());
}

TEST_F(NoviceMotion, RatesMustReadAsPositiveNumbers)
{
    ShowPage("Accelerometer", {Accel()}, 100);
    Type("accel_sampling_rate", "33.3");
    // 100 / 33.3 is about 3.003, stored as the whole divisor 3.
    EXPECT_EQ(Working().GetAccelConfig().mod, 3u);
    EXPECT_TRUE(Working().GetAccelConfig().adoptMod);
    // 0.001 is a positive number, but it would need a divisor of 100000 and is refused like the
    // others. The divisor 3 from the accepted rate stays throughout.
    for (const char* rate : {"0", "-5", "x", "0.001"}) {
        SCOPED_TRACE(rate);
        Type("accel_sampling_rate", rate);
        EXPECT_TRUE(Red("accel_sampling_rate"));
        EXPECT_EQ(Message(), "Invalid sampling rate!");
        EXPECT_EQ(Working().GetAccelConfig().mod, 3u);
    }
}

TEST_F(NoviceMotion, AGlobalRateOfZeroIsNamedAndBuildsNoRecord)
{
    // The sensor's rate is stored as a divisor of the global rate, and a global rate of 0 allows
    // none.
    ShowPage("Accelerometer", {Accel()}, 0);
    // A copy, not a reference: it has to keep the values from before the edit.
    const AccelConfig before = Working().GetAccelConfig();
    Type("accel_sampling_rate", "50");
    EXPECT_EQ(Message(),
              "The node's global sampling rate is 0 Hz: set the global sampling rate before this sensor's rate.");
    EXPECT_EQ(noting->GetInfoBarFlags(), wxICON_ERROR);
    EXPECT_EQ(Working().GetAccelConfig().mod, before.mod);
    EXPECT_EQ(Working().GetAccelConfig().adoptMod, before.adoptMod);
}

TEST_F(NoviceMotion, AllInvalidValuesMakeOneMessageAndTheRateIsNotExamined)
{
    ShowPage("Accelerometer", {Accel()});
    Tick("accel_adjust_scaling", true);
    Tick("accel_adjust_offset", true);
    {
        // While events are blocked, setting the boxes starts no read-back, so all four bad values
        // are in place before the single one below. The block ends with the scope.
        wxEventBlocker quiet(noting);
        Box("accel_scaling_Y")->SetValue("20");
        Box("accel_scaling_Z")->SetValue("x");
        Box("accel_offset_X")->SetValue("1000");
        Box("accel_sampling_rate")->SetValue("x");
    }
    noting->UpdateModifiedConfig(false);
    // The scale and offset errors are gathered in one text, one line each. The bad rate is neither
    // named nor turned red, since it is looked at only once those fields are valid.
    EXPECT_EQ(Message(),
              "Invalid Y-axis scale! The allowed range is \u00B116.\nInvalid Z-axis scale! The allowed range is "
              "\u00B116.\nInvalid X-axis offset! The allowed range is \u00B1945.13.");
    EXPECT_FALSE(Red("accel_scaling_X"));
    EXPECT_TRUE(Red("accel_scaling_Y"));
    EXPECT_FALSE(Red("accel_sampling_rate"));
}

TEST_F(NoviceMotion, ClearingTheOffsetKeepsTheNodesOffsetInTheNewRange)
{
    ShowPage("Accelerometer", {Accel(100)});
    // The offset box is unticked, yet the count has to change with the unit. 100 x 0.0288431 =
    // 2.88431, and divided by the small range's 0.0095767 that gives 301.
    Pick("accel_range", 0);
    // 100 counts of 6 g are 301 counts of 2 g.
    EXPECT_EQ(Working().GetAccelConfig().offsetX, 301);
    // The count now differs from the node's, so it must be adopted. Back in the first range it is
    // 100 again and the flag is cleared.
    EXPECT_TRUE(Working().GetAccelConfig().adoptOffset);
    Pick("accel_range", 1);
    EXPECT_EQ(Working().GetAccelConfig().offsetX, 100);
    EXPECT_FALSE(Working().GetAccelConfig().adoptOffset);
}

// ---- The adjust boxes ----

TEST_F(NoviceMotion, AClickOnAnAdjustBoxSwitchesItsFieldsAndReadsThePageBack)
{
    auto gyro = std::make_shared<GyroConfig>();
    gyro->adoptOffset = true;
    // The byte form carries no adopt flags: the working copy as built.
    ShowPage("Gyroscope", {gyro});
    ReplaceWorking({gyro});
    EXPECT_TRUE(Enabled("gyro_offset_X"));
    EXPECT_TRUE(noting->readBacks.empty());
    Tick("gyro_adjust_offset", false);
    for (const char* axis : {"X", "Y", "Z"}) {
        EXPECT_FALSE(Enabled(std::string("gyro_offset_") + axis));
    }
    // One click gives exactly one read-back, noted with the value false.
    EXPECT_EQ(noting->readBacks, std::vector<bool>{false});

    // A fill's own event only sets the enabled state.
    noting->Forget();
    wxCommandEvent madeUp(wxEVT_CHECKBOX, Find<wxCheckBox>("gyro_adjust_offset")->GetId());
    madeUp.SetInt(1);
    // The extra long marks the event as coming from a fill, and the int is the ticked state. The
    // fields are enabled, but unlike after the click above nothing is read back.
    madeUp.SetExtraLong(1);
    noting->OnCheckOffset(madeUp);
    EXPECT_TRUE(Enabled("gyro_offset_Z"));
    EXPECT_TRUE(noting->readBacks.empty());
}

TEST_F(NoviceMotion, AFillSetsTheFieldsByTheAdoptFlags)
{
    auto accel = Accel();
    accel->adoptScale = false;
    accel->adoptOffset = true;
    // As in the test above, the adopt flags do not survive the byte form, so the record is put in
    // again as built.
    ShowPage("Accelerometer", {accel});
    ReplaceWorking({accel});
    EXPECT_FALSE(Enabled("accel_scaling_X"));
    EXPECT_TRUE(Enabled("accel_offset_X"));
    EXPECT_TRUE(noting->readBacks.empty());
}

// ---- Calibration results ----

TEST_F(NoviceMotion, CalibrationResultsLandOnThePageOfTheirQuantity)
{
    // A generic triple-axis record appears on the accelerometer page here. The results below name
    // its type and sensor 0, which is how they find that page.
    ShowPage("Accelerometer", {Generic(CONFIG_TRIPLE_AXIS, {ThreeAxis(0, 4)})});
    CalibrationResults results;
    results.configType = CONFIG_TRIPLE_AXIS;
    results.sensorID = 0;
    results.scaleX = 1.01;
    results.scaleY = 0.99;
    results.scaleZ = 1.0;
    results.offsetX = 0.1;
    results.offsetY = -0.2;
    results.offsetZ = 0;
    noting->FillCalibrationData(port, 5, results);
    // The results are taken over in a deferred call, so the events have to be handled before
    // anything is checked.
    Idle();
    EXPECT_EQ(ShownPage(), "AccelPanel");
    EXPECT_TRUE(Checked("accel_adjust_scaling"));
    EXPECT_TRUE(Checked("accel_adjust_offset"));
    const Texts shown{"1.01000", "0.99000", "1.00000", "0.10000", "-0.20000", "0.00000"};
    Texts values;
    for (const char* field : {"scaling_X", "scaling_Y", "scaling_Z", "offset_X", "offset_Y", "offset_Z"}) {
        values.push_back(Value(std::string("accel_") + field));
        EXPECT_TRUE(Enabled(std::string("accel_") + field)) << field;
    }
    EXPECT_EQ(values, shown);
    // The pane with the adjustment fields is opened too, so the new values can be seen.
    EXPECT_TRUE(dynamic_cast<wxCollapsiblePane*>(Find<wxWindow>("accel_coll_pane"))->IsExpanded());
    const TripleAxisConfig& written = WorkingTriple(0);
    // The bias is 1/8192 in this record, where the plain accelerometer record has 1/4096.
    EXPECT_FLOAT_EQ(written.scale1, 1.01f + 1.0f / 8192);
    EXPECT_TRUE(written.adoptScale);
    EXPECT_TRUE(written.adoptOffset);
    // The Y offset of -0.2 is stored as a whole number of counts, rounded to the nearest.
    EXPECT_EQ(written.offset2, static_cast<std::int32_t>(std::round(-0.2 / written.GetRangeFactor())));
}

TEST_F(NoviceMotion, ResultsWithoutAPageReadTheShownPageBackUnchanged)
{
    ShowPage("Barometer", {Generic(CONFIG_SINGLE_AXIS, {OneAxis(3)})});
    // One read-back beforehand settles whatever reading the page writes by itself, so that the
    // comparison below shows only what the results change. Forget then drops it from the record.
    noting->UpdateModifiedConfig(false);
    noting->Forget();
    const std::wstring before = WorkingSingle(3).ToString();
    CalibrationResults results;
    results.configType = CONFIG_SINGLE_AXIS;
    results.sensorID = 3;
    noting->CalibrationUpdate(port, 5, results);
    const auto lines = LogLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        std::make_pair(LOGLEVEL_DEBUG, std::string("SensorConfig: SetScaleOffset resource unavailable"))),
              lines.end());
    // The page is still read back once although the results found no fields to go to.
    EXPECT_EQ(noting->readBacks, std::vector<bool>{false});
    EXPECT_EQ(WorkingSingle(3).ToString(), before);

    // A compass without a range factor: nothing escapes the deferred call.
    auto compass = std::make_shared<CompassConfig>();
    compass->hardwareGain = 9;
    ShowPage("Accelerometer", {Accel(), compass});
    // Needed again for the gain of 9, which the byte form would cut to three bits.
    ReplaceWorking({Accel(), compass});
    results.configType = CONFIG_COMPASS;
    results.sensorID = -1;
    EXPECT_NO_THROW(noting->CalibrationUpdate(port, 5, results));
}

}  // namespace
}  // namespace studio::test
