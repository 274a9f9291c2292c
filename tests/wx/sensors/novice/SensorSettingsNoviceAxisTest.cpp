// The novice dialog's pages of the generic sensor descriptors: single-value
// sensors (barometer, temperature, unknown) and three-axis sensors, their
// ranges, limits and what a user's edit writes into the working descriptors.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/LogCapture.h"
#include "wx/sensors/SensorSettingsNoviceSensorFixture.h"
#include "wx/support/DialogTestKit.h"

namespace studio::test {
namespace {

using namespace tavorin;
using Texts = std::vector<std::string>;

// The tests put generic descriptors into the novice dialog, act on its controls as a user would,
// and compare the working descriptors with what the page showed. Singles or Triples wraps the
// descriptors and ShowPage opens the page on them. Tick, Type and Pick then make the edit, and
// WorkingSingle or WorkingTriple reads the result. An edit reads the page back as a whole, so a
// test can tick the log box and then check the sensitivity. ReplaceWorking comes after ShowPage,
// because it swaps the working copy under a page that is already open.
std::shared_ptr<AbstractConfig> Singles(const std::vector<std::shared_ptr<AxisConfig>>& descriptors)
{
    return Generic(CONFIG_SINGLE_AXIS, descriptors);
}

std::shared_ptr<AbstractConfig> Triples(const std::vector<std::shared_ptr<AxisConfig>>& descriptors)
{
    return Generic(CONFIG_TRIPLE_AXIS, descriptors);
}

// Builds a three-axis descriptor for sensor 1 that carries gyroscope settings. ThreeAxis alone
// leaves that pointer null, which the compensation test uses as its second situation.
std::shared_ptr<TripleAxisConfig> Gyroscope(int mode, bool compensation)
{
    auto gyro = ThreeAxis(1, 2000);
    auto settings = std::make_shared<GyroSpecificSettings>();
    settings->gSensorMode = mode;
    settings->gTempCompensation = compensation;
    gyro->specificSensorSettings = settings;
    return gyro;
}

// Compares whole lines, so an expected text must match the logged one exactly; a part of a longer
// line does not count.
bool Logged(const std::vector<std::string>& lines, const std::string& text)
{
    return std::find(lines.begin(), lines.end(), text) != lines.end();
}

class NoviceAxis : public NoviceSensorPage {};

// ---- Single-value sensors ----

TEST_F(NoviceAxis, SingleValuePagesTakeTheirSensitivityFromTheRange)
{
    struct Case {
        const char* page;
        std::uint8_t sensor;
        const char* panel;
        const char* prefix;
        const char* range;
        // The word expected after the edit. For the barometer it is the first number of the range
        // text, 260; for the temperature it is 0, although the text begins with -40.
        std::uint16_t sensitivity;
    };
    const Case cases[] = {
        {"Barometer", 3, "PressurePanel", "pressure_", "260 - 1260", 260},
        {"Temperature", 5, "TemperaturePanel", "temperature_", "-40 - 85", 0},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.page);
        ShowPage(test.page, {Singles({OneAxis(test.sensor)})});
        EXPECT_EQ(ShownPage(), test.panel);
        const std::string prefix = test.prefix;
        EXPECT_EQ(Items(prefix + "range"), Texts{test.range});
        EXPECT_EQ(Selection(prefix + "range"), test.range);
        Tick(prefix + "log", true);
        EXPECT_EQ(WorkingSingle(test.sensor).sensitivity, test.sensitivity);
        EXPECT_TRUE(WorkingSingle(test.sensor).enableLogging);
        // The set must hold exactly this type, so an edit that also marked another record type
        // would fail here.
        EXPECT_EQ(MarkedTypes(5), std::set<ConfigType>{CONFIG_SINGLE_AXIS});
    }
}

TEST_F(NoviceAxis, SingleValueLimitsFollowTheSensorsWord)
{
    struct Case {
        const char* what;
        const char* page;
        std::uint8_t sensor;
        const char* field;
        const char* entered;
        std::string message;  // empty: accepted
    };
    // The bounds are what a signed word can reach. A scale has 4096 steps per unit, so 32768 /
    // 4096 gives 8. The temperature offset of 327.68 is 32768 hundredths, and the barometer offset
    // of 2048 is 2^23 / 4096. For offsets the lower bound itself is accepted and the upper one
    // refused, while a scale refuses both 8 and -8.
    const Case cases[] = {
        {"temperature scale 8", "Temperature", 5, "temperature_scaling_X", "8",
         "Invalid scale! The allowed range is \u00B18.00."},
        {"temperature scale -8", "Temperature", 5, "temperature_scaling_X", "-8",
         "Invalid scale! The allowed range is \u00B18.00."},
        {"temperature scale 7.9999", "Temperature", 5, "temperature_scaling_X", "7.9999", ""},
        {"temperature offset -L", "Temperature", 5, "temperature_offset_X", "-327.68", ""},
        {"temperature offset L", "Temperature", 5, "temperature_offset_X", "327.68",
         "Invalid offset! The allowed range is \u00B1327.68."},
        {"barometer scale", "Barometer", 3, "pressure_scaling_X", "2048",
         "Invalid scale! The allowed range is \u00B12048.00."},
        {"barometer offset", "Barometer", 3, "pressure_offset_X", "2048",
         "Invalid offset! The allowed range is \u00B12048.00."},
        {"barometer offset -L", "Barometer", 3, "pressure_offset_X", "-2048", ""},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        ShowPage(test.page, {Singles({OneAxis(test.sensor)})});
        const std::string field = test.field;
        // Keeps the text up to and including the first underscore: "temperature_scaling_X" gives
        // "temperature_", from which the names of the two check boxes are built.
        const std::string prefix = field.substr(0, field.find('_') + 1);
        // Both boxes are ticked before the value is typed, so the colour and the message checked
        // below come from the typed value.
        Tick(prefix + "adjust_scaling", true);
        Tick(prefix + "adjust_offset", true);
        Type(field, test.entered);
        EXPECT_EQ(Red(field), !test.message.empty());
        if (!test.message.empty()) {
            EXPECT_EQ(Message(), test.message);
        }
    }
    // The last case: -2048 hPa is the lowest count of 24 bits.
    EXPECT_EQ(WorkingSingle(3).offset1, -(1 << 23));
}

TEST_F(NoviceAxis, AnEnteredScaleKeepsHalfAStepOfTwelveFractionBits)
{
    ShowPage("Temperature", {Singles({OneAxis(5)})});
    Tick("temperature_adjust_scaling", true);
    // Ticking the box alone already stores the half step: 1 + 1 / 8192 is 1.0001220703125, where
    // one step is 1 / 4096.
    EXPECT_EQ(WorkingSingle(5).scale1, 1.0001220703125f);
    EXPECT_TRUE(WorkingSingle(5).adoptScale);
    Type("temperature_scaling_X", "7.9999");
    // In steps this is 7.9999 * 4096 + 0.5, about 32768.09, which is just past 32767, the largest
    // signed 16-bit value. The float keeps the excess; only the byte form is limited.
    EXPECT_EQ(WorkingSingle(5).scale1, static_cast<float>(7.9999 + 1.0 / 8192));
    // The writer saturates the word: the scale travels as 7F FF.
    std::vector<unsigned char> written;
    WorkingSingle(5).GetBytes(written);
    // A copy that differs in the scale alone, so equal bytes show that the entered scale is
    // written as the largest one and the other fields are unaffected.
    SingleAxisConfig largest = WorkingSingle(5);
    largest.scale1 = 32767.0f / 4096;
    std::vector<unsigned char> expected;
    largest.GetBytes(expected);
    EXPECT_EQ(written, expected);
}

TEST_F(NoviceAxis, AnUnknownSingleValueSensorHasNeitherRangeNorScales)
{
    // The capture starts before the page is opened, because the line about the unhandled sensor is
    // logged while the page loads.
    tavorin::test::LogCapture capture(-2);
    ShowPage("Unknown Single 9", {Singles({OneAxis(9)})});
    EXPECT_EQ(ShownPage(), "UnknownSensorPanel");
    EXPECT_TRUE(Items("unknown_range").empty());
    EXPECT_FALSE(Enabled("unknown_range"));
    EXPECT_FALSE(Shown("unknown_coll_pane"));
    EXPECT_TRUE(Logged(capture.Texts(), "LoadSingleAxisType: Unhandled sensorID: 9"));
    Tick("unknown_log", true);
    // There is no range text to take a number from, so the read-back stores 0, yet the logging
    // flag is still applied.
    EXPECT_EQ(WorkingSingle(9).sensitivity, 0);
    EXPECT_TRUE(WorkingSingle(9).enableLogging);
}

TEST_F(NoviceAxis, TheDataAcquisitionChannelIsRefused)
{
    // Sensor 2 is among the received descriptors, so the refusals below come from its ID and not
    // from a missing descriptor.
    ShowPage("Barometer", {Singles({OneAxis(3), OneAxis(2)})});
    EXPECT_FALSE(noting->UseSingleAxisConfig(Working(), 2));
    EXPECT_EQ(noting->GetSingleAxisConfig(5, 2), nullptr);
}

TEST_F(NoviceAxis, EnablingSamplingMovesOffAChannelOfAnotherSensor)
{
    auto barometer = OneAxis(3);
    // Both sensors name channel 0, but the temperature is not sampled yet, so the conflict arises
    // only when its box is ticked.
    barometer->samplingChannel = 0;
    auto temperature = OneAxis(5);
    temperature->samplingChannel = 0;
    temperature->enableSampling = false;
    ShowPage("Temperature", {Singles({barometer, temperature})});
    Tick("temperature_enable_sampling", true);
    EXPECT_TRUE(WorkingSingle(5).enableSampling);
    // The test does not fix which number is chosen, only that it is not the barometer's and that
    // the channel map assigns it to sensor 5.
    EXPECT_NE(WorkingSingle(5).samplingChannel, 0);
    const auto channels = Working().GetChannelMap();
    const auto own = channels.find(WorkingSingle(5).samplingChannel);
    ASSERT_NE(own, channels.end());
    EXPECT_EQ(own->second.sensorID, 5);

    // A number the sensor already holds stays.
    const std::uint8_t kept = WorkingSingle(5).samplingChannel;
    // An unrelated edit reads the page back again. The sensor must recognise its own channel as
    // its own, or the number would change with each click.
    Tick("temperature_log", true);
    EXPECT_EQ(WorkingSingle(5).samplingChannel, kept);
}

TEST_F(NoviceAxis, ARateThatDividesNothingIsAppliedAsTheNearestDivider)
{
    // The last argument is the global rate. 100 / 30 is 3.33, the nearest divider is 3, and 100 /
    // 3 gives the 33.3333 in the message.
    ShowPage("Temperature", {Singles({OneAxis(5)})}, 100);
    Type("temperature_sampling_rate", "30");
    EXPECT_EQ(Find<wxWindow>("temperature_sampling_rate")->GetBackgroundColour(), wxColour(255, 128, 0));
    EXPECT_EQ(Message(), "Sampling rate is not a divisor of the global sampling rate! Using: 33.3333.");
    EXPECT_EQ(noting->GetInfoBarFlags(), wxICON_WARNING);
    EXPECT_EQ(WorkingSingle(5).mod, 3u);
    EXPECT_TRUE(WorkingSingle(5).adoptMod);
}

// ---- Three-axis sensors ----

TEST_F(NoviceAxis, ThreeAxisRangesSelectByTheirLeadingNumber)
{
    struct Case {
        const char* page;
        std::uint8_t sensor;
        // The stored word is a whole number, so 62 has to find the entry "62.5" and 31 the entry
        // "31.25". The accelerometer's 3 has no entry of its own and shows "2"; the next edit then
        // stores 2 in its place.
        std::uint16_t sensitivity;
        const char* shown;
        std::uint16_t readBack;
    };
    const Case cases[] = {
        {"Gyroscope", 6, 62, "62.5", 62},
        {"Gyroscope", 6, 31, "31.25", 31},
        {"Gyroscope", 6, 2000, "2000", 2000},
        {"Accelerometer", 0, 3, "2", 2},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.shown);
        ShowPage(test.page, {Triples({ThreeAxis(test.sensor, 0)})});
        // The byte form keeps only the chip's ranges: the working copy as built.
        ReplaceWorking({Triples({ThreeAxis(test.sensor, test.sensitivity)})});
        const std::string prefix = test.sensor == 0 ? "accel_" : "gyro_";
        EXPECT_EQ(Selection(prefix + "range"), test.shown);
        Tick(prefix + "log", true);
        EXPECT_EQ(WorkingTriple(test.sensor).sensitivity, test.readBack);
    }
}

