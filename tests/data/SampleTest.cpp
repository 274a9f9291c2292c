/*
 * Exercises the plain data record of one sensor frame through the static helpers that fill, merge
 * and interpolate it, and through the averaging over a range of frames. Most cases build samples
 * with the setters, run one operation and compare values together with their validity flags,
 * because a quantity counts as present through its flag or through a non-empty container. Expected
 * numbers are chosen so that a wrong divisor, a wrong rounding or a 32-bit overflow changes the
 * result. The operations differ in what they do with missing data: averaging uses the samples that
 * have a quantity, updating keeps the target's value, and interpolation drops whatever one side
 * lacks.
 */
#include "data/Sample.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "data/SampleData.h"

namespace tavorin {
namespace {

using Triple = std::array<double, 3>;

// Derives the other frame fields from the sequence number so that averages can be worked out by
// hand: 13 gives slot 1, index 1 and sample number 130. The timestamp is stored with its valid
// flag false, which lets the averaging tests show that the result's flag does not come from the
// inputs.
Sample withFrame(std::uint32_t seqNr, double timestamp)
{
    Sample sample;
    SampleData::SetFrameInfo(sample, seqNr, seqNr % 4, 1);
    SampleData::SetTimestamp(sample, timestamp, seqNr * 10, false);
    return sample;
}

TEST(Sample, DefaultHasNothing)
{
    const Sample sample;
    // Joining the flags with "or" makes a single flag that is wrongly set fail the check.
    EXPECT_FALSE(sample.timestampValid || sample.accelValid || sample.compassValid || sample.gyroValid ||
                 sample.accelHighGValid || sample.pressureValid || sample.temperatureValid || sample.rssiValid ||
                 sample.rtcValid || sample.orientationValid || sample.eulerValid);
    // Zero, not the identity.
    EXPECT_EQ(sample.orientation.w, 0.0);
    EXPECT_EQ(sample.gps, nullptr);
    EXPECT_TRUE(sample.status.empty() && sample.adc.empty() && sample.axisData.empty());
    // Value initialisation with empty braces is what the tests rely on when they store a blank
    // status entry.
    const StatusValue status{};
    EXPECT_FALSE(status.itemForm);
    EXPECT_EQ(status.raw, 0u);
}

TEST(Sample, SettersSetValueAndFlag)
{
    Sample sample;
    SampleData::SetFrameInfo(sample, 7, 3, 2);
    EXPECT_EQ(sample.seqNr, 7u);
    EXPECT_EQ(sample.slot, 3u);
    EXPECT_EQ(sample.index, 2u);
    SampleData::SetAccel(sample, 1, 2, 3);
    EXPECT_TRUE(sample.accelValid);
    EXPECT_EQ(sample.accel, (Triple{1, 2, 3}));
    SampleData::SetRTC(sample, 99);
    EXPECT_TRUE(sample.rtcValid);
    // The braces hold the item form flag, the value and the raw reading, in that order. The second
    // call for the same key must replace the whole entry, so both the flag and the raw 360 have to
    // come from it.
    SampleData::SetStatus(sample, STATUS_BAT_VOLTAGE, {true, 3.7, 370});
    SampleData::SetStatus(sample, STATUS_BAT_VOLTAGE, {false, 3.6, 360});
    EXPECT_FALSE(sample.status.at(STATUS_BAT_VOLTAGE).itemForm);
    EXPECT_EQ(sample.status.at(STATUS_BAT_VOLTAGE).raw, 360u);
    SampleData::SetIMA(sample, {1, 2});
    // Passing the sample its own vector checks that the setter copes with a source that aliases
    // its destination; clearing the destination before reading would lose {1, 2}.
    SampleData::SetIMA(sample, sample.ima);
    EXPECT_EQ(sample.ima, (std::vector<double>{1, 2}));

    // A default quaternion is the identity, unlike the all-zero orientation of a default sample,
    // so it yields three zero angles that are nevertheless valid.
    SampleData::SetOrientation(sample, Quaternion());
    EXPECT_TRUE(sample.orientationValid && sample.eulerValid);
    EXPECT_EQ(sample.euler, (Triple{0, 0, 0}));
    // A quaternion holds half the rotation angle: pi/12 is 15 degrees, so this is a turn of 30
    // degrees about x. It also shows that a second call recomputes the angles instead of keeping
    // the zeros.
    SampleData::SetOrientation(sample, Quaternion(std::cos(M_PI / 12), std::sin(M_PI / 12), 0, 0));
    EXPECT_NEAR(sample.euler[0], 30, 1e-9);  // roll follows the orientation
}

// The stored angles are those of the "ZYX" order bit for bit (a NaN as NaN):
// at the gimbal, for a zero, a non-unit and a NaN orientation too.
TEST(Sample, EulerAnglesAreTheZyxOnesBitForBit)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double half = std::sqrt(0.5);
    // Three entries put the sine of the pitch at plus or minus one: the two built from half, and
    // (0.5, -0.5, 0.5, 0.5), where 2(wy - xz) = 2(0.25 + 0.25) = 1. Those are the places where
    // roll and yaw are no longer independent and a differently arranged formula would show.
    for (const Quaternion& q :
         {Quaternion(0.9, 0.1, 0.3, 0.2), Quaternion(half, 0, half, 0), Quaternion(half, 0, -half, 0),
          Quaternion(0.5, -0.5, 0.5, 0.5), Quaternion(0, 0, 0, 0), Quaternion(2, -1, 0.5, 3),
          Quaternion(16000 / 16384.0, 1000 / 16384.0, 2000 / 16384.0, 3000 / 16384.0), Quaternion(nan, 0, 0, 1)}) {
        Sample sample;
        SampleData::SetOrientation(sample, q);
        Triple matched{};
        // The general conversion, told the axis order by name, serves as the reference; its three
        // outputs land in the same order as the stored angles.
        q.toEulerAngles(L"ZYX", matched[0], matched[1], matched[2]);
        EXPECT_TRUE(sample.eulerValid);
        for (std::size_t axis = 0; axis < matched.size(); ++axis) {
            // A NaN's sign bit follows how the compiler ordered the
            // operations; it carries no meaning.
            if (std::isnan(matched[axis])) {
                // NaN compares unequal to itself, so an equality check could not pass here, and
                // the byte comparison below would also look at the sign bit.
                EXPECT_TRUE(std::isnan(sample.euler[axis])) << axis;
                continue;
            }
            // Comparing bytes also tells 0.0 from -0.0, which an ordinary equality check would
            // accept as the same.
            EXPECT_EQ(std::memcmp(&sample.euler[axis], &matched[axis], sizeof(double)), 0)
                << axis << ": " << sample.euler[axis] << " against " << matched[axis];
        }
    }
}

// Copying a sample copies the pointer to the fix, not the fix, so a change made through one sample
// is seen through the other. The custom map is a value member and is duplicated.
TEST(Sample, CopiesShareTheFix)
{
    Sample sample;
    sample.gps = std::make_shared<GPSsample>();
    SampleData::SetCustom(sample, 4, {1, 2});
    const Sample copy = sample;  // NOLINT(performance-unnecessary-copy-initialization)
    EXPECT_EQ(copy.gps, sample.gps);
    EXPECT_EQ(copy.custom, sample.custom);
}

// The setters take scaled integers and store floating-point units, and each sets the flag of its
// own quantity. The inputs include negative values, a leap day and 65535, the largest unsigned
// 16-bit number, to catch sign and range mistakes.
TEST(Sample, GnssSettersConvertUnits)
{
    GPSsample gps;
    // The two flags are independent: the first argument ends up in navigationValid, the second in
    // velocityValid.
    GPSSampleData::SetValid(gps, true, false);
    // The last argument carries seconds and milliseconds together, so 59999 becomes 59.999
    // seconds.
    GPSSampleData::SetUTC(gps, 2024, 2, 29, 23, 59, 59999);
    // Degrees arrive multiplied by ten million: -85455940 becomes -8.545594.
    GPSSampleData::SetLatLon(gps, 473977420, -85455940);
    GPSSampleData::SetAltitudeEllipsiod(gps, -1234);
    GPSSampleData::SetAltitudeMSL(gps, 50012);
    GPSSampleData::SetSpeedOverGround(gps, 65535);
    GPSSampleData::SetCourseOverGround(gps, 35999);
    GPSSampleData::SetNumberSvsInFix(gps, 12);
    // This one counts in steps of 0.2, so 7 becomes 1.4, whereas the speed, course and error
    // values here are hundredths.
    GPSSampleData::SetHDOP(gps, 7);
    // Two components are combined as the root of the sum of squares: 300 and 400 give 500, stored
    // as 5.0.
    GPSSampleData::SetHorPosError(gps, 300, 400);
    GPSSampleData::SetVertPosError(gps, 250);
    GPSSampleData::SetTimerError(gps, 15);
    GPSSampleData::SetHorVelocityError(gps, 42);
    EXPECT_TRUE(gps.navigationValid);
    EXPECT_FALSE(gps.velocityValid);
    EXPECT_TRUE(gps.utcValid && gps.positionValid && gps.altitudeEllipsoidValid && gps.altitudeMSLValid &&
                gps.speedOverGroundValid && gps.courseOverGroundValid && gps.numberSvsInFixValid &&
                gps.horDilutionOfPrecisionValid && gps.horPosErrorValid && gps.vertPosErrorValid &&
                gps.timeErrorValid && gps.horVelocityErrorValid);
    EXPECT_EQ(gps.year, 2024);
    EXPECT_EQ(gps.minute, 59);
    EXPECT_DOUBLE_EQ(gps.second, 59.999);
    EXPECT_DOUBLE_EQ(gps.latitude, 47.397742);
    EXPECT_DOUBLE_EQ(gps.longitude, -8.545594);
    EXPECT_DOUBLE_EQ(gps.altitudeEllipsoid, -12.34);
    EXPECT_DOUBLE_EQ(gps.altitudeMSL, 500.12);
    EXPECT_DOUBLE_EQ(gps.speedOverGround, 655.35);
    EXPECT_DOUBLE_EQ(gps.courseOverGround, 359.99);
    EXPECT_EQ(gps.numberSvsInFix, 12);
    EXPECT_DOUBLE_EQ(gps.horDilutionOfPrecision, 1.4);
    EXPECT_DOUBLE_EQ(gps.horPosError, 5.0);
    EXPECT_DOUBLE_EQ(gps.vertPosError, 2.5);
    EXPECT_DOUBLE_EQ(gps.timeError, 0.15);
    EXPECT_DOUBLE_EQ(gps.horVelocityError, 0.42);
    // With a single argument there is nothing to combine, so 150 becomes 1.5; it also replaces the
    // earlier 5.0.
    GPSSampleData::SetHorPosError(gps, 150);
    EXPECT_DOUBLE_EQ(gps.horPosError, 1.5);
}

TEST(SampleAverage, Ranges)
{
    std::vector<Sample> samples;
    // Pressures run from 1000 to 1004, so the mean of a range shows which samples went into it.
    for (std::uint32_t i = 0; i < 5; ++i) {
        samples.push_back(withFrame(i, i * 0.5));
        SampleData::SetPressure(samples.back(), 1000.0 + i);
    }
    // Both bounds are inclusive. For the first row samples 2, 3 and 4 are used: (1002 + 1003 +
    // 1004) / 3 = 1003.
    const struct {
        unsigned first, last;
        bool averaged;
        double pressure;
    } cases[] = {
        {2, 100, true, 1003},  // cut to the last sample
        {0, 4, true, 1002},
        {4, 4, true, 1004},
        {5, 9, false, 0},  // starts beyond the vector
        {3, 2, false, 0},  // reversed
    };
    for (const auto& c : cases) {
        // Adds the range to any failure message, since all rows share the same assertions.
        SCOPED_TRACE(testing::Message() << c.first << ".." << c.last);
        const Sample average = Sample::Average(samples, c.first, c.last);
        // A range that selects nothing yields a default sample: flags false and pressure 0, not an
        // error.
        EXPECT_EQ(average.pressureValid, c.averaged);
        EXPECT_EQ(average.timestampValid, c.averaged);
        EXPECT_EQ(average.pressure, c.pressure);
    }
    // An empty vector has no valid index, so even the range 0..0 must end in the default result.
    EXPECT_FALSE(Sample::Average({}, 0, 0).timestampValid);
}

// Frame counters are divided by the number of samples in the range, while a sensor quantity is
// divided by the number of samples that carry it. Mixing up the two divisors would halve the
// acceleration here.
TEST(SampleAverage, FrameFieldsAndCountsDivideByAll)
{
    std::vector<Sample> samples = {withFrame(10, 1.0), withFrame(13, 2.0)};
    SampleData::SetLostSamples(samples[0], 3);
    SampleData::SetAccel(samples[1], 1, 2, 3);  // the only one with acceleration
    SampleData::SetCompass(samples[0], 1, 0, -1);
    SampleData::SetCompass(samples[1], 2, 1, 0);
    const Sample average = Sample::Average(samples, 0, 1);
    // (10 + 13) / 2 is 11.5 and is cut to 11. The slots 2 and 1 give 1, the sample numbers 100 and
    // 130 give 115, and the lost counts 3 and 0 give 1.
    EXPECT_EQ(average.seqNr, 11u);  // integer division
    EXPECT_EQ(average.slot, 1u);
    EXPECT_EQ(average.sampleNr, 115u);
    EXPECT_EQ(average.lostSamples, 1u);
    EXPECT_DOUBLE_EQ(average.timestamp, 1.5);
    EXPECT_TRUE(average.timestampValid);
    // Divided by one, not two, because the first sample has no acceleration.
    EXPECT_EQ(average.accel, (Triple{1, 2, 3}));
    EXPECT_EQ(average.compass, (Triple{1.5, 0.5, -0.5}));
    EXPECT_FALSE(average.gyroValid);
}

// Averaging a single sample must give back its measured quantities, yet the result is not a copy:
// the fix and the axis data are left out.
TEST(SampleAverage, OneSampleKeepsItsQuantities)
{
    Sample sample = withFrame(5, 2.5);
    SampleData::SetGyro(sample, 0.25, -1, 8);
    SampleData::SetTemperature(sample, 21.5);
    SampleData::SetRSSI(sample, -70);
    SampleData::SetOrientation(sample, Quaternion(std::cos(0.3), 0, std::sin(0.3), 0));
    sample.gps = std::make_shared<GPSsample>();
    sample.axisData.push_back({CONFIG_TRIPLE_AXIS, 1, {1, 2, 3}});
    const Sample average = Sample::Average({sample}, 0, 0);
    EXPECT_TRUE(average.timestampValid);  // although the input's flag is false
    EXPECT_EQ(average.gyro, sample.gyro);
    EXPECT_EQ(average.temperature, 21.5);
    EXPECT_EQ(average.rssi, -70);
    // Orientation and angles are compared with a few units of rounding tolerance, while the plain
    // quantities above must match exactly.
    EXPECT_DOUBLE_EQ(average.orientation.y, sample.orientation.y);
    EXPECT_DOUBLE_EQ(average.euler[1], sample.euler[1]);
    EXPECT_EQ(average.gps, nullptr);
    EXPECT_TRUE(average.axisData.empty());
}

// Status entries are matched by key, and the key decides how they combine: voltages are averaged,
// the input-present state is taken from the latest sample that has it.
TEST(SampleAverage, Status)
{
    std::vector<Sample> samples(2);
    SampleData::SetStatus(samples[0], STATUS_BAT_VOLTAGE, {true, 3.0, 30});
    SampleData::SetStatus(samples[1], STATUS_BAT_VOLTAGE, {true, 4.0, 41});
    SampleData::SetStatus(samples[0], STATUS_POWER_INPUT_PRESENT, {false, 1.0, 1});
    SampleData::SetStatus(samples[1], STATUS_POWER_INPUT_PRESENT, {true, 0.0, 7});
    SampleData::SetStatus(samples[0], STATUS_POWER_INPUT_VOLTAGE, {true, 5.1, 51});
    const Sample average = Sample::Average(samples, 0, 1);
    const StatusValue& battery = average.status.at(STATUS_BAT_VOLTAGE);
    EXPECT_DOUBLE_EQ(battery.value, 3.5);
    // The raw reading is averaged in integers: (30 + 41) / 2 = 35.5 is cut to 35.
    EXPECT_EQ(battery.raw, 35u);
    EXPECT_FALSE(battery.itemForm);  // a fresh entry
    // A state, not a measurement: the last reading stands whole.
    const StatusValue& input = average.status.at(STATUS_POWER_INPUT_PRESENT);
    EXPECT_TRUE(input.itemForm);
    EXPECT_EQ(input.value, 0.0);
    EXPECT_EQ(input.raw, 7u);
    // Found in one of the two samples, so it is divided by one and stays 51.
    EXPECT_EQ(average.status.at(STATUS_POWER_INPUT_VOLTAGE).raw, 51u);
}

// Unix seconds: three of them overflow a 32-bit sum.
TEST(SampleAverage, LargeCountersDoNotOverflow)
{
    // Three times 1700000000 is 5100000000, above the 32-bit limit of 4294967295, and three times
    // 4000000000 is further beyond it. The sums therefore need a wider type, although each average
    // fits the 32-bit field again.
    std::vector<Sample> samples(3);
    for (Sample& sample : samples) {
        SampleData::SetRTC(sample, 1700000000);
        SampleData::SetStatus(sample, STATUS_TEMP_INSIDE, {true, 1.0, 4000000000u});
        SampleData::SetFrameInfo(sample, 4000000000u, 4000000000u, 4000000000u);
        SampleData::SetTimestamp(sample, 0.0, 4000000000u, true);
        SampleData::SetLostSamples(sample, 4000000000u);
    }
    const Sample average = Sample::Average(samples, 0, 2);
    EXPECT_EQ(average.rtc, 1700000000u);
    EXPECT_EQ(average.status.at(STATUS_TEMP_INSIDE).raw, 4000000000u);
    EXPECT_EQ(average.seqNr, 4000000000u);
    EXPECT_EQ(average.slot, 4000000000u);
    EXPECT_EQ(average.index, 4000000000u);
    EXPECT_EQ(average.sampleNr, 4000000000u);
    EXPECT_EQ(average.lostSamples, 4000000000u);
}

// The middle sample has no orientation and must not spoil the result. The other two are turned by
// 0 and 90 degrees about z, whose mean angle would be 45.
TEST(SampleAverage, Orientation)
{
    std::vector<Sample> samples(3);
    SampleData::SetOrientation(samples[0], Quaternion());
    SampleData::SetOrientation(samples[2], Quaternion(std::sqrt(0.5), 0, 0, std::sqrt(0.5)));
    const Sample average = Sample::Average(samples, 0, 2);
    ASSERT_TRUE(average.orientationValid && average.eulerValid);
    EXPECT_NEAR(average.euler[2], 22.5, 1e-9);  // the quaternion average, not the mean angle
}

// Each container is averaged per key or per element, but the divisors differ. The ima vector
// counts contributors for each element, so its third element stays 6; a custom vector counts them
// for the whole key, so 4 / 2 = 2.
TEST(SampleAverage, CollectionsAverageWhatEachSampleHas)
{
    std::vector<Sample> samples(2);
    SampleData::SetIMA(samples[0], {1, 2});
    SampleData::SetIMA(samples[1], {3, 4, 6});
    SampleData::SetADC(samples[0], 1, 0.5);
    SampleData::SetADC(samples[1], 1, 1.5);
    SampleData::SetADC(samples[1], 2, 0.7);
    SampleData::SetIO(samples[1], 3, 1.0);
    SampleData::SetCustom(samples[0], 9, {2, 4});
    SampleData::SetCustom(samples[1], 9, {4});
    SampleData::SetCustom(samples[1], 10, {8});
    const Sample average = Sample::Average(samples, 0, 1);
    EXPECT_EQ(average.ima, (std::vector<double>{2, 3, 6}));
    EXPECT_EQ(average.adc, (std::map<std::uint32_t, double>{{1, 1.0}, {2, 0.7}}));
    EXPECT_EQ(average.io, (std::map<std::uint32_t, double>{{3, 1.0}}));
    // An element only the first vector has is still divided by both.
    EXPECT_EQ(average.custom.at(9), (std::vector<double>{3, 2}));
    EXPECT_EQ(average.custom.at(10), (std::vector<double>{8}));
}

// Updates the same target twice, first from a source without quantities and then from a filled
// one, so the second half builds on what the first left behind.
TEST(SampleUpdate, FrameAndTimeAlwaysOtherQuantitiesWhenPresent)
{
    Sample target = withFrame(1, 1.0);
    SampleData::SetAccel(target, 1, 1, 1);
    SampleData::SetPressure(target, 990);
    SampleData::SetADC(target, 1, 0.1);
    SampleData::SetADC(target, 2, 0.2);
    SampleData::SetIMA(target, {5});
    SampleData::SetCustom(target, 1, {1, 1});
    target.axisData.push_back({CONFIG_SINGLE_AXIS, 0, {1}});
    target.gps = std::make_shared<GPSsample>();
    // Keeps the original pointer so that the first update can be shown to leave the fix itself in
    // place, not an equal copy.
    const auto targetFix = target.gps;

    Sample source;  // no quantity present
    SampleData::SetFrameInfo(source, 9, 8, 7);
    SampleData::SetLostSamples(source, 4);
    // The source has no timestamp, so this clears the target's time as well: time and frame fields
    // are taken over even when they are default values.
    SampleData::Update(target, source);
    EXPECT_EQ(target.seqNr, 9u);
    EXPECT_EQ(target.slot, 8u);
    EXPECT_EQ(target.index, 7u);
    EXPECT_FALSE(target.timestampValid);
    EXPECT_EQ(target.timestamp, 0.0);
    EXPECT_EQ(target.sampleNr, 0u);
    EXPECT_EQ(target.lostSamples, 4u);
    EXPECT_TRUE(target.accelValid);
    EXPECT_EQ(target.ima, (std::vector<double>{5}));
    EXPECT_EQ(target.gps, targetFix);

    SampleData::SetGyro(source, 2, 2, 2);
    SampleData::SetRTC(source, 77);
    SampleData::SetADC(source, 2, 0.5);
    SampleData::SetIO(source, 1, 1.0);
    SampleData::SetCustom(source, 1, {3});
    SampleData::SetStatus(source, STATUS_CHARGE_CURRENT, {true, 0.1, 10});
    SampleData::SetOrientation(source, Quaternion(std::sqrt(0.5), 0, 0, std::sqrt(0.5)));
    source.euler = {1, 2, 3};  // never copied by itself
    source.gps = std::make_shared<GPSsample>();
    GPSSampleData::SetNumberSvsInFix(*source.gps, 9);
    source.axisData.push_back({CONFIG_TRIPLE_AXIS, 2, {4, 5, 6}});
    // Maps are merged by key: adc entry 1 keeps 0.1 and entry 2 becomes 0.5. A custom vector is
    // replaced as a whole, so {1, 1} turns into {3} and not {3, 1}.
    SampleData::Update(target, source);
    EXPECT_TRUE(target.gyroValid && target.rtcValid && target.pressureValid);
    EXPECT_EQ(target.rtc, 77u);
    EXPECT_EQ(target.adc, (std::map<std::uint32_t, double>{{1, 0.1}, {2, 0.5}}));
    EXPECT_EQ(target.io.at(1), 1.0);
    EXPECT_EQ(target.custom.at(1), (std::vector<double>{3}));
    EXPECT_EQ(target.status.at(STATUS_CHARGE_CURRENT).raw, 10u);
    // The angles are worked out from the orientation that was taken over, a turn of 90 degrees
    // about z, so the {1, 2, 3} planted in the source leaves no trace.
    EXPECT_NEAR(target.euler[2], 90, 1e-9);
    // Two distinct fixes of equal content.
    ASSERT_NE(target.gps, nullptr);
    // The update gives the target a fix of its own, so later writes to the source's fix do not
    // reach it.
    EXPECT_NE(target.gps, source.gps);
    EXPECT_EQ(target.gps->numberSvsInFix, 9);
    EXPECT_TRUE(target.gps->numberSvsInFixValid);
    // Axis data is not part of an update: the target's single entry stays and the source's is not
    // appended.
    ASSERT_EQ(target.axisData.size(), 1u);
    EXPECT_EQ(target.axisData[0].configType, CONFIG_SINGLE_AXIS);
}

// Interpolation gives the midpoint of quantities both samples have. The two numbers passed in
// label the result and do not weight it.
TEST(SampleInterpolate, MidpointOfWhatBothHave)
{
    Sample a = withFrame(3, 1.0);
    Sample b = withFrame(5, 2.0);
    SampleData::SetAccel(a, 1, 2, 3);
    SampleData::SetAccel(b, 3, 4, 5);
    SampleData::SetCompass(a, 1, 1, 1);  // only in a
    SampleData::SetTemperature(a, 20);
    SampleData::SetTemperature(b, 21);
    SampleData::SetRTC(a, 10);
    SampleData::SetRTC(b, 13);
    SampleData::SetIMA(a, {1, 2});
    SampleData::SetIMA(b, {3, 4});
    SampleData::SetADC(a, 1, 0.2);
    SampleData::SetADC(b, 1, 0.4);
    SampleData::SetADC(b, 2, 0.4);
    SampleData::SetCustom(a, 1, {1});
    SampleData::SetCustom(b, 1, {2});
    SampleData::SetCustom(a, 2, {1});
    SampleData::SetCustom(b, 2, {1, 2});  // lengths differ
    SampleData::SetCustom(a, 3, {});
    SampleData::SetCustom(b, 3, {});
    // Gives both samples orientation, io, status and lost counts, so their absence from the result
    // shows that these are left out by rule and not for lack of data.
    for (Sample* sample : {&a, &b}) {
        SampleData::SetOrientation(*sample, Quaternion());
        SampleData::SetIO(*sample, 1, 1.0);
        SampleData::SetStatus(*sample, STATUS_BAT_VOLTAGE, {});
        SampleData::SetLostSamples(*sample, 2);
    }

    const Sample mid = SampleData::Interpolate(a, b, 4, 6);
    EXPECT_EQ(mid.seqNr, 4u);
    EXPECT_EQ(mid.index, 6u);
    // The slot comes from the first sample: 3 % 4 = 3, while the second one has 1.
    EXPECT_EQ(mid.slot, a.slot);
    EXPECT_FALSE(mid.timestampValid);
    EXPECT_EQ(mid.timestamp, 0.0);
    EXPECT_EQ(mid.lostSamples, 0u);
    EXPECT_EQ(mid.accel, (Triple{2, 3, 4}));
    EXPECT_FALSE(mid.compassValid);
    EXPECT_DOUBLE_EQ(mid.temperature, 20.5);
    EXPECT_EQ(mid.rtc, 11u);  // rounded down
    EXPECT_EQ(mid.ima, (std::vector<double>{2, 3}));
    // 0.2 + 0.4 is slightly more than 0.6 in binary floating point, hence the odd last digit in
    // this exact comparison. Key 2 is missing because one sample lacks it.
    EXPECT_EQ(mid.adc, (std::map<std::uint32_t, double>{{1, 0.30000000000000004}}));
    // Key 2 is dropped for its unequal lengths, while key 3 survives as an empty vector because
    // two empty vectors have equal length.
    EXPECT_EQ(mid.custom, (std::map<std::uint32_t, std::vector<double>>{{1, {1.5}}, {3, {}}}));
    EXPECT_FALSE(mid.orientationValid || mid.eulerValid);
    EXPECT_TRUE(mid.io.empty() && mid.status.empty());

    // Vectors of two and one elements cannot be paired, so the whole quantity is left empty and
    // not shortened to the common part.
    SampleData::SetIMA(b, {3});
    SampleData::SetRTC(a, 4000000000u);
    SampleData::SetRTC(b, 4000000002u);
    const Sample other = SampleData::Interpolate(a, b, 0, 0);
    EXPECT_TRUE(other.ima.empty());
    EXPECT_EQ(other.rtc, 4000000001u);  // the sum needs more than 32 bits
}

}  // namespace
}  // namespace tavorin
