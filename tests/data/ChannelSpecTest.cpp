/*
 * Checks how a channel specification picks one number out of a sample, and how specifications are
 * printed and ordered. One richly filled sample is queried through a table of specifications, and
 * an empty sample is swept over types, indexes and groups to show what is present by default. A
 * lookup reports presence through its return value and delivers the number through an output
 * argument. The last test fixes the text form and the sort order that make a specification usable
 * as a map key.
 */
#include "data/ChannelSpec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "data/Sample.h"
#include "data/SampleData.h"
#include "data/Strings.h"

namespace tavorin {
namespace {

// A sample with a little of everything.
Sample fullSample()
{
    // The numbers are picked so that norms are easy to check: gyroscope (0, -3, 4) and IMA (3, 4)
    // give 5, custom (6, 8) gives 10, and acceleration (1, 2, 3) gives the root of 14. Changing a
    // value here means changing the rows that expect it.
    Sample sample;
    SampleData::SetAccel(sample, 1, 2, 3);
    SampleData::SetGyro(sample, 0, -3, 4);
    SampleData::SetCompass(sample, 0.5, 0, 0);
    SampleData::SetAccelHighG(sample, 10, 20, 30);
    SampleData::SetTemperature(sample, -4);
    SampleData::SetPressure(sample, 1013.25);
    SampleData::SetIMA(sample, {3, 4});
    // ADC channels are stored from 1 but selected from index 0, so index 0 finds this 0.5 and
    // index 1 finds the 0.7 below. Their norm is the root of 0.25 + 0.49 = 0.74.
    SampleData::SetADC(sample, 1, 0.5);
    SampleData::SetADC(sample, 2, 0.7);
    // A unit quaternion: the squares are 0.5 + 0 + 0.18 + 0.32 = 1, which the quaternion norm row
    // expects.
    SampleData::SetOrientation(sample, Quaternion(std::sqrt(0.5), 0, std::sqrt(0.5) * 0.6, std::sqrt(0.5) * 0.8));
    // The 5 is the key that a specification must repeat as its subIndex to reach these elements.
    SampleData::SetCustom(sample, 5, {6, 8});
    SampleData::SetLostSamples(sample, 12);
    // A status entry holds a validity flag, a value and a raw number. SubIndex 0 selects the
    // value, here 3.7, and subIndex 1 the raw number, here 370.
    SampleData::SetStatus(sample, STATUS_BAT_VOLTAGE, {true, 3.7, 370});
    SampleData::SetStatus(sample, STATUS_SOC_VOLTAGE, {true, 80, 200});
    SampleData::SetStatus(sample, STATUS_TEMP_INSIDE, {true, 31.5, 315});
    SampleData::SetStatus(sample, STATUS_POWER_INPUT_PRESENT, {true, 1, 1});
    SampleData::SetStatus(sample, STATUS_CHARGE_CURRENT, {true, 0.25, 25});
    // The GPS part is held by pointer and must exist before the setters below dereference it.
    sample.gps = std::make_shared<GPSsample>();
    // The second flag is deliberately false: index 13 must then be present with the value 0, which
    // differs from being absent.
    GPSSampleData::SetValid(*sample.gps, true, false);
    // Coordinates are integers in units of 1e-7 degrees, so 470000000 reads back as 47. No
    // altitude is set, which makes GPS index 2 absent.
    GPSSampleData::SetLatLon(*sample.gps, 470000000, 80000000);
    GPSSampleData::SetNumberSvsInFix(*sample.gps, 7);
    return sample;
}

struct Case {
    const char* name;
    ChannelSpec spec;
    bool present;
    // Not compared when present is false; those rows just carry 0.
    double value;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class DataGetValueOf : public testing::TestWithParam<Case> {};

// An absent value must also turn the output into NaN. It starts as 0, so the NaN can only come
// from the call.
TEST_P(DataGetValueOf, FullSample)
{
    const Case& c = GetParam();
    double value = 0;
    ASSERT_EQ(DataGetValue(fullSample(), c.spec, value), c.present);
    if (c.present) {
        EXPECT_NEAR(value, c.value, 1e-9);
    } else {
        EXPECT_TRUE(std::isnan(value));
    }
}

// Shortens the table rows by defaulting the later arguments, in the order the constructor takes
// them.
ChannelSpec spec(ValueType type, unsigned index, unsigned subIndex = 0, GroupFunction group = GROUP_NONE,
                 ValueFunction function = FUNCTION_NONE)
{
    return ChannelSpec(type, index, subIndex, group, function);
}

// The types treat a large index differently. Acceleration index 7 falls back to z and temperature
// ignores the index, whereas IMA, quaternion, status and GPS report absence. A norm is taken at
// index 0; acceleration index 1 with a norm is absent. The Euler group has no effect on
// acceleration, so index 1 gives plain y, 2. ADC index 0xFFFFFFFF plus one would wrap to channel 0
// in 32 bits, and must be absent too.
INSTANTIATE_TEST_SUITE_P(
    Selection, DataGetValueOf,
    testing::Values(
        Case{"disabled", spec(VALUE_DISABLED, 0), false, 0},
        Case{"acceleration x", spec(VALUE_ACCELERATION, 0), true, 1},
        Case{"acceleration z", spec(VALUE_ACCELERATION, 2), true, 3},
        Case{"acceleration index 7 is z", spec(VALUE_ACCELERATION, 7), true, 3},
        Case{"acceleration norm", spec(VALUE_ACCELERATION, 0, 0, GROUP_NORM), true, std::sqrt(14.0)},
        Case{"norm has no index 1", spec(VALUE_ACCELERATION, 1, 0, GROUP_NORM), false, 0},
        Case{"gyroscope norm", spec(VALUE_GYROSCOPE, 0, 0, GROUP_NORM), true, 5},
        Case{"compass y", spec(VALUE_COMPASS, 1), true, 0},
        Case{"high-g y", spec(VALUE_ACCELERATION_HIGH_G, 1), true, 20},
        Case{"temperature ignores the index", spec(VALUE_TEMPERATURE, 9), true, -4},
        Case{"temperature norm", spec(VALUE_TEMPERATURE, 0, 0, GROUP_NORM), true, 4},
        Case{"pressure", spec(VALUE_PRESSURE, 0), true, 1013.25},
        Case{"IMA 1", spec(VALUE_IMA, 1), true, 4},
        Case{"IMA beyond", spec(VALUE_IMA, 2), false, 0},
        Case{"IMA norm", spec(VALUE_IMA, 0, 0, GROUP_NORM), true, 5},
        Case{"ADC index 0 is channel 1", spec(VALUE_ADC, 0), true, 0.5},
        Case{"ADC index 1", spec(VALUE_ADC, 1), true, 0.7},
        Case{"ADC index 2 absent", spec(VALUE_ADC, 2), false, 0},
        Case{"ADC last index has no channel", spec(VALUE_ADC, 0xFFFFFFFF), false, 0},
        Case{"ADC norm", spec(VALUE_ADC, 0, 0, GROUP_NORM), true, std::sqrt(0.74)},
        Case{"quaternion w", spec(VALUE_QUATERNION, 0), true, std::sqrt(0.5)},
        Case{"quaternion z", spec(VALUE_QUATERNION, 3), true, std::sqrt(0.5) * 0.8},
        Case{"quaternion beyond z", spec(VALUE_QUATERNION, 4), false, 0},
        Case{"quaternion norm", spec(VALUE_QUATERNION, 0, 0, GROUP_NORM), true, 1},
        Case{"yaw", spec(VALUE_QUATERNION, 2, 0, GROUP_EULER), true, fullSample().euler[2]},
        Case{"any further Euler index is yaw", spec(VALUE_QUATERNION, 9, 0, GROUP_EULER), true, fullSample().euler[2]},
        Case{"Euler only for quaternions", spec(VALUE_ACCELERATION, 1, 0, GROUP_EULER), true, 2},
        Case{"battery voltage", spec(VALUE_STATUS, 0), true, 3.7},
        Case{"battery voltage raw", spec(VALUE_STATUS, 0, 1), true, 370},
        Case{"CPU temperature", spec(VALUE_STATUS, 1), true, 31.5},
        Case{"external input", spec(VALUE_STATUS, 2), true, 1},
        Case{"RSSI absent", spec(VALUE_STATUS, 3), false, 0},
        Case{"index 4 never", spec(VALUE_STATUS, 4), false, 0},
        Case{"lost samples", spec(VALUE_STATUS, 5, 1), true, 12},
        Case{"battery percentage", spec(VALUE_STATUS, 6), true, 80},
        Case{"ambient temperature absent", spec(VALUE_STATUS, 7), false, 0},
        Case{"battery percentage again", spec(VALUE_STATUS, 10, 1), true, 200},
        Case{"charge current", spec(VALUE_STATUS, 11), true, 0.25},
        Case{"status beyond", spec(VALUE_STATUS, 12), false, 0},
        Case{"status norm", spec(VALUE_STATUS, 0, 0, GROUP_NORM), true, 3.7},
        Case{"latitude", spec(VALUE_GPS, 0), true, 47},
        Case{"altitude absent", spec(VALUE_GPS, 2), false, 0},
        Case{"satellites", spec(VALUE_GPS, 6), true, 7},
        Case{"navigation valid", spec(VALUE_GPS, 12), true, 1},
        Case{"velocity valid", spec(VALUE_GPS, 13), true, 0},
        Case{"GPS beyond", spec(VALUE_GPS, 14), false, 0},
        Case{"GPS never a norm", spec(VALUE_GPS, 0, 0, GROUP_NORM), false, 0},
        Case{"custom element", spec(VALUE_CUSTOM, 1, 5), true, 8},
        Case{"custom beyond", spec(VALUE_CUSTOM, 2, 5), false, 0},
        Case{"custom other key", spec(VALUE_CUSTOM, 0, 4), false, 0},
        Case{"custom norm", spec(VALUE_CUSTOM, 0, 5, GROUP_NORM), true, 10},
        Case{"FFT never", spec(VALUE_ACCELERATION, 0, 0, GROUP_NONE, FUNCTION_FFT), false, 0},
        Case{"steps are not in samples", spec(VALUE_PDR, 0), false, 0},
        Case{"unknown type", spec(static_cast<ValueType>(13), 0), false, 0}));

// Sweeps 15 types, 16 indexes and 3 groups, 720 combinations, on a sample nobody has filled. The
// cast from a plain number also reaches type values that have no row in the table above.
TEST(DataGetValue, EmptySampleHasOnlyLostSamples)
{
    const Sample sample;
    double value = 0;
    for (std::uint32_t type = 0; type <= 14; ++type) {
        for (std::uint32_t index = 0; index < 16; ++index) {
            for (auto group : {GROUP_NONE, GROUP_NORM, GROUP_EULER}) {
                const ChannelSpec selected(static_cast<ValueType>(type), index, 0, group, FUNCTION_NONE);
                // The lost sample count exists without being set. The Euler group leaves a status
                // lookup unchanged, but a norm at index 5 is refused, so that group is excluded.
                const bool lost = type == VALUE_STATUS && index == 5 && group != GROUP_NORM;
                EXPECT_EQ(DataGetValue(sample, selected, value), lost) << utils::wstr2str(selected.ToString());
            }
        }
    }
    // Zero lost samples is a real reading: the call must succeed and give 0 instead of NaN.
    ASSERT_TRUE(DataGetValue(sample, ChannelSpec(VALUE_STATUS, 5, 0, GROUP_NONE, FUNCTION_NONE), value));
    EXPECT_EQ(value, 0.0);
}

// Euler angles are read from their own stored field under their own flag and are not derived from
// the quaternion at lookup time. Setting them alone makes the Euler group work, while the plain
// quaternion component stays absent.
TEST(DataGetValue, StoredEulerAnglesWithoutOrientation)
{
    Sample sample;
    sample.eulerValid = true;
    sample.euler = {1, 2, 3};
    double value = 0;
    EXPECT_TRUE(DataGetValue(sample, ChannelSpec(VALUE_QUATERNION, 1, 0, GROUP_EULER, FUNCTION_NONE), value));
    EXPECT_EQ(value, 2);
    EXPECT_FALSE(DataGetValue(sample, ChannelSpec(VALUE_QUATERNION, 1, 0, GROUP_NONE, FUNCTION_NONE), value));
}

// The four printed numbers are type, index, subIndex and function, as 12:3:7:1 shows. Because the
// group is left out, two specifications that differ in it share one text, so the text cannot serve
// as a unique key.
TEST(ChannelSpec, TextAndOrder)
{
    EXPECT_EQ(ChannelSpec().ToString(), L"0:0:0:0");
    const ChannelSpec accelZ(VALUE_ACCELERATION, 2, 0, GROUP_NONE, FUNCTION_NONE);
    EXPECT_EQ(accelZ.ToString(), L"1:2:0:0");
    const ChannelSpec norm(VALUE_ACCELERATION, 2, 0, GROUP_NORM, FUNCTION_NONE);
    EXPECT_EQ(norm.ToString(), accelZ.ToString());  // the group is not written
    EXPECT_EQ(ChannelSpec(VALUE_CUSTOM, 3, 7, GROUP_NONE, FUNCTION_FFT).ToString(), L"12:3:7:1");

    // subIndex first, then group, index, value type, value function.
    const ChannelSpec ordered[] = {
        ChannelSpec(VALUE_ACCELERATION, 0, 0, GROUP_NONE, FUNCTION_NONE),
        ChannelSpec(VALUE_ACCELERATION, 0, 0, GROUP_NONE, FUNCTION_FFT),
        ChannelSpec(VALUE_COMPASS, 0, 0, GROUP_NONE, FUNCTION_NONE),
        ChannelSpec(VALUE_PRESSURE, 0, 0, GROUP_NONE, FUNCTION_FFT),
        ChannelSpec(VALUE_ACCELERATION, 1, 0, GROUP_NONE, FUNCTION_NONE),
        ChannelSpec(VALUE_DISABLED, 9, 0, GROUP_NONE, FUNCTION_NONE),
        ChannelSpec(VALUE_ACCELERATION, 0, 0, GROUP_NORM, FUNCTION_NONE),
        ChannelSpec(VALUE_DISABLED, 0, 1, GROUP_NONE, FUNCTION_NONE),
    };
    // The map depends on the same operator<; two entries that compared as equivalent would
    // collapse and make the final size too small.
    std::map<ChannelSpec, int> keys;
    // Comparing all 64 pairs also covers an entry with itself, which must not be less, and each
    // pair in both directions. The list puts VALUE_DISABLED with index 9 after VALUE_ACCELERATION
    // with index 1, which shows that the index outranks the type.
    for (std::size_t i = 0; i < std::size(ordered); ++i) {
        keys[ordered[i]] = static_cast<int>(i);
        for (std::size_t j = 0; j < std::size(ordered); ++j) {
            EXPECT_EQ(ordered[i] < ordered[j], i < j) << i << " " << j;
        }
    }
    EXPECT_EQ(keys.size(), std::size(ordered));
}

}  // namespace
}  // namespace tavorin