TEST_F(NoviceAxis, TheHighGAccelerometerUsesTheAccelerometerPageWithoutItsRateChoice)
{
    ShowPage("Accelerometer", {std::make_shared<AccelConfig>()});
    EXPECT_TRUE(Shown("accel_rate"));
    // The fixed record stays in the working copy beside sensor 12, so the hidden rate controls
    // follow from the descriptor being used and not from the record's absence.
    ReplaceWorking({std::make_shared<AccelConfig>(), Triples({ThreeAxis(12, 320)})});
    EXPECT_TRUE(noting->UseTripleAxisConfig(Working(), 12));
    EXPECT_EQ(Items("accel_range"), (Texts{"32", "64", "128", "256", "320"}));
    EXPECT_EQ(Selection("accel_range"), "320");
    EXPECT_FALSE(Shown("accel_rate"));
    EXPECT_FALSE(Shown("accel_rate_text"));
}

TEST_F(NoviceAxis, OffsetBoundsComeFromTheRangeHeldBeforeTheEdit)
{
    struct Case {
        std::uint16_t sensitivity;
        // The bound is the range in g times 9.80665: 4 g gives 39.23 and 2 g gives 19.61. The
        // entered 100 exceeds both, so each case produces the message.
        const char* bound;
    };
    // Sensitivity 3 shows "2" but still converts with the 4 g it stands for.
    for (const Case& test : {Case{3, "39.23"}, Case{2, "19.61"}}) {
        SCOPED_TRACE(test.bound);
        ShowPage("Accelerometer", {Triples({ThreeAxis(0, 2)})});
        ReplaceWorking({Triples({ThreeAxis(0, test.sensitivity)})});
        EXPECT_EQ(Selection("accel_range"), "2");
        {
            // One read-back: a click alone would store the shown range already.
            wxEventBlocker quiet(noting);
            Find<wxCheckBox>("accel_adjust_offset")->SetValue(true);
            Box("accel_offset_X")->SetValue("100");
        }
        // This single read-back must convert the offset with the sensitivity held so far. If the
        // shown "2" were stored first, the first case would report 19.61 instead of 39.23.
        noting->UpdateModifiedConfig(false);
        EXPECT_EQ(Message(), std::string("Invalid X-axis offset! The allowed range is \u00B1") + test.bound + ".");
    }
}

