// The calibration dialog's rules without a window: the six number fields,
// the colour of a result value and which sensors a page needs sound.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <limits>

#include "wx/devices/CalibrationRules.h"

namespace {

using calibration_rules::ValueColour;

// A row of the field table. The errors text is the whole expected message, one newline-ended line
// for each bad field, so an empty string means that all six fields pass. The name becomes the last
// part of the generated test name, which gtest requires to be unique and free of spaces and
// punctuation.
struct CalibrationFieldCase {
    const char* name;
    calibration_rules::FieldTexts texts;
    wxString errors;
};

// Baseline in which every field passes: three thresholds for acceleration, compass and gyroscope,
// then three targets in the same order. The single-fault rows start from it, so a text here that
// stopped being valid would add its line to all of them.
const calibration_rules::FieldTexts kCalibrationGoodFields{"2", "0.1", "50", "9.80665", "0.4905", "360"};

// Swaps one text in a copy of the good fields, so an expected error can come only from that field.
// The index runs from 0 to 5 and is not checked here; CalibrationFieldsWith(3, "-9.8") spoils the
// acceleration target.
calibration_rules::FieldTexts CalibrationFieldsWith(std::size_t field, const wxString& text)
{
    calibration_rules::FieldTexts texts = kCalibrationGoodFields;
    texts[field] = text;
    return texts;
}

// The message line of each field, in field order.
const std::array<const char*, 6> kCalibrationFieldLines{
    "Invalid acceleration threshold!", "Invalid compass threshold!", "Invalid gyroscope threshold!",
    "Invalid acceleration target!",    "Invalid compass target!",    "Invalid gyroscope target!"};

class CalibrationFieldCheck : public testing::TestWithParam<CalibrationFieldCase> {};

// Checks the message as a whole, which fixes the order and the line ends, and then the six flags
// against the same expected text.
TEST_P(CalibrationFieldCheck, ReportsEachInvalidFieldInOrder)
{
    const CalibrationFieldCase& row = GetParam();
    const calibration_rules::FieldCheck check = calibration_rules::CheckFields(row.texts);
    EXPECT_EQ(check.errors, row.errors);
    for (std::size_t i = 0; i < row.texts.size(); ++i) {
        // A flag must be false exactly when the expected text holds that field's line. None of the
        // six lines is part of another, so the search cannot hit the wrong field. For
        // CompassTargetEmpty only i = 4 expects false.
        EXPECT_EQ(check.valid[i], !row.errors.Contains(kCalibrationFieldLines[i])) << "field " << i;
    }
}

// The rows hold the limits of each field. Zero, negative numbers, plain text, an empty field and
// trailing text as in "1x" are each tried on some threshold or target. The gyroscope target
// differs: 0 and -360 pass there, because a turn may go either way, and only text that is no
// number fails. The last row spoils all six at once to show that checking goes on after the first
// error.
INSTANTIATE_TEST_SUITE_P(
    Calibration, CalibrationFieldCheck,
    testing::Values(
        CalibrationFieldCase{"Defaults", kCalibrationGoodFields, ""},
        CalibrationFieldCase{"AccelThresholdZero", CalibrationFieldsWith(0, "0"), "Invalid acceleration threshold!\n"},
        CalibrationFieldCase{"AccelThresholdNegative", CalibrationFieldsWith(0, "-1"),
                             "Invalid acceleration threshold!\n"},
        CalibrationFieldCase{"AccelThresholdText", CalibrationFieldsWith(0, "abc"),
                             "Invalid acceleration threshold!\n"},
        CalibrationFieldCase{"CompassThresholdZero", CalibrationFieldsWith(1, "0"), "Invalid compass threshold!\n"},
        CalibrationFieldCase{"GyroThresholdTrailingText", CalibrationFieldsWith(2, "1x"),
                             "Invalid gyroscope threshold!\n"},
        CalibrationFieldCase{"AccelTargetNegative", CalibrationFieldsWith(3, "-9.8"),
                             "Invalid acceleration target!\n"},
        CalibrationFieldCase{"CompassTargetEmpty", CalibrationFieldsWith(4, ""), "Invalid compass target!\n"},
        CalibrationFieldCase{"GyroTargetText", CalibrationFieldsWith(5, "abc"), "Invalid gyroscope target!\n"},
        CalibrationFieldCase{"GyroTargetZeroPasses", CalibrationFieldsWith(5, "0"), ""},
        CalibrationFieldCase{"GyroTargetNegativePasses", CalibrationFieldsWith(5, "-360"), ""},
        CalibrationFieldCase{"AllInvalidInFieldOrder",
                             {"x", "0", "-5", "", "abc", "1x"},
                             "Invalid acceleration threshold!\nInvalid compass threshold!\nInvalid gyroscope "
                             "threshold!\nInvalid acceleration target!\nInvalid compass target!\nInvalid gyroscope "
                             "target!\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// The numbers come back in field order, and the gyroscope target keeps its sign.
TEST(CalibrationFieldValues, ValidFieldsGiveTheirNumbers)
{
    const calibration_rules::FieldCheck check = calibration_rules::CheckFields({"2", "0.1", "50", "9.80665", "0.4905", "-360"});
    // The arrays are compared exactly, without a tolerance, so "0.1" must be parsed to the very
    // double that the literal 0.1 gives.
    EXPECT_EQ(check.values, (std::array<double, 6>{2.0, 0.1, 50.0, 9.80665, 0.4905, -360.0}));
}

// A row for either colour function. The target matters only in offset rows; scale rows fill it in
// but never read it. With present false there are no results yet, and the value must not influence
// the colour.
struct CalibrationColourCase {
    const char* name;
    bool scale;  // else an offset against the limit of `target`
    double value;
    double target;
    bool present;
    ValueColour colour;
};

class CalibrationValueColours : public testing::TestWithParam<CalibrationColourCase> {};

TEST_P(CalibrationValueColours, FollowThePlausibilityRanges)
{
    const CalibrationColourCase& row = GetParam();
    // Offset rows get their limit from OffsetLimit instead of a number in the table, so a change
    // to that rule also moves the colours expected here.
    const ValueColour colour =
        row.scale ? calibration_rules::ScaleColour(row.value, row.present)
                  : calibration_rules::OffsetColour(row.value, calibration_rules::OffsetLimit(row.target), row.present);
    EXPECT_EQ(colour, row.colour);
}

// NaN is false in every ordered comparison. A test for "too small or too large" alone would let it
// pass as plausible, which is why rows with NaN ask for red.
constexpr double kCalibrationNaN = std::numeric_limits<double>::quiet_NaN();
// With this target the offset limit is 3 * 9.80665 = 29.41995, so the rows with 29.0 and 30.0 lie
// on either side of it.
constexpr double kCalibrationG = 9.80665;

// Scales from 0.25 to 4 keep the default colour, those further out but within 0.1 to 10 turn
// orange, and the rest are red; the bounds belong to the milder colour. Offsets are judged by
// size, so -30 is orange like 30, and an offset equal to its limit (1.0 for target 0) is still
// fine. Red is for offsets that are not finite. Without results even NaN stays in the default
// colour.
INSTANTIATE_TEST_SUITE_P(
    Calibration, CalibrationValueColours,
    testing::Values(CalibrationColourCase{"ScaleOne", true, 1.0, kCalibrationG, true, ValueColour::Default},
                    CalibrationColourCase{"ScaleAtLowerHintBound", true, 0.25, kCalibrationG, true, ValueColour::Default},
                    CalibrationColourCase{"ScaleAtUpperHintBound", true, 4.0, kCalibrationG, true, ValueColour::Default},
                    CalibrationColourCase{"ScaleSmall", true, 0.2, kCalibrationG, true, ValueColour::Orange},
                    CalibrationColourCase{"ScaleLarge", true, 5.0, kCalibrationG, true, ValueColour::Orange},
                    CalibrationColourCase{"ScaleAtLowerBound", true, 0.1, kCalibrationG, true, ValueColour::Orange},
                    CalibrationColourCase{"ScaleAtUpperBound", true, 10.0, kCalibrationG, true, ValueColour::Orange},
                    CalibrationColourCase{"ScaleTiny", true, 0.05, kCalibrationG, true, ValueColour::Red},
                    CalibrationColourCase{"ScaleHuge", true, 12.0, kCalibrationG, true, ValueColour::Red},
                    CalibrationColourCase{"ScaleNaN", true, kCalibrationNaN, kCalibrationG, true, ValueColour::Red},
                    CalibrationColourCase{"ScaleWithoutResults", true, 0.05, kCalibrationG, false,
                                          ValueColour::Default},
                    CalibrationColourCase{"OffsetInside", false, 29.0, kCalibrationG, true, ValueColour::Default},
                    CalibrationColourCase{"OffsetBeyondThreeTargets", false, 30.0, kCalibrationG, true,
                                          ValueColour::Orange},
                    CalibrationColourCase{"OffsetNegativeBeyond", false, -30.0, kCalibrationG, true,
                                          ValueColour::Orange},
                    CalibrationColourCase{"OffsetNaN", false, kCalibrationNaN, kCalibrationG, true, ValueColour::Red},
                    CalibrationColourCase{"OffsetInfinite", false, std::numeric_limits<double>::infinity(),
                                          kCalibrationG, true, ValueColour::Red},
                    CalibrationColourCase{"OffsetZeroTargetLimitOne", false, 1.5, 0.0, true, ValueColour::Orange},
                    CalibrationColourCase{"OffsetZeroTargetInside", false, 1.0, 0.0, true, ValueColour::Default},
                    CalibrationColourCase{"OffsetWithoutResults", false, kCalibrationNaN, kCalibrationG, false,
                                          ValueColour::Default}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CalibrationOffsetLimit, IsThreeTargetsOrOne)
{
    // The product may be rounded in its last digits, so this line allows a few units of error,
    // while the fallback below is compared exactly.
    EXPECT_DOUBLE_EQ(calibration_rules::OffsetLimit(kCalibrationG), 29.41995);
    // Three times a zero target would give a limit of 0 and colour every offset but zero; the
    // limit is 1 instead.
    EXPECT_EQ(calibration_rules::OffsetLimit(0.0), 1.0);
    // A negative target falls back to 1 as well, since -6 could not serve as a limit for a size.
    EXPECT_EQ(calibration_rules::OffsetLimit(-2.0), 1.0);
}

// A row gives the page, the soundness of each of the three sensors and the verdict expected for
// the page as a whole.
struct CalibrationPageCase {
    const char* name;
    tavorin::ValueType page;
    bool accel;
    bool compass;
    bool gyro;
    bool sound;
};

class CalibrationPageSoundness : public testing::TestWithParam<CalibrationPageCase> {};

// The three flags are passed in the order accelerometer, compass, gyroscope; swapping two of them
// would still compile, as all are bool.
TEST_P(CalibrationPageSoundness, CountsTheSensorsOfThePage)
{
    const CalibrationPageCase& row = GetParam();
    EXPECT_EQ(calibration_rules::PageSound(row.page, row.accel, row.compass, row.gyro), row.sound);
}

// The acceleration and compass pages depend on each other's sensor: one unsound sensor of the two
// spoils either page, while an unsound gyroscope does not matter there. The gyroscope page ignores
// the compass. VALUE_DISABLED belongs to no page and is never sound, even with three sound
// sensors.
INSTANTIATE_TEST_SUITE_P(
    Calibration, CalibrationPageSoundness,
    testing::Values(CalibrationPageCase{"AccelAllSound", tavorin::VALUE_ACCELERATION, true, true, true, true},
                    CalibrationPageCase{"AccelPageUnsoundCompass", tavorin::VALUE_ACCELERATION, true, false, true,
                                        false},
                    CalibrationPageCase{"CompassPageUnsoundAccel", tavorin::VALUE_COMPASS, false, true, true, false},
                    CalibrationPageCase{"AccelPageIgnoresGyro", tavorin::VALUE_ACCELERATION, true, true, false, true},
                    CalibrationPageCase{"GyroPageIgnoresCompass", tavorin::VALUE_GYROSCOPE, true, false, true, true},
                    CalibrationPageCase{"GyroPageUnsoundGyro", tavorin::VALUE_GYROSCOPE, true, true, false, false},
                    CalibrationPageCase{"NoPage", tavorin::VALUE_DISABLED, true, true, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