TEST_F(NoviceAxis, TheGyroscopesTemperatureCompensationIsItsOwn)
{
    ShowPage("Gyroscope", {Triples({Gyroscope(2, false)})});
    EXPECT_TRUE(Shown("gyro_temp_comp"));
    EXPECT_TRUE(Shown("gyro_temp_comp_text"));
    EXPECT_FALSE(Find<wxCheckBox>("gyro_temp_comp")->GetValue());
    Tick("gyro_temp_comp", true);
    // The settings are held through a base pointer, so the cast gives null when they are absent or
    // of another kind; the assertion below stops the test before they are used.
    const auto* settings =
        dynamic_cast<const GyroSpecificSettings*>(WorkingTriple(1).specificSensorSettings.get());
    ASSERT_NE(settings, nullptr);
    // The descriptor was built with mode 2, but after the edit the working settings hold 0.
    EXPECT_EQ(settings->gSensorMode, 0);
    EXPECT_TRUE(settings->gTempCompensation);

    ShowPage("Gyroscope", {Triples({ThreeAxis(6, 2000)})});
    EXPECT_FALSE(Shown("gyro_temp_comp"));
    EXPECT_FALSE(Shown("gyro_temp_comp_text"));

    // Without received settings the working ones stay, and nothing breaks.
    ShowPage("Gyroscope", {Triples({ThreeAxis(1, 2000)})});
    // Keeps the pointer itself, so the comparison after the edit shows that the same object is
    // still attached and not merely an equal one.
    const auto working = WorkingTriple(1).specificSensorSettings;
    Tick("gyro_log", true);
    EXPECT_TRUE(WorkingTriple(1).enableLogging);
    EXPECT_EQ(WorkingTriple(1).specificSensorSettings, working);
    // Here the working copy has no settings either. The edit must still go through and must not
    // create any.
    ReplaceWorking({Triples({ThreeAxis(1, 2000)})});
    Tick("gyro_log", false);
    EXPECT_FALSE(WorkingTriple(1).enableLogging);
    EXPECT_EQ(WorkingTriple(1).specificSensorSettings, nullptr);
}

TEST_F(NoviceAxis, OneInvalidAxisKeepsAllThreeScales)
{
    ShowPage("Accelerometer", {Triples({ThreeAxis(0, 4)})});
    Tick("accel_adjust_scaling", true);
    const float before = WorkingTriple(0).scale1;
    {
        // X and Z change without a read-back of their own. Typing Y then triggers the one that
        // judges all three, so the valid 1.5 for X is held back only by the 9 in Y.
        wxEventBlocker quiet(noting);
        Box("accel_scaling_X")->SetValue("1.5");
        Box("accel_scaling_Z")->SetValue("0.5");
    }
    Type("accel_scaling_Y", "9");
    EXPECT_EQ(WorkingTriple(0).scale1, before);
    EXPECT_FALSE(Red("accel_scaling_X"));
    EXPECT_TRUE(Red("accel_scaling_Y"));
    EXPECT_FALSE(Red("accel_scaling_Z"));
    EXPECT_EQ(Message(), "Invalid Y-axis scale! The allowed range is \u00B18.00.");
}

TEST_F(NoviceAxis, ARangeChangeKeepsTheNodesOffsetsInPhysicalUnits)
{
    auto accel = ThreeAxis(0, 4);
    accel->offset1 = 1001;
    accel->offset2 = -7;
    ShowPage("Accelerometer", {Triples({accel})});
    // Entry 2 is the 8 g range, where one count is worth twice as much. The offsets are halved and
    // cut toward zero: 1001 becomes 500 and -7 becomes -3.
    Pick("accel_range", 2);
    EXPECT_EQ(WorkingTriple(0).sensitivity, 8);
    EXPECT_EQ(WorkingTriple(0).offset1, 500);
    EXPECT_EQ(WorkingTriple(0).offset2, -3);
    EXPECT_TRUE(WorkingTriple(0).adoptOffset);
    Pick("accel_range", 1);
    // Doubling the working 500 would give 1000. Getting 1001 back shows that the conversion starts
    // from the node's own offset, so nothing is lost by switching ranges back and forth, and there
    // is no offset left to adopt.
    EXPECT_EQ(WorkingTriple(0).offset1, 1001);
    EXPECT_FALSE(WorkingTriple(0).adoptOffset);
}

TEST_F(NoviceAxis, AnUnknownThreeAxisSensorShowsTheUnknownPage)
{
    ShowPage("Accelerometer", {Triples({ThreeAxis(0, 4), ThreeAxis(4, 0)})});
    // The known accelerometer page is opened first and the capture starts afterwards, so the
    // logged line comes from the switch to sensor 4.
    tavorin::test::LogCapture capture(-2);
    noting->SelectPanel("Unknown Triple 4", wxEmptyString, false);
    EXPECT_TRUE(noting->UseTripleAxisConfig(Working(), 4));
    EXPECT_TRUE(Items("unknown_range").empty());
    EXPECT_FALSE(Enabled("unknown_range"));
    EXPECT_FALSE(Shown("unknown_coll_pane"));
    EXPECT_TRUE(Logged(capture.Texts(), "LoadTripleAxisType: Unhandled sensorID: 4"));
}

TEST_F(NoviceAxis, MotionPagesPickTheDescriptorOrTheFixedRecord)
{
    ShowPage("Accelerometer", {Triples({ThreeAxis(13, 16)})});
    EXPECT_EQ(Items("accel_range").size(), 5u);
    EXPECT_FALSE(Shown("accel_rate"));
    Tick("accel_log", true);
    EXPECT_TRUE(WorkingTriple(13).enableLogging);

    ShowPage("Accelerometer", {std::make_shared<AccelConfig>()});
    EXPECT_EQ(Items("accel_range"), (Texts{"2", "6"}));
    EXPECT_TRUE(Shown("accel_rate"));

    // A high-g page without a high-g descriptor has nothing to show.
    SelectOnly("Accelerometer (High G)");
    noting->OnNodeListUpdate(kMarkerPageRefill);
    Idle();
    EXPECT_EQ(ShownPage(), "EmptyPanel");
}

TEST_F(NoviceAxis, ScreenshotsOfTheSensorPages)
{
    struct Case {
        const char* page;
        std::shared_ptr<AbstractConfig> record;
        const char* file;
    };
    const Case cases[] = {
        {"Accelerometer", std::make_shared<AccelConfig>(), "novice-accelerometer"},
        {"Gyroscope", Triples({Gyroscope(0, true)}), "novice-gyroscope"},
        {"Barometer", Singles({OneAxis(3)}), "novice-barometer"},
        {"Unknown Single 9", Singles({OneAxis(9)}), "novice-unknown"},
    };
    noting->Show();
    for (const Case& test : cases) {
        SCOPED_TRACE(test.page);
        ShowPage(test.page, {test.record});
        // Only checks that saving returned a non-empty result; the picture itself is not compared.
        EXPECT_FALSE(SaveScreenshot(noting, test.file).empty());
    }
}

}  // namespace
}  // namespace studio::test
